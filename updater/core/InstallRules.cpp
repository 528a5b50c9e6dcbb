/*
 * Pure text and verdict helpers for the installation runner. A command line is expanded from a
 * fixed variable list, split at its first "%%" into program and parameters, and its program is
 * resolved against the item folder. Other helpers build the BIOS utility's arguments, the reboot
 * notice and the hotfix key, and read installer and flash results.
 */
#include "InstallRules.h"

#include <cwctype>

#include "WideText.h"

const wchar_t kProductItemName[] = L"Vexa Kestrel";

namespace
{
const wchar_t kCommandSeparator[] = L"%%";
const wchar_t kHotfixRoot[] = L"SOFTWARE\\Vexa\\Hotfix";
constexpr size_t kHotfixKeyUnits = 256;

// "X:\..." or "\\server\...".
bool IsAbsolutePath(const std::wstring& path)
{
    const bool bDrive = path.size() >= 3 && iswalpha(path[0]) && path[1] == L':' &&
                        path[2] == L'\\';
    return bDrive || path.compare(0, 2, L"\\\\") == 0;
}
}  // namespace

bool ExpandCommandLine(const wchar_t* command, const CommandVariables& variables,
                       wchar_t (&buf)[kExpandedCommandUnits])
{
    const std::wstring text = command ? command : L"";
    std::wstring expanded;
    for (size_t i = 0; i < text.size();)
    {
        // A '%' with no later '%' is copied as plain text, so "50%" stays "50%".
        const size_t close = text[i] == L'%' ? text.find(L'%', i + 1) : std::wstring::npos;
        if (close == std::wstring::npos)
        {
            expanded += text[i++];
            continue;
        }
        const std::wstring name = text.substr(i + 1, close - i - 1);
        const std::wstring* value = nullptr;
        for (const auto& variable : variables)
            if (!name.empty() && EqualsNoCase(variable.first.c_str(), name.c_str()))
                value = &variable.second;
        // An unknown name, or "%%", is kept whole, as the system's own
        // expansion keeps it.
        expanded += value ? *value : text.substr(i, close - i + 1);
        // Expansion resumes after the closing '%', so "%%" is copied whole and survives for
        // SplitCommandLine. With CURDIR set to C:\T, "%CURDIR%\a.exe%%-s" expands to
        // "C:\T\a.exe%%-s", which splits into "C:\T\a.exe" and "-s".
        i = close + 1;
    }
    // The buffer needs one unit for the terminator, so 1023 units of text is the most that fits.
    if (expanded.size() >= kExpandedCommandUnits)
    {
        buf[0] = L'\0';
        return false;
    }
    CopyBounded(buf, expanded.c_str());
    return true;
}

std::wstring ResolveCommandProgram(const std::wstring& program, const std::wstring& itemFolder)
{
    if (IsAbsolutePath(program))
        return program;
    if (program.empty() || program[0] == L'\\' || program[0] == L'/' ||
        program.find(L':') != std::wstring::npos)
        return std::wstring();
    // Each segment between '\' or '/' is compared with "..". Running up to size() inclusive also
    // checks the last segment. So "sub\a.exe" becomes itemFolder\sub\a.exe, while
    // "sub\..\..\a.exe" is refused.
    for (size_t start = 0; start <= program.size();)
    {
        size_t end = program.find_first_of(L"\\/", start);
        if (end == std::wstring::npos)
            end = program.size();
        if (program.compare(start, end - start, L"..") == 0)
            return std::wstring();
        start = end + 1;
    }
    return itemFolder + L"\\" + program;
}

std::wstring FlashUtilityPathOf(const wchar_t* appPathValue)
{
    std::wstring path = appPathValue ? appPathValue : L"";
    // Quotes are stripped only as a pair around the whole value: "C:\R\r.exe" with its quotes
    // gives C:\R\r.exe, but a lone quote stays and the path is then not absolute.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    return IsAbsolutePath(path) ? path : std::wstring();
}

CommandParts SplitCommandLine(const wchar_t* expanded)
{
    CommandParts parts;
    std::wstring text = expanded ? expanded : L"";
    size_t separator = text.find(kCommandSeparator);
    if (separator == std::wstring::npos)
    {
        parts.strProgram = text;
        return parts;
    }
    parts.strProgram = text.substr(0, separator);
    parts.strParameters = text.substr(separator + 2);
    return parts;
}

std::wstring PackageFolder(const wchar_t* packagePath)
{
    std::wstring folder = packagePath ? packagePath : L"";
    const size_t slash = folder.rfind(L'\\');
    // The path is cut at its last backslash: C:\Temp\item\pkg.zip gives C:\Temp\item, and a path
    // with no backslash gives an empty folder.
    folder.resize(slash == std::wstring::npos ? 0 : slash);
    return folder;
}

std::wstring FormatBiosParameters(const wchar_t* shortImagePath)
{
    return L"\"" + std::wstring(shortImagePath ? shortImagePath : L"") + L"\" -NoRebootMsg";
}

std::wstring ComposeRebootText(const wchar_t* restartText, const wchar_t* biosReminder)
{
    std::wstring text = restartText ? restartText : L"";
    if (biosReminder)
    {
        text += L'\n';
        text += biosReminder;
    }
    return text;
}

bool IsBiosFlashSucceeded(LSTATUS status, DWORD type, DWORD size, DWORD value)
{
    // All four must hold. A failed query, a REG_SZ holding "530", or a value of another size each
    // count as a failed flash.
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(DWORD) &&
           value == kBiosFlashSucceeded;
}

std::wstring FormatHotfixKey(const wchar_t* hotfixName)
{
    wchar_t key[kHotfixKeyUnits];
    // A null name still yields kHotfixRoot followed by a trailing backslash.
    FormatBounded(key, kHotfixKeyUnits, L"%s\\%s", kHotfixRoot, hotfixName ? hotfixName : L"");
    return key;
}

InstallerExit JudgeInstallerExit(DWORD exitCode)
{
    switch (exitCode)
    {
    case 0: return InstallerExit::Succeeded;
    case ERROR_SUCCESS_REBOOT_REQUIRED:
    case ERROR_SUCCESS_REBOOT_INITIATED: return InstallerExit::SucceededRestart;
    default: return InstallerExit::Failed;
    }
}
