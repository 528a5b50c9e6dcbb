/*
 * Works out, without touching any check box, the other items whose check state changes after a
 * click. Unchecking cascades only from the flashing utility to every BIOS row. Checking adds each
 * direct dependency found by nIndex, plus the first flashing utility, once, when the clicked item
 * or one of those dependencies is a BIOS item.
 */
#include "SelectionRules.h"

#include "WideText.h"

namespace {

constexpr wchar_t kFlashUtilityName[] = L"Romtool";

// The utility is recognised by its name field alone, compared without regard to case.
bool IsFlashUtility(const UpdateItem& item)
{
    return EqualsNoCase(FieldText(item.szName).c_str(), kFlashUtilityName);
}

template <typename Match>
UpdateItem* FindFirst(const UpdateItemArray& items, Match match)
{
    for (UpdateItem* item : items)
    {
        if (match(*item))
            return item;
    }
    return nullptr;
}

}  // namespace

std::vector<SelectionChange> GetSelectionChanges(const UpdateItemArray& items,
                                                 const UpdateItem& clicked, bool bChecking)
{
    std::vector<SelectionChange> changes;
    if (!bChecking)
    {
        // Without the utility no image can be flashed: every BIOS row goes.
        if (IsFlashUtility(clicked))
            for (UpdateItem* item : items)
                if (item->bType == kItemTypeBios)
                    changes.push_back({item, false});
        return changes;
    }
    // A BIOS image, clicked or checked as a dependency, takes the first
    // flashing utility along (once).
    UpdateItem* utility = FindFirst(items, IsFlashUtility);
    bool bUtilityTaken = false;
    auto takeUtilityFor = [&](const UpdateItem& item) {
        // Skipped when the clicked item is the utility itself, so it is never listed as a change
        // of itself.
        if (item.bType == kItemTypeBios && utility && utility != &clicked && !bUtilityTaken)
        {
            changes.push_back({utility, true});
            bUtilityTaken = true;
        }
    };
    takeUtilityFor(clicked);
    for (LONG index : clicked.anDependence)
    {
        // anDependence ends at its first zero, and later entries are ignored.
        if (index == 0)
            break;
        // Takes the first item with that index other than the clicked one. A self-reference or an
        // index no item carries adds nothing, and an index listed twice is added twice.
        if (UpdateItem* dependence = FindFirst(items, [&](const UpdateItem& item) {
                return &item != &clicked && item.nIndex == index;
            }))
        {
            changes.push_back({dependence, true});
            takeUtilityFor(*dependence);
        }
    }
    return changes;
}
