// Entry point of Kestupdt: the application object does all the work.
#include <windows.h>

#include "DllSearch.h"
#include "FirmwareTable.h"
#include "UpdaterApp.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Before anything can load a library by name.
    LimitDllSearchToSystemFolder();
    ResolveFirmwareTableApi();
    CUpdaterApp app;
    app.InitInstance();
    return app.m_nExitCode;
}
