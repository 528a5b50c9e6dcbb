/*
 * Drives CInstallRunner end to end against real processes and the registry. A temporary program
 * folder holds Temp\\7 as the item folder, an installer double copied there records each start it
 * gets into the file named by KESTREL_RECORD_FILE, and CFakeInstallHost collects what the runner
 * shows and hands over. Tests build an UpdateItem with MakeItem, set its command fields, run it
 * through Install, then inspect the records, the trace, the host and registry values.
 * BiosFlashTest adds a machine-wide App Paths entry for a utility double whose verdict is steered
 * by the image file's bytes, and RestartComputerTest swaps ExitWindowsEx for a recorder that
 * checks the shutdown privilege.
 */
#include "InstallRunner.h"

#include <gtest/gtest.h>

#include "RunnerTestSupport.h"
#include "SharedSettings.h"
#include "TestFiles.h"
#include "TraceCapture.h"
#include "WideText.h"
#include "resource.h"

namespace
{
// Every item gets this index, so its folder is always Temp\\7 under the program folder, which is
// also where MakeBiosItem writes the BIOS image.
constexpr LONG kItemIndex = 7;
// Named event a held installer double waits on; a test signals it to let the double finish.
const wchar_t kHoldEvent[] = L"KestrelRunnerTestHold";
const wchar_t kHotfixName[] = L"KestrelRunnerTestHotfix";
const wchar_t kHotfixKey[] = L"SOFTWARE\\Vexa\\Hotfix\\KestrelRunnerTestHotfix";
// Key where the utility double leaves its verdict as an "Error Code" value.
const wchar_t kFlashKey[] = L"SOFTWARE\\VEXA\\PELM60\\BIOSFLASH";
const wchar_t kRomtoolAppPath[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Romtool.exe";

class InstallRunnerTest : public testing::Test
{
protected:
    // The Temp folder must exist before its item subfolder can be created; the record file path
    // goes into the environment, which every started process inherits.
    void SetUp() override
    {
        CreateDirectoryW(m_program.File(L"Temp").c_str(), nullptr);
        m_strItemFolder = m_program.File((L"Temp\\" + std::to_wstring(kItemIndex)).c_str());
        CreateDirectoryW(m_strItemFolder.c_str(), nullptr);
        m_strRecordFile = m_program.File(L"record.txt");
        SetEnvironmentVariableW(L"KESTREL_RECORD_FILE", m_strRecordFile.c_str());
    }

    // Clears both variables so processes started by a later test neither record into a deleted
    // file nor wait on an event.
    void TearDown() override
    {
        SetEnvironmentVariableW(L"KESTREL_RECORD_FILE", nullptr);
        SetEnvironmentVariableW(L"KESTREL_RECORD_HOLD", nullptr);
    }

    // Places the installer double in the item folder under the given name.
    void PlaceInstaller(const wchar_t* name)
    {
        std::wstring source = GetDoublesFolder() + L"\\runner_installer.exe";
        // An ASSERT in a void helper ends only this helper, so the calling test carries on after a
        // failed copy; FALSE lets a second copy overwrite an existing file.
        ASSERT_TRUE(CopyFileW(source.c_str(), ItemFile(name).c_str(), FALSE));
    }

    std::wstring ItemFile(const wchar_t* name) const { return m_strItemFolder + L"\\" + name; }

    // Allocated with new and freed by FreeUpdateItem in Install; szPath names package.zip in the
    // item folder, which ties the item to Temp\\7.
    UpdateItem* MakeItem(BYTE type, const wchar_t* name) const
    {
        UpdateItem* item = new UpdateItem;
        item->bType = type;
        lstrcpyW(item->szName, name);
        lstrcpyW(item->szVersion, L"1.2");
        item->nIndex = kItemIndex;
        lstrcpyW(item->szPath, ItemFile(L"package.zip").c_str());
        return item;
    }

    // Installs and frees the item; the result of InstallItem.
    BOOL Install(UpdateItem* item)
    {
        BOOL result = m_runner.InstallItem(item);
        FreeUpdateItem(item);
        return result;
    }

    std::vector<StartRecord> Records() const { return ReadStartRecords(m_strRecordFile); }

    CTempFolder m_program;
    std::wstring m_strItemFolder;
    std::wstring m_strRecordFile;
    CFakeInstallHost m_host;
    // Declared after m_program and m_host, so both exist when the runner is built from their
    // reference and path.
    CInstallRunner m_runner{m_host, m_program.Path(), 1};
};

TEST_F(InstallRunnerTest, SeparatorSplitsProgramAndParametersInTheItemFolder)
{
    PlaceInstaller(L"setup.exe");
    UpdateItem* item = MakeItem(kItemTypeDriver, L"Audio");
    lstrcpyW(item->szExecute, L"%CURDIR%\\setup.exe%%/s /v");
    CTraceCapture trace;

    ASSERT_TRUE(Install(item));

    std::vector<StartRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strProgram, L"setup.exe");
    EXPECT_EQ(records[0].strArguments, L"/s /v");
    EXPECT_EQ(records[0].strFolder, m_strItemFolder);
    EXPECT_EQ(records[0].strCurDir, m_strItemFolder);
    // The trace gives the full program path, while the record holds only the file name the double
    // saw.
    std::wstring expected = L"RunAndWait - Directory: \"" + m_strItemFolder + L"\", File : \"" +
                            ItemFile(L"setup.exe") + L"\", Parameters : \"/s /v\"";
    EXPECT_EQ(trace.Lines(), (std::vector<std::wstring>{expected, L"RunAndWait - exit code 0"}));
}

TEST_F(InstallRunnerTest, TextWithoutSeparatorIsTheWholeProgram)
{
    PlaceInstaller(L"my setup.exe");
    PlaceInstaller(L"setup.exe");
    struct Case
    {
        const wchar_t* execute;
        BOOL installed;
    };
    // A blank never splits: "setup.exe /s" is taken as one file name, which does not exist, so
    // nothing starts; an empty program, alone or before "%%", fails the same way.
    const Case cases[] = {
        {L"%CURDIR%\\my setup.exe", TRUE},
        // Not cut at the blank into setup.exe and "/s": no such program.
        {L"%CURDIR%\\setup.exe /s", FALSE},
        {L"", FALSE},
        {L"%%/s", FALSE},
    };
    for (const Case& c : cases)
    {
        // Deleting the record file for each case makes every record count belong to that case
        // only.
        DeleteFileW(m_strRecordFile.c_str());
        UpdateItem* item = MakeItem(kItemTypeAP, L"Tool");
        lstrcpyW(item->szExecute, c.execute);
        EXPECT_EQ(Install(item), c.installed) << c.execute;
        std::vector<StartRecord> records = Records();
        ASSERT_EQ(records.size(), c.installed ? 1u : 0u) << c.execute;
        if (c.installed)
        {
            EXPECT_EQ(records[0].strProgram, L"my setup.exe");
            EXPECT_EQ(records[0].strArguments, L"");
        }
    }
}

TEST_F(InstallRunnerTest, HotfixCommandsRunInOrderThenTheMarkIsWritten)
{
    // Removing the key first stops a mark left by an earlier run from passing the check.
    DeleteMachineKey(kHotfixKey);
    PlaceInstaller(L"setup.exe");
    UpdateItem* item = MakeItem(kItemTypeHotfix, kHotfixName);
    lstrcpyW(item->szPrePatch, L"%CURDIR%\\setup.exe%%pre");
    lstrcpyW(item->szUninstall, L"%CURDIR%\\setup.exe%%uninstall");
    lstrcpyW(item->szExecute, L"%CURDIR%\\setup.exe%%execute");
    lstrcpyW(item->szPostPatch, L"%CURDIR%\\setup.exe%%post");

    ASSERT_TRUE(Install(item));

    std::vector<std::wstring> order;
    for (const StartRecord& record : Records())
        order.push_back(record.strArguments);
    // The four fields run as pre-patch, uninstall, execute, post, and only after all of them
    // succeed is the Version value written from szVersion.
    EXPECT_EQ(order, (std::vector<std::wstring>{L"pre", L"uninstall", L"execute", L"post"}));
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(ReadMachineValue(kHotfixKey, L"Version", type, bytes));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(TextOf(bytes), L"1.2");
    DeleteMachineKey(kHotfixKey);
}

TEST_F(InstallRunnerTest, ExitCodesDecideTheItemAndItsRestart)
{
    struct Case
    {
        const wchar_t* exit;
        BOOL installed;
        bool restart;
    };
    // The last row repeats exit=0 after a 1641, so a restart request must be reset for each item
    // rather than carried over.
    const Case cases[] = {
        {L"exit=0", TRUE, false},
        {L"exit=1", FALSE, false},
        {L"exit=3010", TRUE, true},
        {L"exit=1641", TRUE, true},
        {L"exit=0", TRUE, false},  // an earlier item's restart is not carried over
    };
    PlaceInstaller(L"setup.exe");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Narrow(c.exit));
        UpdateItem* item = MakeItem(kItemTypeAP, L"Kestrel Runner Test");
        // No %CURDIR% here: a bare relative program is still found in the item folder.
        lstrcpyW(item->szExecute, (std::wstring(L"setup.exe%%") + c.exit).c_str());
        EXPECT_EQ(Install(item), c.installed);
        EXPECT_EQ(m_runner.IsRestartRequested(), c.restart);
    }
    // A failed command ends the item: the commands after it do not run.
    UpdateItem* item = MakeItem(kItemTypeAP, L"Kestrel Runner Test");
    lstrcpyW(item->szExecute, L"setup.exe%%exit=2");
    lstrcpyW(item->szPostPatch, L"setup.exe%%post");
    EXPECT_FALSE(Install(item));
    // The last record is the failing execute command, so the post-patch command after it never
    // started.
    EXPECT_EQ(Records().back().strArguments, L"exit=2");
}

TEST_F(InstallRunnerTest, UninstallThatCannotStartFailsBeforeExecute)
{
    DeleteMachineKey(kHotfixKey);
    PlaceInstaller(L"setup.exe");
    UpdateItem* item = MakeItem(kItemTypeHotfix, kHotfixName);
    lstrcpyW(item->szPrePatch, L"%CURDIR%\\setup.exe%%pre");
    lstrcpyW(item->szUninstall, L"%CURDIR%\\missing.exe%%/u");
    lstrcpyW(item->szExecute, L"%CURDIR%\\setup.exe%%execute");
    CTraceCapture trace;

    // The missing uninstaller stops the item: execute never starts and no Version mark is written.
    EXPECT_FALSE(Install(item));

    std::vector<StartRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strArguments, L"pre");
    EXPECT_EQ(trace.Lines().back(), L"RunAndWait - ShellExecuteEx function fail");
    DWORD type = 0;
    std::string bytes;
    EXPECT_FALSE(ReadMachineValue(kHotfixKey, L"Version", type, bytes));
}

// While the installer runs the window's messages keep flowing: the installer
// double ends only once the window has handled a message posted before.
TEST_F(InstallRunnerTest, MessagesFlowWhileTheProgramRuns)
{
    // Static because only a captureless lambda converts to the WNDPROC pointer; the event is
    // manual-reset and starts unsignaled, so the double stays held until the window procedure sets
    // it.
    static HANDLE s_release = nullptr;
    s_release = CreateEventW(nullptr, TRUE, FALSE, kHoldEvent);
    ASSERT_NE(s_release, nullptr);
    WNDCLASSW wc = {};
    wc.lpszClassName = L"KestrelRunnerTestWindow";
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_APP)
            SetEvent(s_release);
        return DefWindowProcW(hwnd, msg, wp, lp);
    };
    RegisterClassW(&wc);
    // HWND_MESSAGE makes a message-only window, which receives only posted and sent messages.
    HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    PlaceInstaller(L"setup.exe");
    SetEnvironmentVariableW(L"KESTREL_RECORD_HOLD", kHoldEvent);
    // Posted before RunAndWait: the double waits on the event, so the call returns only if
    // RunAndWait dispatches this message while it waits, otherwise the test hangs.
    PostMessageW(window, WM_APP, 0, 0);

    std::wstring command = ItemFile(L"setup.exe") + L"%%held";
    EXPECT_EQ(m_runner.RunAndWait(m_strItemFolder.c_str(), command.c_str()), 1);

    std::vector<StartRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strArguments, L"held");
    DestroyWindow(window);
    CloseHandle(s_release);
}

class BiosFlashTest : public InstallRunnerTest
{
protected:
    static void SetUpTestSuite()
    {
        // Writes the default value of the machine-wide App Paths key the runner looks up; tests
        // that delete it call this again at their end.
        WriteMachineString(kRomtoolAppPath, L"", (GetDoublesFolder() + L"\\romtool\\Romtool.exe").c_str());
    }
    static void TearDownTestSuite() { DeleteMachineKey(kRomtoolAppPath); }

    // A BIOS item whose image file tells the utility double what to leave.
    UpdateItem* MakeBiosItem(const char* verdictOrder)
    {
        // The image bytes are the order the utility double reads, such as "dword 530" or "none",
        // telling it which verdict to leave.
        m_program.WriteBytes((L"Temp\\7\\" + std::wstring(kImageName)).c_str(), verdictOrder);
        UpdateItem* item = MakeItem(kItemTypeBios, L"BIOS");
        lstrcpyW(item->szExecute, kImageName);
        return item;
    }

    // Contains blanks so the test can check that the runner passes the short path form.
    static constexpr const wchar_t* kImageName = L"Bios Image 0602.rom";
};

TEST_F(BiosFlashTest, OnlyAnErrorCodeOf530IsASuccess)
{
    struct Case
    {
        const char* order;
        BOOL flashed;
    };
    const Case cases[] = {
        {"dword 530", TRUE},
        {"dword 0", FALSE},
        {"none", FALSE},
        {"text 530", FALSE},
    };
    for (const Case& c : cases)
    {
        DeleteFileW(m_strRecordFile.c_str());
        // A verdict left by an earlier flash must not count.
        DWORD stale = kBiosFlashSucceeded;
        WriteMachineValue(kFlashKey, L"Error Code", REG_DWORD, &stale, sizeof(stale));

        EXPECT_EQ(Install(MakeBiosItem(c.order)), c.flashed) << c.order;

        std::vector<StartRecord> records = Records();
        ASSERT_EQ(records.size(), 1u) << c.order;
        wchar_t shortImage[MAX_PATH];
        // The short form must have no blank, otherwise the quoting check would not show that the
        // short path was used.
        ASSERT_NE(GetShortPathNameW(ItemFile(kImageName).c_str(), shortImage, MAX_PATH), 0u);
        ASSERT_EQ(wcschr(shortImage, L' '), nullptr);
        EXPECT_EQ(records[0].strProgram, L"Romtool.exe");
        EXPECT_EQ(records[0].strArguments, L"\"" + std::wstring(shortImage) + L"\" -NoRebootMsg");
        // The utility starts in the runner's program folder, not in the item folder.
        EXPECT_EQ(records[0].strFolder, m_program.Path());
    }
    DeleteMachineKey(kFlashKey);
}

TEST_F(BiosFlashTest, FailsWithoutImageOrUtility)
{
    UpdateItem* item = MakeItem(kItemTypeBios, L"BIOS");
    lstrcpyW(item->szExecute, L"missing.rom");
    EXPECT_FALSE(Install(item));

    // With the App Paths entry gone, the item fails before starting anything, even with a valid
    // image.
    DeleteMachineKey(kRomtoolAppPath);
    EXPECT_FALSE(Install(MakeBiosItem("dword 530")));
    EXPECT_TRUE(Records().empty());
    // Restores the entry for the tests that follow.
    SetUpTestSuite();
}

// On 64-bit Windows a 64-bit utility leaves its verdict in the 64-bit
// registry view and a 32-bit one in the 32-bit view: both count, the 64-bit
// view first, and a stale verdict in either is cleared before the flash.
TEST_F(BiosFlashTest, VerdictOfEitherRegistryView)
{
    struct Case
    {
        const char* order;
        bool stale32;  // a 530 left in the 32-bit view by an earlier flash
        BOOL flashed;
    };
    const Case cases[] = {
        {"32:dword 530", false, TRUE},
        {"32:dword 0", false, FALSE},
        {"none", true, FALSE},
        {"dword 0", true, FALSE},
        {"dword 530", true, TRUE},
    };
    for (const Case& c : cases)
    {
        // Both views are cleared every time, so one case's verdict cannot leak into the next.
        DeleteMachineKey(kFlashKey, KEY_WOW64_64KEY);
        DeleteMachineKey(kFlashKey, KEY_WOW64_32KEY);
        DWORD stale = kBiosFlashSucceeded;
        if (c.stale32)
            WriteMachineValue(kFlashKey, L"Error Code", REG_DWORD, &stale, sizeof(stale),
                              KEY_WOW64_32KEY);
        // With a 530 left stale in the 32-bit view, "none" and "dword 0" still fail, so both views
        // are cleared before the flash and only the fresh verdict decides.
        EXPECT_EQ(Install(MakeBiosItem(c.order)), c.flashed) << c.order << " " << c.stale32;
    }
    DeleteMachineKey(kFlashKey, KEY_WOW64_64KEY);
    DeleteMachineKey(kFlashKey, KEY_WOW64_32KEY);
}

// The utility's machine-wide registration counts whichever view its setup
// wrote. (Windows 7 and later, like Wine, share App Paths between the
// views, so each write here is also the other view's entry; where the key is
// redirected, both views are read, the 64-bit one first.)
TEST_F(BiosFlashTest, RomtoolRegisteredFromEitherRegistryView)
{
    const std::wstring romtool = GetDoublesFolder() + L"\\romtool\\Romtool.exe";
    // Each pass leaves the entry in one view only, and both passes must find the utility.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
    {
        DeleteFileW(m_strRecordFile.c_str());
        DeleteMachineKey(kRomtoolAppPath, KEY_WOW64_64KEY);
        DeleteMachineKey(kRomtoolAppPath, KEY_WOW64_32KEY);
        WriteMachineString(kRomtoolAppPath, L"", romtool.c_str(), view);

        EXPECT_TRUE(Install(MakeBiosItem("dword 530"))) << view;
        std::vector<StartRecord> records = Records();
        ASSERT_EQ(records.size(), 1u) << view;
        EXPECT_EQ(records[0].strProgram, L"Romtool.exe");
    }
    DeleteMachineKey(kRomtoolAppPath, KEY_WOW64_32KEY);
    DeleteMachineKey(kFlashKey);
    SetUpTestSuite();
}

// A standard user's own registration of "Romtool.exe" (App Paths below
// HKEY_CURRENT_USER, or PATH) never flashes: without the machine-wide entry
// the item fails with the Romtool message and nothing starts.
TEST_F(BiosFlashTest, OnlyTheMachineWideRomtoolFlashes)
{
    const wchar_t* userAppPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Romtool.exe";
    const std::wstring planted = GetDoublesFolder() + L"\\runner_installer.exe";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, userAppPath, 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // The user entry points at the installer double, so a start through it would leave a record
    // with a different program name.
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(planted.c_str()),
                   static_cast<DWORD>((planted.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    wchar_t path[4096] = {};
    GetEnvironmentVariableW(L"PATH", path, 4096);
    // Puts the utility double's folder first on PATH, so a PATH search would find a Romtool.exe as
    // well.
    SetEnvironmentVariableW(L"PATH", (GetDoublesFolder() + L"\\romtool;" + path).c_str());

    // The machine-wide entry decides while there is one.
    ASSERT_TRUE(Install(MakeBiosItem("dword 530")));
    std::vector<StartRecord> records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].strProgram, L"Romtool.exe");
    // Zero means no failure message was set for the successful flash.
    EXPECT_EQ(m_runner.GetFailureMessageId(), 0u);

    DeleteFileW(m_strRecordFile.c_str());
    DeleteMachineKey(kRomtoolAppPath);
    EXPECT_FALSE(Install(MakeBiosItem("dword 530")));
    EXPECT_EQ(m_runner.GetFailureMessageId(), static_cast<UINT>(IDS_INSTALL_ROMTOOL_FIRST));
    EXPECT_TRUE(Records().empty());

    // A machine-wide entry without an absolute path, or naming no file.
    for (const std::wstring& value : {std::wstring(L"Romtool.exe"),
                                      GetDoublesFolder() + L"\\romtool\\Missing.exe"})
    {
        WriteMachineString(kRomtoolAppPath, L"", value.c_str());
        EXPECT_FALSE(Install(MakeBiosItem("dword 530"))) << Narrow(value);
        EXPECT_EQ(m_runner.GetFailureMessageId(), static_cast<UINT>(IDS_INSTALL_ROMTOOL_FIRST));
        EXPECT_TRUE(Records().empty());
    }

    // Restores PATH and removes the user entry before putting the machine-wide entry back.
    SetEnvironmentVariableW(L"PATH", path);
    RegDeleteTreeW(HKEY_CURRENT_USER, userAppPath);
    SetUpTestSuite();
}

// The index's commands take windir from the system, not from the
// environment a user can set for the process.
TEST_F(InstallRunnerTest, AUserSetWindirChangesNothing)
{
    CTempFolder fake;
    ASSERT_TRUE(CopyFileW((GetDoublesFolder() + L"\\runner_installer.exe").c_str(),
                          fake.File(L"planted.exe").c_str(), FALSE));
    wchar_t windir[MAX_PATH] = {};
    wchar_t systemRoot[MAX_PATH] = {};
    GetEnvironmentVariableW(L"windir", windir, MAX_PATH);
    GetEnvironmentVariableW(L"SystemRoot", systemRoot, MAX_PATH);
    // SystemRoot is redirected too, so the runner cannot pick up the fake folder through either
    // variable.
    SetEnvironmentVariableW(L"windir", fake.Path().c_str());
    SetEnvironmentVariableW(L"SystemRoot", fake.Path().c_str());
    UpdateItem* item = MakeItem(kItemTypeDriver, L"Audio");
    lstrcpyW(item->szExecute, L"%windir%\\planted.exe");
    lstrcpyW(item->szPostPatch, L"%SystemRoot%\\planted.exe%%post");

    // Both commands point at planted.exe, which exists only in the fake folder, so the item fails
    // and nothing starts.
    EXPECT_FALSE(Install(item));

    SetEnvironmentVariableW(L"windir", windir);
    SetEnvironmentVariableW(L"SystemRoot", systemRoot);
    EXPECT_TRUE(Records().empty());
}

TEST_F(InstallRunnerTest, ProductWithoutSetupFailsBeforeAnyHandOver)
{
    // An item with this name is the product itself; with no setup.exe in the item folder it fails
    // before showing any text or writing any self-update state.
    UpdateItem* item = MakeItem(kItemTypeAP, L"Vexa Kestrel");
    EXPECT_FALSE(Install(item));
    EXPECT_TRUE(m_host.aShownText.empty());
    EXPECT_TRUE(m_host.aSelfUpdateState.empty());
    EXPECT_FALSE(m_host.bSelfUpdateStarted);
}

TEST_F(InstallRunnerTest, ProductSetupThatCannotStartLeavesNoHandOver)
{
    // A setup.exe that is no program: the shell cannot start it.
    m_program.WriteBytes(L"Temp\\7\\setup.exe", "this is no program");
    UpdateItem* item = MakeItem(kItemTypeAP, L"Vexa Kestrel");
    lstrcpyW(item->szZipPath, L"/pub/VEXA/Kestrel/Kestrel21.zip");

    EXPECT_FALSE(Install(item));

    EXPECT_FALSE(m_host.bSelfUpdateStarted);
    // Written before the start, taken back after it failed.
    ASSERT_EQ(m_host.aSelfUpdateState.size(), 2u);
    // The second host entry is an empty pair: the state written before the start is withdrawn
    // after the start fails, and the shared SelfUpdating value is emptied too.
    EXPECT_EQ(m_host.aSelfUpdateState[1].first, L"");
    EXPECT_EQ(m_host.aSelfUpdateState[1].second, L"");
    DWORD type = 0;
    std::string bytes;
    ASSERT_TRUE(ReadMachineValue(kSharedSettingsKey, L"SelfUpdating", type, bytes));
    EXPECT_EQ(TextOf(bytes), L"");
    EXPECT_TRUE(Records().empty());
}

TEST_F(InstallRunnerTest, ProductSetupIsStartedWithoutWaiting)
{
    struct Case
    {
        bool hasInstalledVersion;
        const wchar_t* lastVersion;
    };
    // With an installed version the expected state is "V2.0.1"; without one it is
    // kUnknownProductVersion.
    const Case cases[] = {{true, L"V2.0.1"}, {false, kUnknownProductVersion}};
    PlaceInstaller(L"setup.exe");
    for (const Case& c : cases)
    {
        DeleteFileW(m_strRecordFile.c_str());
        // A fresh fake host per case keeps the shown text and state lists to this case's calls.
        m_host = CFakeInstallHost();
        m_host.bHasInstalledVersion = c.hasInstalledVersion;
        // Written first so the test can see that the runner removes the Path value when it hands
        // over.
        WriteMachineString(kSharedSettingsKey, L"Path", L"C:\\Kestrel\\New");
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, kHoldEvent);
        SetEnvironmentVariableW(L"KESTREL_RECORD_HOLD", kHoldEvent);
        // The name differs in case from the other product tests and is still treated as the
        // product.
        UpdateItem* item = MakeItem(kItemTypeAP, L"VEXA kestrel");
        lstrcpyW(item->szZipPath, L"/pub/VEXA/Kestrel/Kestrel21.zip");

        // Calls InstallItem directly instead of Install, because the next check expects the runner
        // to have freed the item and cleared the pointer itself.
        ASSERT_TRUE(m_runner.InstallItem(item));

        EXPECT_EQ(item, nullptr);  // freed by the runner
        EXPECT_TRUE(m_host.bSelfUpdateStarted);
        EXPECT_EQ(m_host.aShownText,
                  std::vector<std::wstring>{L"Program will be closed for a time to update itself."});
        ASSERT_EQ(m_host.aSelfUpdateState.size(), 1u);
        EXPECT_EQ(m_host.aSelfUpdateState[0].first, c.lastVersion);
        EXPECT_EQ(m_host.aSelfUpdateState[0].second, L"/pub/VEXA/Kestrel/Kestrel21.zip");
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(ReadMachineValue(kSharedSettingsKey, L"SelfUpdating", type, bytes));
        EXPECT_EQ(TextOf(bytes), c.lastVersion);
        ASSERT_TRUE(ReadMachineValue(kSharedSettingsKey, L"Source", type, bytes));
        EXPECT_EQ(TextOf(bytes), L"/pub/VEXA/Kestrel/Kestrel21.zip");
        EXPECT_FALSE(ReadMachineValue(kSharedSettingsKey, L"Path", type, bytes));
        // The setup is still held: the runner did not wait for it.
        EXPECT_TRUE(Records().empty());

        // Releasing the double only now shows that InstallItem returned while the setup was still
        // waiting.
        SetEvent(release);
        std::vector<StartRecord> records;
        // Polls every 100 ms for up to 200 tries, about 20 seconds; Sleep sits in the increment,
        // so the first read comes without a wait.
        for (int i = 0; i < 200 && records.empty(); ++i, Sleep(100))
            records = Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].strProgram, L"setup.exe");
        // The setup gets -s and runs in the item folder.
        EXPECT_EQ(records[0].strArguments, L"-s");
        EXPECT_EQ(records[0].strFolder, m_strItemFolder);
        CloseHandle(release);
    }
    DeleteMachineKey(kSharedSettingsKey);
}

// Stands in for ExitWindowsEx: a real reboot request would end the session
// of every program in the prefix.
struct ExitWindowsCall
{
    // flags and reason are the arguments passed in; privilegeEnabled is the shutdown privilege
    // state at the moment of the call.
    UINT flags;
    DWORD reason;
    bool privilegeEnabled;
};
// Filled by RecordExitWindows and cleared per case; the recorder has no context argument, so its
// log has to be global.
std::vector<ExitWindowsCall> s_exitCalls;

// Reads the process token's privileges and returns whether the one whose LUID matches
// SE_SHUTDOWN_NAME is enabled; if the token query fails, the result is false.
bool IsShutdownPrivilegeEnabled()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    LUID shutdown = {};
    LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &shutdown);
    BYTE buffer[4096];
    DWORD size = 0;
    bool enabled = false;
    if (GetTokenInformation(token, TokenPrivileges, buffer, sizeof(buffer), &size))
    {
        auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer);
        for (DWORD i = 0; i < privileges->PrivilegeCount; ++i)
            if (privileges->Privileges[i].Luid.LowPart == shutdown.LowPart &&
                privileges->Privileges[i].Luid.HighPart == shutdown.HighPart)
                enabled = (privileges->Privileges[i].Attributes & SE_PRIVILEGE_ENABLED) != 0;
    }
    CloseHandle(token);
    return enabled;
}

// Passes one privilege entry with attributes zero, which AdjustTokenPrivileges treats as a request
// to disable it.
void DisableShutdownPrivilege()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token);
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid);
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}

// Has ExitWindowsEx's signature; records the call instead of rebooting and reports success.
BOOL WINAPI RecordExitWindows(UINT flags, DWORD reason)
{
    s_exitCalls.push_back({flags, reason, IsShutdownPrivilegeEnabled()});
    return TRUE;
}

TEST(RestartComputerTest, NoticeThenRebootWithThePrivilegeEnabled)
{
    struct Case
    {
        bool bios;
        const wchar_t* text;
    };
    const Case cases[] = {
        {true,
         L"After press OK, System will be rebooted to make your change to take effect.\n"
         L"Please remember to enter BIOS Setup screen and then load default BIOS setting!"},
        {false, L"After press OK, System will be rebooted to make your change to take effect."},
    };
    for (const Case& c : cases)
    {
        CFakeInstallHost host;
        // The fourth argument replaces the reboot call with the recorder.
        CInstallRunner runner(host, L"C:\\Kestrel", 1, RecordExitWindows);
        s_exitCalls.clear();
        // Disabling first means an enabled privilege in the record can only come from the runner
        // turning it on before the reboot call.
        DisableShutdownPrivilege();
        ASSERT_FALSE(IsShutdownPrivilegeEnabled());

        runner.RestartComputer(c.bios);

        // The notice is shown before the reboot; with bios set, it gains the reminder to load
        // default BIOS settings on a second line.
        EXPECT_EQ(host.aShownText, std::vector<std::wstring>{c.text});
        ASSERT_EQ(s_exitCalls.size(), 1u);
        // Exactly one call, asking for a reboot with reason code 0.
        EXPECT_EQ(s_exitCalls[0].flags, static_cast<UINT>(EWX_REBOOT));
        EXPECT_EQ(s_exitCalls[0].reason, 0u);
        EXPECT_TRUE(s_exitCalls[0].privilegeEnabled);
        EXPECT_EQ(host.aDialogResult, std::vector<int>{0});
    }
}
}  // namespace
