// The updater's application object: picks the run mode, keeps one instance
// per mode, identifies the machine through the hardware-access driver and
// shows the main window or the history window.
#pragma once

#include <windows.h>

#include "HardwareDriver.h"
#include "MachineIdentity.h"

class CUnattendedRun;

class CUpdaterApp : public CHardwareDriver, public CMachineIdentity
{
public:
    // The whole start-up; returns FALSE in every case, so the process ends
    // when its one window closes.
    BOOL InitInstance();

    int m_nRunMode = 0;
    // The process's exit code: an unattended run's, 0 otherwise.
    int m_nExitCode = 0;

private:
    BOOL RunInstance();
    // The start-up and the main window; unattended is null for an attended run.
    void RunUpdater(CUnattendedRun* unattended);
    // An update run of the other mode (normal or debug) holds its mutex.
    bool IsOtherUpdateRunning() const;
    void GetDMIInfo();
};
