/*
 * Runs the self-update in one pass of InitInstance. It waits for the parent's setup window to
 * close and reads the saved settings. It continues only when the stored Path lies under the Temp
 * folder of the installation named by the Run value, and the installation folder can be renamed.
 * It then runs the previous package's uninstall from the system folder, deletes the settings key,
 * runs setup.exe silently from Path, writes the settings back, removes Path's tree and restarts
 * the updater. Members filled by ReadSavedSettings carry the settings across the key's deletion to
 * RestoreSettings.
 */
#include "SelfUpdateApp.h"

#include <shlwapi.h>

#include "PackagePaths.h"
#include "ParentProcess.h"
#include "PreviousPackage.h"
#include "ProcessWindowList.h"
#include "RegistryText.h"
#include "ProtectedDirectory.h"
#include "RunProcess.h"
#include "SelfTrace.h"
#include "UniqueHandle.h"
#include "UpdaterRestart.h"

namespace {

// One round is one second, so a setup window gets about a minute to close.
constexpr int kSetupWindowWaitRounds = 60;
// As large as the updater reads them (1024 UTF-16 units).
constexpr size_t kAddressBytes = 2048;

}  // namespace

BOOL CSelfUpdateApp::InitInstance()
{
    DWORD parentId = GetParentProcessId();
    // Without a parent there is nothing to wait for, so nothing runs.
    if (parentId == kNoParentProcess)
        return FALSE;
    if (!WaitForStarterSetup(parentId))
        return FALSE;

    ReadSavedSettings();
    // Path is in a standard user's reach: nothing is renamed, uninstalled or
    // deleted unless it names a package folder of this installation.
    std::string runValue;
    // Has to pass before CheckInstallationNotInUse, which renames a folder derived from m_strPath.
    if (!ReadInstallationRunValue(runValue) || !IsPackageOfInstallation(m_strPath, runValue))
    {
        SelfTrace("Path is not below the installation's Temp folder");
        return FALSE;
    }
    if (!CheckInstallationNotInUse())
        return FALSE;
    if (m_strSelfUpdating.empty() || m_strPath.empty())
        return FALSE;

    std::string commandFile;
    std::string parameters;
    if (!FindPreviousPackage(commandFile, parameters))
        return FALSE;
    char systemFolder[260] = "";
    GetSystemDirectoryA(systemFolder, sizeof(systemFolder));
    RunProcessAndWait(systemFolder, commandFile.c_str(), parameters.c_str());
    Sleep(10000);

    // RestoreSettings only opens this key, so the values are written back only if setup has
    // created it again.
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath);
    // IsPackageOfInstallation has already required Path to end in a backslash, so the response
    // file is Path followed by "setup.iss".
    std::string setupParameters = "-f1\"" + m_strPath + "setup.iss\" -s";
    SelfTrace("<Uninstall>%s", setupParameters.c_str());
    RunProcessAndWait(m_strPath.c_str(), "setup.exe", setupParameters.c_str());
    RestoreSettings();

    RemoveProtectedDirectory(m_strPath.c_str());
    Sleep(5000);
    RestartUpdater();
    return FALSE;
}

bool CSelfUpdateApp::WaitForStarterSetup(DWORD parentId)
{
    CProcessWindowList windows(parentId);
    bool setupSeen = false;
    HWND window = nullptr;
    // Walks the parent process's windows and skips every window whose class is not the setup
    // window's class.
    while (windows.GetNext(window))
    {
        char className[256] = "";
        GetClassNameA(window, className, sizeof(className));
        if (lstrcmpiA(className, "InstallShield_Win") != 0)
            continue;
        setupSeen = true;
        for (int round = 0; round < kSetupWindowWaitRounds && IsWindow(window); ++round)
        {
            SelfTrace("Waiting for parent window close\n");
            Sleep(1000);
        }
        // Still open after every round, so the whole run is abandoned.
        if (IsWindow(window))
            return false;
    }
    // When no setup window was found, a fixed five-second pause takes the place of the wait.
    if (!setupSeen)
        Sleep(5000);
    return true;
}

bool CSelfUpdateApp::ReadSavedSettings()
{
    CRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, KEY_QUERY_VALUE, key.Put()) !=
        ERROR_SUCCESS)
        return false;
    if (!ReadRegText(key.Get(), "SelfUpdating", 100, m_strSelfUpdating))
        m_strSelfUpdating.clear();
    // Missing values fall back to defaults, for example Frequency 3 and Mode 0.
    if (!ReadRegDword(key.Get(), "Frequency", m_dwFrequency))
        m_dwFrequency = 3;
    if (!ReadRegDword(key.Get(), "LastUpdateTime", m_dwLastUpdateTime))
        m_dwLastUpdateTime = 0;
    if (!ReadRegDword(key.Get(), "Mode", m_dwMode))
        m_dwMode = 0;
    if (!ReadRegText(key.Get(), "Path", 1024, m_strPath))
        m_strPath.clear();
    if (!ReadRegText(key.Get(), "Source", 1024, m_strSource))
        m_strSource.clear();
    if (!ReadRegText(key.Get(), "Server", kAddressBytes, m_strServer))
        m_strServer.clear();
    if (!ReadRegText(key.Get(), "WebSite", kAddressBytes, m_strWebSite))
        m_strWebSite.clear();
    SelfTrace("Path : %s", m_strPath.c_str());
    SelfTrace("Source : %s", m_strSource.c_str());
    return true;
}

bool CSelfUpdateApp::CheckInstallationNotInUse()
{
    std::string folder = InstallationFolderOf(m_strPath);
    std::string testName = InUseTestNameOf(folder);
    SelfTrace("Rename directory : %s->%s", folder.c_str(), testName.c_str());
    // A failed rename is taken to mean the folder is in use. The user may retry as often as they
    // like, and cancel ends the run.
    while (!MoveFileA(folder.c_str(), testName.c_str()))
    {
        int answer = MessageBoxA(
            nullptr, "The folder might be in use by another program.\nPlease check it and try again!",
            "Vexa Kestrel", MB_RETRYCANCEL | MB_ICONERROR);
        if (answer == IDCANCEL)
            return false;
    }
    Sleep(10000);
    SelfTrace("Rename directory back : %s->%s", testName.c_str(), folder.c_str());
    MoveFileA(testName.c_str(), folder.c_str());
    return true;
}

void CSelfUpdateApp::RestoreSettings()
{
    CRegKey key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, KEY_SET_VALUE, key.Put()) !=
        ERROR_SUCCESS)
        return;
    WriteRegDword(key.Get(), "LastUpdateTime", m_dwLastUpdateTime);
    WriteRegDword(key.Get(), "Frequency", m_dwFrequency);
    WriteRegText(key.Get(), "SelfUpdating", m_strSelfUpdating);
    WriteRegText(key.Get(), "Source", m_strSource);
    // Mode is written only when it was 1, and Server and WebSite only when they are non-empty.
    // Otherwise whatever setup wrote stays.
    if (m_dwMode == 1)
        WriteRegDword(key.Get(), "Mode", m_dwMode);
    if (!m_strServer.empty())
        WriteRegText(key.Get(), "Server", m_strServer);
    if (!m_strWebSite.empty())
        WriteRegText(key.Get(), "WebSite", m_strWebSite);
    // Path is removed rather than restored, because InitInstance deletes the folder it named right
    // after this.
    RegDeleteValueA(key.Get(), "Path");
    RegFlushKey(key.Get());
}
