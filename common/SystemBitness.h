// What a program of either bitness needs to know to see the machine as a
// whole on 64-bit Windows, where a 32-bit program's view of the machine-wide
// registry (HKLM\SOFTWARE) and of "system32" is redirected to the 32-bit
// side. Every look-up that must see both sides takes its order from here.
#pragma once

#include <windows.h>

#include <vector>

// Whether the system is 64-bit Windows: a 64-bit build runs on nothing else;
// a 32-bit one asks IsWow64Process, looked up by name (a system without it
// is 32-bit). Asked once per process.
bool IsSystem64Bit();

// The registry views of HKEY_LOCAL_MACHINE a machine-wide look-up walks, as
// flags to add to the access of RegOpenKeyEx, in the order they count: on
// 64-bit Windows the 64-bit view (KEY_WOW64_64KEY) before the 32-bit one
// (KEY_WOW64_32KEY); on a 32-bit system only the one view there is (0),
// since older 32-bit systems refuse the flags.
std::vector<REGSAM> MachineRegistryViews();
std::vector<REGSAM> MachineRegistryViewsFor(bool system64Bit);
