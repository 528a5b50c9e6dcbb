/*
 * Gives each offered item one answer for an unattended run and the report's sentence for each skip
 * reason. ChooseUnattendedItems first applies the power rule and the type set, then widens the
 * chosen set through GetSelectionChanges, working through it as a queue. Last, when the
 * application inventory found nothing, it skips every chosen BIOS item unless an item named
 * kRomtoolItemName is also chosen.
 */
#include "UnattendedChoice.h"

#include <algorithm>

#include "SelectionRules.h"
#include "UpdateRunRules.h"
#include "WideText.h"

std::vector<UnattendedSkip> ChooseUnattendedItems(const UpdateItemArray& items, ItemTypeSet types,
                                                  bool bCanFlashBios, bool bApplicationsKnown)
{
    std::vector<UnattendedSkip> answers(items.size(), UnattendedSkip::None);
    std::vector<size_t> chosen;
    for (size_t i = 0; i < items.size(); ++i)
    {
        // The power rule is tested before the type, so a BIOS item on battery is reported
        // OnBattery even when /TYPES leaves it out.
        if (items[i]->bType == kItemTypeBios && !bCanFlashBios)
            answers[i] = UnattendedSkip::OnBattery;
        else if (!(types & ItemTypeBit(items[i]->bType)))
            answers[i] = UnattendedSkip::TypeNotChosen;
        else
            chosen.push_back(i);
    }
    // What each chosen item checks along is chosen too, and in turn.
    for (size_t next = 0; next < chosen.size(); ++next)
    {
        for (const SelectionChange& change : GetSelectionChanges(items, *items[chosen[next]], true))
        {
            const size_t position = static_cast<size_t>(
                std::find(items.begin(), items.end(), change.pItem) - items.begin());
            // Only a TypeNotChosen answer is raised, so an OnBattery BIOS stays skipped. Each item
            // is appended to chosen at most once, and appended items have their own changes walked
            // later in the outer loop.
            if (change.bCheck && answers[position] == UnattendedSkip::TypeNotChosen)
            {
                answers[position] = UnattendedSkip::None;
                chosen.push_back(position);
            }
        }
    }
    if (bApplicationsKnown)
        return answers;
    // Romtool counts only when its own answer is None, whether chosen by type or pulled in above.
    bool bUtilityChosen = false;
    for (size_t i = 0; i < items.size(); ++i)
        bUtilityChosen = bUtilityChosen || (answers[i] == UnattendedSkip::None &&
                                             EqualsNoCase(items[i]->szName, kRomtoolItemName));
    for (size_t i = 0; i < items.size(); ++i)
        if (answers[i] == UnattendedSkip::None && items[i]->bType == kItemTypeBios &&
            !bUtilityChosen)
            answers[i] = UnattendedSkip::NoFlashUtility;
    return answers;
}

const wchar_t* DescribeUnattendedSkip(UnattendedSkip skip)
{
    switch (skip)
    {
    case UnattendedSkip::TypeNotChosen:
        return L"Its type is not named in /TYPES.";
    case UnattendedSkip::OnBattery:
        return L"The machine runs on battery power: a BIOS is flashed on AC power only.";
    case UnattendedSkip::NoFlashUtility:
        return L"The BIOS flashing utility Romtool is neither installed nor offered.";
    default:
        return L"";
    }
}
