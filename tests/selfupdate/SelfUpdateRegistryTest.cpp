// The self-updater's registry work against the real registry, redirected to
// a scratch key of its own.
#include <shlwapi.h>

#include <gtest/gtest.h>

#include "MachineKeyRedirect.h"
#include "PreviousPackage.h"
#include "SelfUpdateApp.h"
#include "TestDoubles.h"
#include "TestFiles.h"
#include "UpdaterRestart.h"

namespace {

constexpr char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

std::string UninstallEntry(const char* name)
{
    return std::string(kUninstall) + "\\" + name;
}

// Holds a CMachineKeyRedirect for every test, plus the two strings that FindPreviousPackage fills.
class PreviousPackageTest : public testing::Test
{
protected:
    // A null argument leaves that value out entirely, which is how tests build entries that lack
    // part of the command.
    void AddEntry(const char* name, const char* displayName, const char* uninstallString,
                  const char* logFile)
    {
        std::string key = UninstallEntry(name);
        if (displayName)
            CMachineKeyRedirect::SetText(key.c_str(), "DisplayName", displayName);
        if (uninstallString)
            CMachineKeyRedirect::SetText(key.c_str(), "UninstallString", uninstallString);
        if (logFile)
            CMachineKeyRedirect::SetText(key.c_str(), "LogFile", logFile);
    }

    CMachineKeyRedirect m_machine;
    std::string m_file;
    std::string m_parameters;
};

TEST_F(PreviousPackageTest, BuildsTheSilentUninstallOfTheProduct)
{
    // The other product's entry must be passed over by DisplayName, and the upper-case "VEXA
    // KESTREL" shows that the name is matched without regard to case.
    AddEntry("A Tool", "A Tool", "RunDll32 other.dll,Go ", "C:\\O\\Setup.ilg");
    AddEntry("{G}", "VEXA KESTREL", "RunDll32 X.dll,Go -l0x9 ", "C:\\I\\{G}\\Setup.ilg");

    ASSERT_TRUE(FindPreviousPackage(m_file, m_parameters));
    // The file is the uninstall string's first word. The parameters are the rest of it, then -f1
    // with remove.iss in the log file's folder (C:\I\{G}\Setup.ilg gives C:\I\{G}\remove.iss),
    // then -s.
    EXPECT_EQ(m_file, "RunDll32");
    EXPECT_EQ(m_parameters, "X.dll,Go -l0x9 -f1\"C:\\I\\{G}\\remove.iss\" -s");
}

TEST_F(PreviousPackageTest, IncompleteEntriesDoNotCount)
{
    // Each entry names the product but lacks a part of the command.
    AddEntry("1", "Vexa Kestrel", nullptr, "C:\\I\\Setup.ilg");
    // Entry 1 lacks UninstallString, and this one lacks LogFile.
    AddEntry("2", "Vexa Kestrel", "RunDll32 X.dll,Go ", nullptr);
    // A DisplayName that only begins with the product's name does not match.
    AddEntry("3", "Vexa Kestrel Tools", "RunDll32 X.dll,Go ", "C:\\I\\Setup.ilg");
    // Entry 4 has every value, but its UninstallString is REG_EXPAND_SZ, which is not taken.
    CMachineKeyRedirect::SetText(UninstallEntry("4").c_str(), "DisplayName", "Vexa Kestrel");
    CMachineKeyRedirect::SetText(UninstallEntry("4").c_str(), "UninstallString",
                                 "RunDll32 X.dll,Go ", REG_EXPAND_SZ);
    CMachineKeyRedirect::SetText(UninstallEntry("4").c_str(), "LogFile", "C:\\I\\Setup.ilg");

    EXPECT_FALSE(FindPreviousPackage(m_file, m_parameters));
}

TEST_F(PreviousPackageTest, TakesTheFirstCompleteEntryAfterIncompleteOnes)
{
    // Relies on the entries being met in the order 1, 2, 3: the first lacks LogFile, so the second
    // is taken and the equally complete third is never reached.
    AddEntry("1", "vexa kestrel", "RunDll32 Old.dll,Go ", nullptr);
    AddEntry("2", "vexa kestrel", "RunDll32 New.dll,Go ", "C:\\N\\Setup.ilg");
    AddEntry("3", "vexa kestrel", "RunDll32 Later.dll,Go ", "C:\\L\\Setup.ilg");

    ASSERT_TRUE(FindPreviousPackage(m_file, m_parameters));
    EXPECT_EQ(m_parameters, "New.dll,Go -f1\"C:\\N\\remove.iss\" -s");
}

TEST_F(PreviousPackageTest, NoUninstallKeyFindsNothing)
{
    EXPECT_FALSE(FindPreviousPackage(m_file, m_parameters));
}

class SavedSettingsTest : public testing::Test
{
protected:
    // Fills the settings key with every value that ReadSavedSettings reads; only Mode varies
    // between tests.
    void WriteHandOver(DWORD mode)
    {
        CMachineKeyRedirect::SetText(kSettingsKeyPath, "SelfUpdating", "V2.1");
        CMachineKeyRedirect::SetText(kSettingsKeyPath, "Source", "/pkg/Kestrel220.zip");
        CMachineKeyRedirect::SetText(kSettingsKeyPath, "Path", "C:\\P\\Kestrel\\Temp\\3\\");
        CMachineKeyRedirect::SetDword(kSettingsKeyPath, "Frequency", 4);
        CMachineKeyRedirect::SetDword(kSettingsKeyPath, "LastUpdateTime", 1700000000);
        CMachineKeyRedirect::SetDword(kSettingsKeyPath, "Mode", mode);
    }

    // What the new package's setup leaves: the key without values.
    void RecreateEmptyKey()
    {
        HKEY key = nullptr;
        // Deleting the whole tree first makes sure none of the handed-over values survive into the
        // recreated key.
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath);
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSettingsKeyPath, 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    CMachineKeyRedirect m_machine;
    CSelfUpdateApp m_app;
};

TEST_F(SavedSettingsTest, ReadsEveryValue)
{
    WriteHandOver(1);
    ASSERT_TRUE(m_app.ReadSavedSettings());
    EXPECT_EQ(m_app.m_strSelfUpdating, "V2.1");
    EXPECT_EQ(m_app.m_strSource, "/pkg/Kestrel220.zip");
    EXPECT_EQ(m_app.m_strPath, "C:\\P\\Kestrel\\Temp\\3\\");
    EXPECT_EQ(m_app.m_dwFrequency, 4u);
    EXPECT_EQ(m_app.m_dwLastUpdateTime, 1700000000u);
    EXPECT_EQ(m_app.m_dwMode, 1u);
}

TEST_F(SavedSettingsTest, MissingValuesAndMissingKey)
{
    // With no settings key the read fails, and the fields keep their initial values.
    EXPECT_FALSE(m_app.ReadSavedSettings());
    EXPECT_EQ(m_app.m_dwFrequency, 0u);
    EXPECT_TRUE(m_app.m_strPath.empty());

    CMachineKeyRedirect::SetText(kSettingsKeyPath, "Other", "x");
    // Once the key exists, even holding only an unrelated value, the read succeeds. A missing
    // Frequency becomes 3, while the other numbers become 0 and the texts empty.
    ASSERT_TRUE(m_app.ReadSavedSettings());
    EXPECT_EQ(m_app.m_dwFrequency, 3u);
    EXPECT_EQ(m_app.m_dwLastUpdateTime, 0u);
    EXPECT_EQ(m_app.m_dwMode, 0u);
    EXPECT_TRUE(m_app.m_strSelfUpdating.empty());
    EXPECT_TRUE(m_app.m_strSource.empty());
    EXPECT_TRUE(m_app.m_strPath.empty());
}

TEST_F(SavedSettingsTest, TextsWithoutTerminatorOrTooLong)
{
    // The updater writes its texts without a terminating zero.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vexa\\Vexa Kestrel", 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t version[] = L"V2.1";
    // Written with a size of four units, 8 bytes, which leaves the terminator out; the read must
    // still give V2.1.
    RegSetValueExW(key, L"SelfUpdating", 0, REG_SZ, reinterpret_cast<const BYTE*>(version),
                   4 * sizeof(wchar_t));
    RegCloseKey(key);
    // A text longer than its buffer (1024 bytes with the zero) reads as missing.
    CMachineKeyRedirect::SetText(kSettingsKeyPath, "Source", std::string(1024, 's'));

    ASSERT_TRUE(m_app.ReadSavedSettings());
    EXPECT_EQ(m_app.m_strSelfUpdating, "V2.1");
    EXPECT_EQ(m_app.m_strSource, "");

    // 1023 characters plus the zero fill exactly 1024 bytes, so the text reads back whole.
    CMachineKeyRedirect::SetText(kSettingsKeyPath, "Source", std::string(1023, 's'));
    // SelfUpdating has a smaller buffer: 100 characters do not fit and read as empty.
    CMachineKeyRedirect::SetText(kSettingsKeyPath, "SelfUpdating", std::string(100, 'V'));
    ASSERT_TRUE(m_app.ReadSavedSettings());
    EXPECT_EQ(m_app.m_strSource, std::string(1023, 's'));
    // The second read overwrites the earlier "V2.1" with empty rather than keeping it, so a failed
    // text read clears its field.
    EXPECT_EQ(m_app.m_strSelfUpdating, "");
}

TEST_F(SavedSettingsTest, RestoreWritesTheSavedValuesBack)
{
    struct Case
    {
        DWORD mode;
        bool modeWritten;
    };
    // Mode is written back only when it was 1; modes 0 and 2 leave it out.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}})
    {
        SCOPED_TRACE(c.mode);
        WriteHandOver(c.mode);
        ASSERT_TRUE(m_app.ReadSavedSettings());
        RecreateEmptyKey();
        // The new setup's own Path must be removed by the restore, not merely left alone.
        CMachineKeyRedirect::SetText(kSettingsKeyPath, "Path", "C:\\New\\Temp\\9\\");

        m_app.RestoreSettings();

        EXPECT_EQ(CMachineKeyRedirect::GetDword(kSettingsKeyPath, "LastUpdateTime"), 1700000000u);
        EXPECT_EQ(CMachineKeyRedirect::GetDword(kSettingsKeyPath, "Frequency"), 4u);
        EXPECT_EQ(CMachineKeyRedirect::GetText(kSettingsKeyPath, "SelfUpdating"), "V2.1");
        EXPECT_EQ(CMachineKeyRedirect::GetText(kSettingsKeyPath, "Source"), "/pkg/Kestrel220.zip");
        EXPECT_EQ(CMachineKeyRedirect::HasValue(kSettingsKeyPath, "Mode"), c.modeWritten);
        EXPECT_FALSE(CMachineKeyRedirect::HasValue(kSettingsKeyPath, "Path"));
    }
}

// The updater's addresses live in the same key: carried over when set,
// left out (so the updater keeps its defaults) when not.
TEST_F(SavedSettingsTest, RestoreCarriesTheUpdatersAddressesOver)
{
    for (bool set : {true, false})
    {
        SCOPED_TRACE(set);
        // Starting each round with no key keeps the first round's Server and WebSite from leaking
        // into the second.
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath);
        WriteHandOver(0);
        if (set)
        {
            CMachineKeyRedirect::SetText(kSettingsKeyPath, "Server", "http://127.0.0.1:8080");
            CMachineKeyRedirect::SetText(kSettingsKeyPath, "WebSite", "http://127.0.0.1:8081/");
        }
        ASSERT_TRUE(m_app.ReadSavedSettings());
        RecreateEmptyKey();

        m_app.RestoreSettings();

        EXPECT_EQ(CMachineKeyRedirect::HasValue(kSettingsKeyPath, "Server"), set);
        EXPECT_EQ(CMachineKeyRedirect::HasValue(kSettingsKeyPath, "WebSite"), set);
        if (set)
        {
            EXPECT_EQ(CMachineKeyRedirect::GetText(kSettingsKeyPath, "Server"), "http://127.0.0.1:8080");
            EXPECT_EQ(CMachineKeyRedirect::GetText(kSettingsKeyPath, "WebSite"), "http://127.0.0.1:8081/");
        }
    }
}

TEST_F(SavedSettingsTest, RestoreNeedsTheKeyToExistAgain)
{
    WriteHandOver(1);
    ASSERT_TRUE(m_app.ReadSavedSettings());
    // With the key gone, as if setup had not recreated it, the restore writes nothing and does not
    // create the key.
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, kSettingsKeyPath);

    m_app.RestoreSettings();
    EXPECT_FALSE(CMachineKeyRedirect::HasKey(kSettingsKeyPath));
}

TEST(UpdaterRestartTest, StartsTheUpdaterBesideTheRunValuesProgram)
{
    CMachineKeyRedirect machine;
    CTempFolder records;
    CRecordFolder recordFolder(Narrow(records.Path()));
    const char* run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

    // With no Run value there is nothing to start the updater beside, so the restart reports
    // false.
    EXPECT_FALSE(RestartUpdater());

    // The Run value points at the KTA.exe double in the doubles folder, so the updater is looked
    // for beside it.
    CMachineKeyRedirect::SetText(run, "Vexa Kestrel", DoublePath("KTA.exe"));
    ASSERT_TRUE(RestartUpdater());
    // The record may appear only after RestartUpdater returns. The test therefore polls for up to
    // 5 seconds (50 waits of 100 ms) before it expects exactly one start.
    for (int i = 0; i < 50 && recordFolder.Lines("updater").empty(); ++i)
        Sleep(100);
    EXPECT_EQ(recordFolder.Lines("updater").size(), 1u);
}

// The product's Uninstall entry and Run value come from its own setup, in
// the programs' own registry view: the same entries in the other view (the
// 32-bit one for this 64-bit test) are someone else's and are not used.
// Works on the real machine keys, since the views are the machine's.
TEST(OwnRegistryViewTest, EntriesOfTheOtherViewAreNotTheProducts)
{
    const std::string entry = UninstallEntry("KestrelTest_OtherView");
    const char* run = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    // Writes a REG_SZ, with its terminator counted, into the key in the given view, creating the
    // key when needed.
    auto write = [](const std::string& key, const char* name, const char* text, REGSAM view) {
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE | view, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(strlen(text) + 1));
        RegCloseKey(h);
    };
    // Removes the test's whole Uninstall entry but only the product's value from Run, since Run
    // also holds other programs' values.
    auto remove = [&](REGSAM view) {
        RegDeleteKeyExA(HKEY_LOCAL_MACHINE, entry.c_str(), view, 0);
        HKEY h = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, run, 0, KEY_SET_VALUE | view, &h) == ERROR_SUCCESS)
        {
            RegDeleteValueA(h, "Vexa Kestrel");
            RegCloseKey(h);
        }
    };
    // Runs the 32-bit view first, where nothing may be found, then the 64-bit view. Each round
    // removes its own values, since these are the real machine keys.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
    {
        write(entry, "DisplayName", "Vexa Kestrel", view);
        write(entry, "UninstallString", "RunDll32 X.dll,Go ", view);
        write(entry, "LogFile", "C:\\I\\Setup.ilg", view);
        write(run, "Vexa Kestrel", "C:\\Kestrel\\KTA.exe", view);

        std::string file, parameters, runValue;
        // KEY_WOW64_64KEY is this 64-bit test's own view, so only that round must find both the
        // entry and the Run value.
        const bool own = view == KEY_WOW64_64KEY;
        EXPECT_EQ(FindPreviousPackage(file, parameters), own);
        EXPECT_EQ(ReadInstallationRunValue(runValue), own);
        remove(view);
    }
}

}  // namespace
