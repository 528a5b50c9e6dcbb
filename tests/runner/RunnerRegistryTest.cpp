#include <gtest/gtest.h>

#include "HotfixMark.h"
#include "RunnerTestSupport.h"
#include "TestFiles.h"
#include "ServerSettings.h"
#include "WebSite.h"

namespace
{
const wchar_t kSharedKey[] = L"SOFTWARE\\Vexa\\Vexa Kestrel";

TEST(HotfixMarkTest, CreatesOrOverwritesTheVersionWithoutTerminator)
{
    const wchar_t* keyName = L"SOFTWARE\\Vexa\\Hotfix\\KestrelRunnerMark";
    DeleteMachineKey(keyName);
    for (const wchar_t* version : {L"1.0", L"10.2.7"})
    {
        EXPECT_EQ(MarkHotfixInstalled(L"KestrelRunnerMark", version), ERROR_SUCCESS);
        DWORD type = 0;
        std::string bytes;
        ASSERT_TRUE(ReadMachineValue(keyName, L"Version", type, bytes));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(TextOf(bytes), version);
    }
    DeleteMachineKey(keyName);
}

TEST(WebSiteTest, SharedKeyValueOverridesTheDefault)
{
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSharedKey, L"WebSite");
    EXPECT_EQ(GetMakerWebSite(), kDefaultWebSite);

    WriteMachineString(kSharedKey, L"WebSite", L"http://127.0.0.1:8765/vexa/");
    EXPECT_EQ(GetMakerWebSite(), L"http://127.0.0.1:8765/vexa/");

    // Empty or of another type: the default.
    WriteMachineString(kSharedKey, L"WebSite", L"");
    EXPECT_EQ(GetMakerWebSite(), kDefaultWebSite);
    DWORD number = 1;
    WriteMachineValue(kSharedKey, L"WebSite", REG_DWORD, &number, sizeof(number));
    EXPECT_EQ(GetMakerWebSite(), kDefaultWebSite);

    // Stored without terminator and filling the whole buffer: still ends.
    // (The text written is followed by a non-zero unit, or the registry
    // would count a terminator in.)
    std::wstring longest(1024, L'a');
    std::wstring source = longest + L'b';
    WriteMachineValue(kSharedKey, L"WebSite", REG_SZ, source.c_str(),
                      static_cast<DWORD>(longest.size() * sizeof(wchar_t)));
    EXPECT_EQ(GetMakerWebSite(), longest);
    // Too long for the buffer: the default.
    WriteMachineString(kSharedKey, L"WebSite", source.c_str());
    EXPECT_EQ(GetMakerWebSite(), kDefaultWebSite);
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSharedKey, L"WebSite");
}

TEST(WebSiteTest, OnlyWebAddressesAreOpened)
{
    struct Case
    {
        const wchar_t* configured;
        const wchar_t* opened;
    };
    const Case cases[] = {
        {L"http://127.0.0.1:8765/vexa/", L"http://127.0.0.1:8765/vexa/"},
        {L"HTTPS://www.vexa.example/support?id=1", L"HTTPS://www.vexa.example/support?id=1"},
        // What a standard user could write to have something else run.
        {L"C:\\x.exe", kDefaultWebSite},
        {L"\\\\server\\share\\x.exe", kDefaultWebSite},
        {L"file:///C:/x.exe", kDefaultWebSite},
        {L"cmd.exe", kDefaultWebSite},
        {L"http:x.exe", kDefaultWebSite},
        {L"http://", kDefaultWebSite},
        {L"http://a\" \"C:\\x.exe", kDefaultWebSite},
        {L"http://a\tb", kDefaultWebSite},
        {L"", kDefaultWebSite},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseWebSiteAddress(c.configured), c.opened) << Narrow(c.configured);
}

std::vector<std::wstring> g_opened;

void RecordOpen(HWND, const wchar_t* address)
{
    g_opened.push_back(address);
}

// The button hands the shell only a web address: a program named in WebSite
// is never what it opens. (A stand-in takes the address, so that nothing
// leaves the machine.)
TEST(WebSiteTest, AProgramInWebSiteStartsNothing)
{
    const std::wstring program = GetDoublesFolder() + L"\\runner_installer.exe";
    for (const std::wstring& configured :
         {std::wstring(L"C:\\x.exe"), program, std::wstring(L"http://127.0.0.1:8765/vexa/")})
    {
        WriteMachineString(kSharedKey, L"WebSite", configured.c_str());
        OpenWebSite(nullptr, RecordOpen);
    }
    EXPECT_EQ(g_opened, (std::vector<std::wstring>{kDefaultWebSite, kDefaultWebSite,
                                                   L"http://127.0.0.1:8765/vexa/"}));
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kSharedKey, L"WebSite");
}
}  // namespace
