/*
 * Checks the pure helpers the install runner builds on: splitting an index command at its %%
 * separator, expanding a fixed set of variables into a bounded buffer, and resolving a program
 * against the item folder. It also covers locating the flash utility and the package folder,
 * formatting BIOS parameters, reboot text and hotfix keys, and judging registry verdicts and
 * installer exit codes. Each helper is driven by tables of inputs and expected outputs, so a new
 * rule becomes a new row.
 */
#include "InstallRules.h"

#include <gtest/gtest.h>

TEST(InstallRulesTest, SplitsAtTheFirstSeparatorOnly)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* program;
        const wchar_t* parameters;
    };
    // Only the first "%%" splits, so "a.exe%%b%%c" keeps "b%%c" as its parameters; a single "%" is
    // ordinary text, and either side of the separator may be empty.
    const Case cases[] = {
        {L"C:\\K\\Temp\\3\\setup.exe%%/s /v", L"C:\\K\\Temp\\3\\setup.exe", L"/s /v"},
        // Blanks do not split: the whole text is the program.
        {L"C:\\Program Files\\K\\setup.exe /s", L"C:\\Program Files\\K\\setup.exe /s", L""},
        {L"a.exe%%b%%c", L"a.exe", L"b%%c"},
        {L"a.exe%%", L"a.exe", L""},
        {L"%%-s", L"", L"-s"},
        {L"a.exe%b", L"a.exe%b", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        CommandParts parts = SplitCommandLine(c.text);
        EXPECT_EQ(parts.strProgram, c.program) << c.text;
        EXPECT_EQ(parts.strParameters, c.parameters) << c.text;
    }
}

TEST(InstallRulesTest, ExpandsOnlyTheGivenVariablesAndKeepsTheSeparator)
{
    // Names that are not given, the user's own among them, stay as written.
    const CommandVariables variables = {{L"CURDIR", L"C:\\Kest\\Temp\\7"},
                                        {L"windir", L"C:\\Windows"},
                                        {L"KESTREL_LONG", std::wstring(1100, L'x')}};
    struct Case
    {
        const wchar_t* command;
        bool expanded;
        const wchar_t* text;
    };
    // Expansion keeps each "%%" intact so SplitCommandLine can still split afterwards: in
    // "%CURDIR%\\a.exe%%%CURDIR%\\b.inf" the two percent signs after a.exe are read as the
    // separator before the variable, and a trailing "%%%" stays as written.
    const Case cases[] = {
        {L"%CURDIR%\\setup.exe%%/s /v", true, L"C:\\Kest\\Temp\\7\\setup.exe%%/s /v"},
        {L"%CURDIR%\\a.exe%%%CURDIR%\\b.inf", true, L"C:\\Kest\\Temp\\7\\a.exe%%C:\\Kest\\Temp\\7\\b.inf"},
        {L"%curdir%\\a.exe", true, L"C:\\Kest\\Temp\\7\\a.exe"},
        {L"%WINDIR%\\system32\\a.exe", true, L"C:\\Windows\\system32\\a.exe"},
        {L"%KESTREL_USER_NAME%\\a.exe", true, L"%KESTREL_USER_NAME%\\a.exe"},
        {L"%TEMP%\\a.exe%%%", true, L"%TEMP%\\a.exe%%%"},
        {L"a.exe%b", true, L"a.exe%b"},
        // A command that does not fit the 1024 units is not started cut.
        {L"%KESTREL_LONG%", false, L""},
    };
    for (const Case& c : cases)
    {
        // Sized to kExpandedCommandUnits because ExpandCommandLine writes into a buffer of that
        // size; on overflow it returns false and leaves an empty string rather than a cut command.
        wchar_t buf[kExpandedCommandUnits];
        EXPECT_EQ(ExpandCommandLine(c.command, variables, buf), c.expanded) << c.command;
        EXPECT_STREQ(buf, c.text) << c.command;
    }
}

TEST(InstallRulesTest, RelativeProgramsResolveOnlyInTheItemFolder)
{
    const std::wstring folder = L"C:\\K\\Temp\\7";
    struct Case
    {
        const wchar_t* program;
        const wchar_t* resolved;
    };
    // Relative names are joined to the folder, while paths with a drive and a root, and UNC paths,
    // pass through unchanged.
    const Case cases[] = {
        {L"setup.exe", L"C:\\K\\Temp\\7\\setup.exe"},
        {L"Disk1\\setup.exe", L"C:\\K\\Temp\\7\\Disk1\\setup.exe"},
        {L"C:\\Windows\\system32\\msiexec.exe", L"C:\\Windows\\system32\\msiexec.exe"},
        {L"\\\\server\\share\\setup.exe", L"\\\\server\\share\\setup.exe"},
        // Out of the item folder, or somewhere the working folder decides.
        {L"..\\8\\setup.exe", L""},
        {L"Disk1\\..\\..\\setup.exe", L""},
        {L"Disk1/../../setup.exe", L""},
        {L"\\setup.exe", L""},
        {L"D:setup.exe", L""},
        {L"", L""},
    };
    // An empty result means the program is refused: a ".." that climbs out of the folder with
    // either slash, a root-relative path, a drive-relative path such as D:setup.exe whose meaning
    // depends on that drive's current folder, or empty text.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveCommandProgram(c.program, folder), c.resolved) << c.program;
}

TEST(InstallRulesTest, FlashUtilityOnlyByAnAbsolutePath)
{
    // Only an absolute path is accepted, with surrounding double quotes stripped; a bare name, an
    // empty string or null all give an empty result.
    EXPECT_EQ(FlashUtilityPathOf(L"C:\\Program Files\\Vexa\\Romtool\\Romtool.exe"),
              L"C:\\Program Files\\Vexa\\Romtool\\Romtool.exe");
    EXPECT_EQ(FlashUtilityPathOf(L"\"C:\\Program Files\\Romtool.exe\""), L"C:\\Program Files\\Romtool.exe");
    EXPECT_EQ(FlashUtilityPathOf(L"Romtool.exe"), L"");
    EXPECT_EQ(FlashUtilityPathOf(L""), L"");
    EXPECT_EQ(FlashUtilityPathOf(nullptr), L"");
}

TEST(InstallRulesTest, ItemFolderIsThePackagesFolder)
{
    // The folder is the text before the last backslash, so a name without any backslash gives an
    // empty folder.
    EXPECT_EQ(PackageFolder(L"C:\\Program Files\\Vexa\\Kestrel\\Temp\\12_2\\lan 2.zip"),
              L"C:\\Program Files\\Vexa\\Kestrel\\Temp\\12_2");
    EXPECT_EQ(PackageFolder(L"lan.zip"), L"");
    EXPECT_EQ(PackageFolder(L""), L"");
}

TEST(InstallRulesTest, BiosParametersAndRebootText)
{
    // The image path is quoted and -NoRebootMsg is appended; the reboot text joins its two parts
    // with a newline, or is the first part alone when the second is null.
    EXPECT_EQ(FormatBiosParameters(L"C:\\KESTRE~1\\Temp\\1\\BIOSIM~1.ROM"),
              L"\"C:\\KESTRE~1\\Temp\\1\\BIOSIM~1.ROM\" -NoRebootMsg");
    EXPECT_EQ(ComposeRebootText(L"Reboot now.", L"Load defaults!"), L"Reboot now.\nLoad defaults!");
    EXPECT_EQ(ComposeRebootText(L"Reboot now.", nullptr), L"Reboot now.");
}

TEST(InstallRulesTest, OnlyADwordOf530IsAFlashSuccess)
{
    struct Case
    {
        LSTATUS status;
        DWORD type;
        DWORD size;
        DWORD value;
        bool succeeded;
    };
    // A success needs all four at once: ERROR_SUCCESS, type REG_DWORD, a size of 4 bytes and the
    // value 530; ERROR_MORE_DATA, or a REG_SZ or REG_BINARY holding the same number, fails.
    const Case cases[] = {
        {ERROR_SUCCESS, REG_DWORD, 4, 530, true},
        {ERROR_SUCCESS, REG_DWORD, 4, 0, false},
        {ERROR_SUCCESS, REG_DWORD, 4, 531, false},
        {ERROR_FILE_NOT_FOUND, REG_NONE, 4, 0, false},
        {ERROR_MORE_DATA, REG_SZ, 4, 530, false},
        {ERROR_SUCCESS, REG_SZ, 4, 530, false},
        {ERROR_SUCCESS, REG_BINARY, 4, 530, false},
        {ERROR_SUCCESS, REG_DWORD, 2, 530, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBiosFlashSucceeded(c.status, c.type, c.size, c.value), c.succeeded)
            << c.status << " " << c.type << " " << c.size << " " << c.value;
}

TEST(InstallRulesTest, HotfixKeyIsBoundedTo255Characters)
{
    EXPECT_EQ(FormatHotfixKey(L"KB958644"), L"SOFTWARE\\Vexa\\Hotfix\\KB958644");
    // The prefix is 21 characters long, so 300 name characters are cut to 234 and the key is 255
    // long; comparing 22 characters checks the prefix plus the first kept name character.
    std::wstring key = FormatHotfixKey(std::wstring(300, L'n').c_str());
    EXPECT_EQ(key.size(), 255u);
    EXPECT_EQ(key.compare(0, 22, L"SOFTWARE\\Vexa\\Hotfix\\n"), 0);
}

TEST(InstallRulesTest, InstallerExitCodes)
{
    // Only 0, 3010 and 1641 count as success, the last two asking for a restart; every other code,
    // 3011 and 0xC0000005 included, is a failure.
    EXPECT_EQ(JudgeInstallerExit(0), InstallerExit::Succeeded);
    EXPECT_EQ(JudgeInstallerExit(3010), InstallerExit::SucceededRestart);
    EXPECT_EQ(JudgeInstallerExit(1641), InstallerExit::SucceededRestart);
    for (DWORD failed : {1u, 2u, 1603u, 3011u, 0xC0000005u})
        EXPECT_EQ(JudgeInstallerExit(failed), InstallerExit::Failed) << failed;
}

