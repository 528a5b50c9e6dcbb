/*
 * Reads the product's machine-wide Run value from the local-machine registry and starts the
 * updater command built from it. The restart fails only when that value cannot be read.
 */
#include "UpdaterRestart.h"

#include <windows.h>

#include "PackagePaths.h"
#include "RegistryText.h"
#include "UniqueHandle.h"

bool ReadInstallationRunValue(std::string& runValue)
{
    // Written by the product's own setup, in the program's own registry view.
    CRegKey run;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_QUERY_VALUE, run.Put()) != ERROR_SUCCESS)
        return false;
    return ReadRegText(run.Get(), "Vexa Kestrel", 1024, runValue);
}

bool RestartUpdater()
{
    std::string program;
    if (!ReadInstallationRunValue(program))
        return false;
    // True is returned once the value was read, whatever WinExec answers.
    WinExec(UpdaterCommandOf(program).c_str(), SW_SHOW);
    return true;
}
