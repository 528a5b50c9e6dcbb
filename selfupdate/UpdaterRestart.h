// The installation that the machine-wide Run value "Vexa Kestrel" names, and
// the start of its updater.
#pragma once

#include <string>

// The Run value "Vexa Kestrel" below HKEY_LOCAL_MACHINE (only an
// administrator can write it); false when it is missing.
bool ReadInstallationRunValue(std::string& runValue);

// True when the Run value "Vexa Kestrel" was there and the updater was
// started from its folder.
bool RestartUpdater();
