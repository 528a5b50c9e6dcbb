// The questions of an attended run, answered by rules for an unattended
// one: which offered items are installed, and why the others are not.
#pragma once

#include <vector>

#include "UnattendedOptions.h"
#include "UpdateItem.h"

enum class UnattendedSkip
{
    None,            // chosen
    TypeNotChosen,   // its type is not in /TYPES and nothing chosen needs it
    OnBattery,       // a BIOS image while the machine runs on battery
    NoFlashUtility,  // a BIOS image with no flashing utility installed or chosen
};

// One answer per item of items, in order. Every item of the chosen types is
// chosen, and with it what the list's selection rules check along (its
// dependencies, "Romtool" with a BIOS image), as if a person had checked it;
// an item chosen that way takes its own dependencies too. bCanFlashBios is
// the power rule now; bApplicationsKnown tells that the application
// inventory found something (without it a BIOS image needs "Romtool" in
// the run, as in an attended run).
std::vector<UnattendedSkip> ChooseUnattendedItems(const UpdateItemArray& items, ItemTypeSet types,
                                                  bool bCanFlashBios, bool bApplicationsKnown);

// The report's reason for a skipped item.
const wchar_t* DescribeUnattendedSkip(UnattendedSkip skip);
