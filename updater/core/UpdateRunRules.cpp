/*
 * Decision helpers for the update run that work on plain values rather than window state. They
 * choose the next item to install by walking its dependency list, fill the %1 to %3 markers of
 * history texts, map unpack and install results to string ids, and decide restart needs and the
 * first run step. No function keeps state between calls.
 */
#include "UpdateRunRules.h"

#include "PackageCheck.h"
#include "UnpackPackage.h"
#include "WideText.h"

const wchar_t kRomtoolItemName[] = L"Romtool";

namespace {

// Position of the item with this index number, or npos.
size_t FindItemIndex(const UpdateItemArray& items, LONG nIndex)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->nIndex == nIndex)
            return i;
    // The all-ones value matches the npos that ChooseNextItem compares against.
    return static_cast<size_t>(-1);
}

}  // namespace

size_t ChooseNextItem(const UpdateItemArray& items)
{
    constexpr size_t npos = static_cast<size_t>(-1);
    size_t romtool = npos;
    // The loop stops at the first name match, so with duplicate names the earliest item is used.
    for (size_t i = 0; i < items.size() && romtool == npos; ++i)
        if (EqualsNoCase(items[i]->szName, kRomtoolItemName))
            romtool = i;
    // No image is flashed while the flashing utility still waits: the walk
    // goes to "Romtool" wherever it meets a BIOS image.
    auto redirect = [&](size_t position) {
        return items[position]->bType == kItemTypeBios && romtool != npos ? romtool : position;
    };

    // The walk starts at item 0, which is why items must not be empty.
    size_t chosen = redirect(0);
    std::vector<bool> visited(items.size(), false);
    visited[chosen] = true;
    for (bool bMoved = true; bMoved;)
    {
        bMoved = false;
        const UpdateItem& item = *items[chosen];
        // A list ends at its first zero or after kMaxDependence entries. Only the first dependency
        // that is present and unvisited is followed, and the walk restarts from it. Example: A
        // needs B, B needs C, and C is absent, so the result is B.
        for (int d = 0; d < kMaxDependence && item.anDependence[d] != 0; ++d)
        {
            size_t dependency = FindItemIndex(items, item.anDependence[d]);
            if (dependency == npos)
                continue;  // not in the run
            dependency = redirect(dependency);
            if (visited[dependency])
                continue;  // already chosen once: a cycle closes here
            visited[dependency] = true;
            chosen = dependency;
            bMoved = true;
            break;
        }
    }
    return chosen;
}

std::wstring FormatRecordText(const std::wstring& text, const wchar_t* arg1, const wchar_t* arg2,
                              const wchar_t* arg3)
{
    const wchar_t* args[] = {arg1, arg2, arg3};
    std::wstring result;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Example: in "%1 to %2" with arg2 null, "%2" stays as it is. "%4" and a trailing "%" are
        // copied unchanged.
        if (text[i] == L'%' && i + 1 < text.size() && text[i + 1] >= L'1' && text[i + 1] <= L'3' &&
            args[text[i + 1] - L'1'])
        {
            result += args[text[i + 1] - L'1'];
            ++i;
            continue;
        }
        result += text[i];
    }
    return result;
}

UINT UnpackFailureMessageId(LONG lInstallError)
{
    switch (lInstallError)
    {
    case UNPACK_E_FORMAT: return 37;
    case UNPACK_E_FILE: return 38;
    case PACKAGE_E_CHANGED: return 44;
    default: return 0;
    }
}

UINT InstallRecordMessageId(bool bSucceeded, bool bInstalledVersionKnown, UINT nFailureMessageId)
{
    if (!bSucceeded)
        return nFailureMessageId ? nFailureMessageId : 41;
    return bInstalledVersionKnown ? 39 : 40;
}

bool ItemNeedsRestart(BYTE bType, BOOL bReboot, bool bInstallerAskedRestart, BOOL bShutdownSeen)
{
    return bType == kItemTypeBios || bReboot || bInstallerAskedRestart || bShutdownSeen;
}

RunStep FirstRunStep(BOOL bPendingWorkFound, BOOL bPendingWorkItems)
{
    // Pending items take precedence over the found flag. A file without items means the run ends
    // at once.
    if (bPendingWorkItems)
        return StepResume;
    return bPendingWorkFound ? StepFinished : StepConnect;
}
