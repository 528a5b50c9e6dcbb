// What the installation runner takes from the machine to start an item's
// programs: the system's own folder variables for the index commands and
// the flashing utility's program. Only places a standard user cannot write.
#pragma once

#include <string>

#include "InstallRules.h"

// %CURDIR% (the item folder) and the system's folders: windir, SystemRoot
// and SystemDrive from the system's Windows folder, the program-files
// folders from the machine's CurrentVersion key. The process environment,
// which carries the user's own variables, is not read.
CommandVariables GetCommandVariables(const std::wstring& itemFolder);

// The flashing utility as the machine-wide App Paths entry "Romtool.exe"
// gives it (absolute, and the file exists), from the first registry view
// whose entry names one (on 64-bit Windows the 64-bit view first); empty
// when there is none.
std::wstring GetFlashUtilityPath();
