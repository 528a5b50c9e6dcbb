/*
 * Application start-up. It initializes COM and common controls, stops on a non-NT system, and
 * parses the command line into attended or unattended mode. It then takes a named mutex per run
 * mode and either shows the history window or identifies the machine and runs the main updater
 * dialog modally. For an unattended run, a CUnattendedRun collects the machine data and item
 * results and supplies the exit code kept in m_nExitCode. The hardware driver is loaded only
 * around the identity reads.
 */
#include "UpdaterApp.h"

#include <commctrl.h>
#include <objbase.h>

#include <memory>

#include "HistoryDlg.h"
#include "LanguageBinding.h"
#include "ProcessFlags.h"
#include "StartupRules.h"
#include "TraceLog.h"
#include "UnattendedExitCode.h"
#include "UnattendedRun.h"
#include "UniqueHandle.h"
#include "UpdaterDlg.h"
#include "WideText.h"

namespace {

// The identity strings lose the trailing blanks firmware pads them with.
void TrimTrailing(std::wstring& text)
{
    if (text.empty())
        return;
    // TrimTrailingBlanks ends the string early inside the buffer, and the resize makes the size
    // match. Example: "1.02   " becomes "1.02".
    TrimTrailingBlanks(&text[0]);
    text.resize(wcslen(text.c_str()));
}

}  // namespace

BOOL CUpdaterApp::InitInstance()
{
    LoadLanguageLibrary();
    // Paired with CoUninitialize below. RunInstance returns on every path, so the pairing holds.
    CoInitialize(nullptr);
    // The dialogs hold common controls of version 6 (the manifest asks for it).
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    RunInstance();
    CoUninitialize();
    return FALSE;
}

BOOL CUpdaterApp::RunInstance()
{
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExW(&version);
    if (version.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return FALSE;
    // Version 5.1 and later count as XP or later; 5.0 does not.
    g_bWinXPOrLater = version.dwMajorVersion > 5 ||
                      (version.dwMajorVersion == 5 && version.dwMinorVersion >= 1);

    UnattendedOptions options;
    const CommandLineKind kind = ParseUnattendedCommandLine(GetCommandLineW(), options);
    if (kind == CommandLineKind::Invalid)
    {
        // Nothing is changed, not even a report written.
        m_nExitCode = kExitBadCommandLine;
        return FALSE;
    }
    std::unique_ptr<CUnattendedRun> unattended;
    if (kind == CommandLineKind::Unattended)
    {
        m_nRunMode = EnterUnattendedMode(options);
        unattended.reset(new CUnattendedRun(options));
    }
    else
    {
        m_nRunMode = ParseCommandLine(GetCommandLineW());
    }

    // Held until the process ends: one instance per run mode. An unattended
    // run also gives way to an update run of the other mode.
    static CHandle s_hInstanceMutex;
    // GetLastError is read right after CreateMutexW. ERROR_ALREADY_EXISTS means a process of the
    // same mode already holds the mutex, even though a handle is returned. Being static, the
    // handle lives until the process ends.
    s_hInstanceMutex.Reset(CreateMutexW(nullptr, FALSE, InstanceMutexName(m_nRunMode).c_str()));
    if (!s_hInstanceMutex || GetLastError() == ERROR_ALREADY_EXISTS ||
        (unattended && IsOtherUpdateRunning()))
    {
        if (unattended)
            m_nExitCode = unattended->FinishEarly(kExitAnotherUpdater);
        return FALSE;
    }

    // Mode 2 shows only the history window, without the driver or an update run.
    if (m_nRunMode == 2)
    {
        CHistoryDlg dlg(L"LOGPANEL", nullptr);
        dlg.DoModal();
        return FALSE;
    }

    RunUpdater(unattended.get());
    if (unattended)
        m_nExitCode = unattended->IsFinished() ? unattended->ExitCode()
                                               : unattended->FinishEarly(kExitItemFailed);
    return FALSE;
}

bool CUpdaterApp::IsOtherUpdateRunning() const
{
    const int nOtherMode = m_nRunMode == kRunModeNormal ? kRunModeDebug : kRunModeNormal;
    CHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, InstanceMutexName(nOtherMode).c_str()));
    // ERROR_ACCESS_DENIED means the mutex exists but cannot be opened, so it also counts as
    // running.
    return mutex || GetLastError() == ERROR_ACCESS_DENIED;
}

void CUpdaterApp::RunUpdater(CUnattendedRun* unattended)
{
    if (!InitializeDriver())
    {
        if (unattended)
        {
            unattended->SetMessage(L"The machine could not be identified: the hardware-access "
                                   L"driver did not start.");
            unattended->FinishEarly(kExitIndexFailed);
        }
        return;
    }

    GetDMIInfo();
    // Trimming comes before SubstituteModelName and the trace, so both see the unpadded strings.
    TrimTrailing(m_strBiosVersion);
    TrimTrailing(m_strModelName);
    TrimTrailing(m_strFamilyName);
    TrimTrailing(m_strProductName);
    SubstituteModelName(m_strModelName, m_strProductName);
    TraceLog(L"InitInstance, GetDMIInfo - ModelName: %s, BIOS version: %s, ProductName: %s",
             m_strModelName.c_str(), m_strBiosVersion.c_str(), m_strProductName.c_str());
    if (unattended)
        unattended->SetMachine(m_strModelName, m_strFamilyName, m_strProductName,
                               m_strBiosVersion);

    // The driver is needed for identification only.
    UninitializeDriver();

    CUpdaterDlg dlg(nullptr, m_nRunMode, m_strBiosVersion.c_str(), m_strModelName.c_str(),
                    L"MAINPANEL", m_strFamilyName.c_str(), unattended);
    dlg.DoModal();
}

void CUpdaterApp::GetDMIInfo()
{
    // The SMBIOS read from firmware is tried first. The model-name and memory reads run only when
    // it fails.
    if (ReadSMBIOSFromFirmware())
        return;
    GetModelName(*this);
    ReadDMIFromMemory(*this);
}
