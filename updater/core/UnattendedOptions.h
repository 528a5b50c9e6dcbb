// The administrators' unattended run: its command line,
//   Kestupdt.exe /UNATTENDED [/SCAN] [/TYPES:list] [/NOREBOOT] [/REPORT:path]
// read strictly, so that a typing error ends the run before it changes
// anything instead of starting a run nobody asked for.
#pragma once

#include <windows.h>

#include <string>

// Item types as a set of bits, one per type (1 << bType).
using ItemTypeSet = unsigned;

constexpr ItemTypeSet ItemTypeBit(BYTE bType)
{
    return 1u << bType;
}

// A BIOS is flashed only when /TYPES names it.
constexpr ItemTypeSet kDefaultUnattendedTypes = (1u << 2) | (1u << 3) | (1u << 4);

struct UnattendedOptions
{
    bool bScan = false;      // "/SCAN": fetch, filter and report; install nothing
    bool bNoReboot = false;  // "/NOREBOOT": a needed restart is left to the administrator
    bool bDebug = false;     // "/T", as in an attended run
    ItemTypeSet types = kDefaultUnattendedTypes;
    std::wstring strReportPath;  // "/REPORT:"; empty for none
};

enum class CommandLineKind
{
    Attended,    // no "/UNATTENDED": the switches keep their old meaning
    Unattended,  // options holds the run's options
    Invalid,     // an unattended command line with an unknown, repeated or
                 // malformed switch, or with "/H" or "/SCHEDULE"
};

// Reads the whole command line, program name first. Switches ignore case; a
// value may be quoted in whole or in part ("/REPORT:"C:\My reports\r.xml"").
// Any switch that starts like one of the unattended run's ("/UNATTENDED",
// "/SCAN", "/TYPES", "/NOREBOOT", "/REPORT") makes the line an unattended
// one, and such a line without "/UNATTENDED" itself is invalid.
CommandLineKind ParseUnattendedCommandLine(const wchar_t* pszCommandLine,
                                           UnattendedOptions& options);

// "bios", "driver", "ap" or "hotfix", as /TYPES names them; "" for others.
const wchar_t* ItemTypeSwitchName(BYTE bType);
