/*
 * Tests the registry and device listings of CInstalledInventory: applications from the Uninstall
 * keys in both registry views, hotfix marks, devices, and the reading and formatting of driver
 * keys. CTestKey builds each test's registry keys in a chosen view and removes them afterwards.
 * Lookups go through GetAPVersion, SetAPVersion and GetInstalledHotfix after the matching
 * Enumerate call has filled the lists.
 */
#include "InstalledInventory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TraceCapture.h"
#include "UniqueHandle.h"

namespace {

const wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t kPrivateVersion[] = L"kta7501e157-4b4a-4850-b6ea-3bea55826ba9";
const wchar_t kPlayer[] = L"Kestrel Test Player";

// A key below HKEY_LOCAL_MACHINE made for one test and deleted with its
// subkeys afterwards; in the test's own registry view, or in the one that
// view names (KEY_WOW64_32KEY, KEY_WOW64_64KEY).
class CTestKey
{
public:
    // Any key left from an earlier run is deleted first; the view flag is combined into the access
    // mask, so creation targets that view.
    explicit CTestKey(std::wstring path, REGSAM view = 0) : m_path(std::move(path)), m_view(view)
    {
        Delete();
        EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS | m_view, nullptr, m_key.Put(), nullptr),
                  ERROR_SUCCESS)
            << Narrow(m_path);
    }
    // The handle is closed before the key is deleted.
    ~CTestKey()
    {
        m_key.Reset();
        Delete();
    }

    CTestKey& Set(const wchar_t* name, const std::wstring& text)
    {
        // The size includes the terminating null: "1.0" is 4 characters, so 8 bytes are stored.
        return SetRaw(name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    }
    CTestKey& SetDword(const wchar_t* name, DWORD value)
    {
        return SetRaw(name, REG_DWORD, &value, sizeof(value));
    }
    CTestKey& SetRaw(const wchar_t* name, DWORD type, const void* data, size_t bytes)
    {
        RegSetValueExW(m_key.Get(), name, 0, type, static_cast<const BYTE*>(data),
                       static_cast<DWORD>(bytes));
        return *this;
    }

    // A string value's text, or "missing".
    std::wstring Text(const wchar_t* name) const
    {
        wchar_t text[256] = {};
        // The size given is one character short of the zeroed buffer, so the returned text stays
        // terminated.
        DWORD bytes = sizeof(text) - sizeof(wchar_t);
        if (RegQueryValueExW(m_key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                             &bytes) != ERROR_SUCCESS)
            return L"missing";
        return text;
    }

private:
    // Opens the key in the same view. RegDeleteTreeW with a null subkey deletes its subkeys and
    // values, and then RegDeleteKeyExW removes the key itself from that view. A key that does not
    // exist is left alone.
    void Delete()
    {
        CRegKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), 0, KEY_ALL_ACCESS | m_view,
                          key.Put()) != ERROR_SUCCESS)
            return;
        RegDeleteTreeW(key.Get(), nullptr);
        key.Reset();
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, m_path.c_str(), m_view, 0);
    }

    std::wstring m_path;
    REGSAM m_view;
    CRegKey m_key;
};

// Returns names.size() when the name is absent, so a check with ASSERT_LT against the size also
// proves that it is present.
size_t IndexOf(const std::vector<std::wstring>& names, const wchar_t* name)
{
    return std::find(names.begin(), names.end(), std::wstring(name)) - names.begin();
}

std::wstring UninstallEntry(const wchar_t* name)
{
    return std::wstring(kUninstallKey) + L"\\" + name;
}

// The match is exact and case-sensitive, so spellings that differ only in case are counted apart.
size_t CountOf(const std::vector<std::wstring>& names, const wchar_t* name)
{
    return std::count(names.begin(), names.end(), std::wstring(name));
}

// Returns a pointer into the list, valid only while the list is unchanged.
const InstalledItem* FindInstalled(const InstalledItemArray& list, const wchar_t* name)
{
    for (const InstalledItem& installed : list)
    {
        if (std::wstring(installed.szName) == name)
            return &installed;
    }
    return nullptr;
}

// The buffer is pre-filled with "unchanged" to show whether GetAPVersion wrote anything; its size
// is passed in bytes, 100 characters being 200 bytes.
std::wstring Version(CInstalledInventory& inventory, const wchar_t* name, BOOL* found = nullptr)
{
    wchar_t version[100] = L"unchanged";
    BOOL result = inventory.GetAPVersion(name, version, sizeof(version));
    if (found)
        *found = result;
    return version;
}

// Two entries whose names differ only in case are listed separately under their own spellings.
// Lookups ignore case, and SetAPVersion writes the private value into both entries without
// touching DisplayVersion.
TEST(ApplicationInventory, ListsEveryEntryOfADisplayNameAndWritesVersionsIntoAll)
{
    CTestKey a(UninstallEntry(L"KestrelTest_A"));
    CTestKey b(UninstallEntry(L"KestrelTest_B"));
    a.Set(L"DisplayName", kPlayer).Set(L"DisplayVersion", L"1.0");
    b.Set(L"DisplayName", L"KESTREL TEST PLAYER");
    CInstalledInventory inventory;
    CTraceCapture trace;

    EXPECT_EQ(inventory.EnumerateInstalledAP(), 1);
    EXPECT_EQ(CountOf(inventory.m_aInstalledAP, kPlayer), 1u);
    EXPECT_EQ(CountOf(inventory.m_aInstalledAP, L"KESTREL TEST PLAYER"), 1u);
    EXPECT_TRUE(inventory.m_bAPInventoryFound);
    EXPECT_NE(std::find(trace.Lines().begin(), trace.Lines().end(),
                        L"EnumerateInstalledAP - Add Kestrel Test Player"),
              trace.Lines().end());
    wchar_t sizeLine[100];
    swprintf(sizeLine, 100, L"EnumerateInstalledAP - m_aInstalledAP.GetSize() %d",
             static_cast<int>(inventory.m_aInstalledAP.size()));
    // The last trace line gives the size of the list.
    EXPECT_EQ(trace.Lines().back(), sizeLine);

    // Only "DisplayVersion" so far.
    EXPECT_EQ(Version(inventory, L"kestrel test player"), L"1.0");

    EXPECT_TRUE(inventory.SetAPVersion(L"Kestrel test Player", L"2.0"));
    EXPECT_EQ(a.Text(kPrivateVersion), L"2.0");
    EXPECT_EQ(b.Text(kPrivateVersion), L"2.0");
    EXPECT_EQ(a.Text(L"DisplayVersion"), L"1.0");
    EXPECT_EQ(Version(inventory, kPlayer), L"2.0");

    // An unknown name is refused.
    EXPECT_FALSE(inventory.SetAPVersion(L"Kestrel Test Nobody", L"2.0"));
}

// On 64-bit Windows, 64-bit setups write the 64-bit view of the Uninstall
// key and 32-bit setups the 32-bit one: applications of both are listed,
// 64-bit first, and each private version lands in its own entry. A display
// name in both views belongs to the 64-bit one; the 32-bit entry keeps its
// values.
TEST(ApplicationInventory, BothRegistryViewsSixtyFourBitFirst)
{
    CTestKey wide(UninstallEntry(L"KestrelTest_Wide"), KEY_WOW64_64KEY);
    CTestKey narrow(UninstallEntry(L"KestrelTest_Narrow"), KEY_WOW64_32KEY);
    CTestKey twice64(UninstallEntry(L"KestrelTest_Twice"), KEY_WOW64_64KEY);
    CTestKey twice32(UninstallEntry(L"KestrelTest_Twice"), KEY_WOW64_32KEY);
    wide.Set(L"DisplayName", L"Kestrel Test Wide").Set(L"DisplayVersion", L"1.0");
    narrow.Set(L"DisplayName", L"Kestrel Test Narrow").Set(L"DisplayVersion", L"2.0");
    twice64.Set(L"DisplayName", L"Kestrel Test Twice").Set(L"DisplayVersion", L"3.0");
    twice32.Set(L"DisplayName", L"KESTREL TEST TWICE").Set(kPrivateVersion, L"0.5");
    CInstalledInventory inventory;

    inventory.EnumerateInstalledAP();

    const std::vector<std::wstring>& names = inventory.m_aInstalledAP;
    ASSERT_LT(IndexOf(names, L"Kestrel Test Narrow"), names.size());
    EXPECT_LT(IndexOf(names, L"Kestrel Test Wide"), IndexOf(names, L"Kestrel Test Narrow"));
    EXPECT_LT(IndexOf(names, L"Kestrel Test Twice"), IndexOf(names, L"KESTREL TEST TWICE"));
    EXPECT_EQ(Version(inventory, L"Kestrel Test Wide"), L"1.0");
    EXPECT_EQ(Version(inventory, L"Kestrel Test Narrow"), L"2.0");
    // The 32-bit entry's private value does not overrule the 64-bit entry.
    EXPECT_EQ(Version(inventory, L"kestrel test twice"), L"3.0");

    EXPECT_TRUE(inventory.SetAPVersion(L"Kestrel Test Wide", L"1.1"));
    EXPECT_TRUE(inventory.SetAPVersion(L"Kestrel Test Narrow", L"2.1"));
    EXPECT_TRUE(inventory.SetAPVersion(L"Kestrel Test Twice", L"3.1"));
    EXPECT_EQ(wide.Text(kPrivateVersion), L"1.1");
    EXPECT_EQ(narrow.Text(kPrivateVersion), L"2.1");
    EXPECT_EQ(twice64.Text(kPrivateVersion), L"3.1");
    EXPECT_EQ(twice32.Text(kPrivateVersion), L"0.5");
    EXPECT_EQ(Version(inventory, L"Kestrel Test Narrow"), L"2.1");
    EXPECT_EQ(Version(inventory, L"Kestrel Test Twice"), L"3.1");

    // Once the 64-bit entry is gone, the 32-bit one is the application's.
    twice64.Set(L"DisplayName", L"Kestrel Test Renamed");
    // Renaming the 64-bit entry changes the answer without a new enumeration, so GetAPVersion
    // reads the registry at call time.
    EXPECT_EQ(Version(inventory, L"Kestrel Test Twice"), L"0.5");
}

// An empty name and a DWORD name are skipped, and so is a name of 100 characters. "Kestrel Test "
// is 13 characters, so the 99-character name is 13+86 and is listed, while 13+87 gives 100 and is
// not.
TEST(ApplicationInventory, DisplayNamesThatAreNotUsableStrings)
{
    CTestKey empty(UninstallEntry(L"KestrelTest_Empty"));
    CTestKey number(UninstallEntry(L"KestrelTest_Number"));
    CTestKey longest(UninstallEntry(L"KestrelTest_Longest"));
    CTestKey tooLong(UninstallEntry(L"KestrelTest_TooLong"));
    empty.Set(L"DisplayName", L"");
    number.SetDword(L"DisplayName", 7);
    const std::wstring name99 = L"Kestrel Test " + std::wstring(86, L'9');
    const std::wstring name100 = L"Kestrel Test " + std::wstring(87, L'0');
    longest.Set(L"DisplayName", name99);
    tooLong.Set(L"DisplayName", name100);
    CInstalledInventory inventory;

    inventory.EnumerateInstalledAP();

    EXPECT_EQ(CountOf(inventory.m_aInstalledAP, name99.c_str()), 1u);
    for (const std::wstring& name : inventory.m_aInstalledAP)
    {
        EXPECT_FALSE(name.empty());
        // This also rules out a truncated copy of the over-long name.
        EXPECT_EQ(name.find(L"Kestrel Test 000"), std::wstring::npos);
    }
}

TEST(ApplicationInventory, VersionSources)
{
    CTestKey privateWins(UninstallEntry(L"KestrelTest_Private"));
    privateWins.Set(L"DisplayName", L"Kestrel Test Private")
        .Set(L"DisplayVersion", L"1.0")
        .Set(kPrivateVersion, L"3.0");
    CTestKey notAString(UninstallEntry(L"KestrelTest_Dword"));
    notAString.Set(L"DisplayName", L"Kestrel Test Dword")
        .Set(L"DisplayVersion", L"1.5")
        .SetDword(kPrivateVersion, 3);
    CTestKey ovo(UninstallEntry(L"KestrelTest_Ovo"));
    ovo.Set(L"DisplayName", L"Vexa Ovo Manager 2");
    CTestKey ovoLower(UninstallEntry(L"KestrelTest_OvoLower"));
    ovoLower.Set(L"DisplayName", L"vexa ovo manager");
    CTestKey tidy(UninstallEntry(L"KestrelTest_Tidy"));
    tidy.Set(L"DisplayName", L"Tidy Mode").Set(L"DisplayVersion", L"4.0");
    CInstalledInventory inventory;

    struct Case
    {
        const wchar_t* name;
        BOOL found;
        const wchar_t* version;
    };
    // A private value beats DisplayVersion, and a private DWORD is ignored in favour of
    // DisplayVersion. Some names are recognised only in their exact spelling and answer found with
    // an empty version, one of them without any entry. An entry without a version, or an unknown
    // name, leaves the buffer untouched.
    const Case cases[] = {
        {L"Kestrel Test Private", TRUE, L"3.0"},
        {L"Kestrel Test Dword", TRUE, L"1.5"},
        {L"Vexa Ovo Manager 2", TRUE, L""},
        {L"vexa ovo manager", FALSE, L"unchanged"},  // the tool names' case counts
        {L"Ovo Screen Setting Lite", TRUE, L""},      // no entry needed at all
        {L"Tidy Mode", TRUE, L"4.0"},
        {L"Kestrel Test Nobody", FALSE, L"unchanged"},
    };
    for (const Case& c : cases)
    {
        BOOL found = FALSE;
        EXPECT_EQ(Version(inventory, c.name, &found), c.version) << Narrow(c.name);
        EXPECT_EQ(found, c.found) << Narrow(c.name);
    }
}

// The hotfix marks are the product's own and stay in its own view: a mark
// in the other view is not listed.
TEST(HotfixInventory, MarksOfTheOtherViewDoNotCount)
{
    // No view flag means the test's own view; the other key is forced into the 32-bit view.
    CTestKey own(L"SOFTWARE\\Vexa\\Hotfix\\KestrelTestKB8");
    CTestKey other(L"SOFTWARE\\Vexa\\Hotfix\\KestrelTestKB9", KEY_WOW64_32KEY);
    own.Set(L"Version", L"8.0");
    other.Set(L"Version", L"9.0");
    CInstalledInventory inventory;

    inventory.EnumerateInstalledHotfix();

    EXPECT_NE(FindInstalled(inventory.m_aInstalledHotfix, L"KestrelTestKB8"), nullptr);
    EXPECT_EQ(FindInstalled(inventory.m_aInstalledHotfix, L"KestrelTestKB9"), nullptr);
}

TEST(HotfixInventory, ListsMarksWithAVersionString)
{
    const std::wstring hotfixKey = L"SOFTWARE\\Vexa\\Hotfix\\";
    CTestKey good(hotfixKey + L"KestrelTestKB1");
    CTestKey empty(hotfixKey + L"KestrelTestKB2");
    CTestKey number(hotfixKey + L"KestrelTestKB3");
    CTestKey none(hotfixKey + L"KestrelTestKB4");
    good.Set(L"Version", L"1.2");
    empty.Set(L"Version", L"");
    number.SetDword(L"Version", 5);
    CInstalledInventory inventory;
    // The pre-filled element must vanish, because the list is rebuilt.
    inventory.m_aInstalledHotfix.resize(1);  // rebuilt, not appended to
    CTraceCapture trace;

    // Only KB1 counts: an empty string, a DWORD or a missing Version value excludes the mark.
    EXPECT_EQ(inventory.EnumerateInstalledHotfix(), 1);

    const InstalledItem* kb1 = FindInstalled(inventory.m_aInstalledHotfix, L"KestrelTestKB1");
    ASSERT_NE(kb1, nullptr);
    EXPECT_STREQ(kb1->szVersion, L"1.2");
    for (const InstalledItem& hotfix : inventory.m_aInstalledHotfix)
    {
        EXPECT_NE(hotfix.szName[0], L'\0');
        EXPECT_EQ(std::wstring(hotfix.szName).find(L"KestrelTestKB", 0) == 0,
                  std::wstring(hotfix.szName) == L"KestrelTestKB1");
    }
    // The trace line gives the mark's version, not its name.
    EXPECT_NE(std::find(trace.Lines().begin(), trace.Lines().end(),
                        L"EnumerateInstalledHotfix - Add 1.2"),
              trace.Lines().end());

    UpdateItem item;
    item.bType = kItemTypeHotfix;
    wcscpy(item.szName, L"kestreltestkb1");
    // The name matches in any case, and the pointer is the very element in m_aInstalledHotfix; an
    // item of any other type finds nothing.
    EXPECT_EQ(inventory.GetInstalledHotfix(item), kb1);
    item.bType = kItemTypeAP;
    EXPECT_EQ(inventory.GetInstalledHotfix(item), nullptr);
}

TEST(DeviceInventory, SetupApiListsWineDevicesWithHardwareIds)
{
    CInstalledInventory inventory;
    // Every listed device must carry a hardware ID, and clearing empties the list.
    EXPECT_EQ(inventory.EnumerateInstalledDevice(), 1);
    ASSERT_FALSE(inventory.m_aInstalledDevice.empty());
    for (const HardwareIdEntry& device : inventory.m_aInstalledDevice)
        EXPECT_NE(device.szHardwareId[0], L'\0');

    inventory.ClearInstalledDeviceArray();
    EXPECT_TRUE(inventory.m_aInstalledDevice.empty());
}

TEST(DeviceInventory, DriverKeyGivesVersionAndDate)
{
    const std::wstring classKey =
        L"SYSTEM\\CurrentControlSet\\Control\\Class\\{6b3a0b6e-0000-4e55-9d3c-6b657374726c}";
    // Keys are created under the Class key and passed to ReadDriverKey as paths relative to it.
    CTestKey dated(classKey + L"\\0000");
    CTestKey undated(classKey + L"\\0001");
    CTestKey shortDate(classKey + L"\\0002");
    const ULONGLONG march1st2009 = 128803392000000000ULL;  // 2009-03-01 00:00 UTC
    dated.Set(L"DriverVersion", L"6.1.7600.16385")
        .SetRaw(L"DriverDateData", REG_BINARY, &march1st2009, sizeof(march1st2009));
    undated.Set(L"DriverVersion", L"1.0");
    const DWORD fourBytes = 1;
    shortDate.SetRaw(L"DriverDateData", REG_BINARY, &fourBytes, sizeof(fourBytes));

    struct Case
    {
        const wchar_t* key;
        const wchar_t* version;
        const wchar_t* date;
    };
    // Date data shorter than eight bytes gives no date. A missing value gives an empty field, and
    // a key that does not exist leaves both fields empty.
    const Case cases[] = {
        {L"{6b3a0b6e-0000-4e55-9d3c-6b657374726c}\\0000", L"6.1.7600.16385", L"03/01/2009"},
        {L"{6b3a0b6e-0000-4e55-9d3c-6b657374726c}\\0001", L"1.0", L""},
        {L"{6b3a0b6e-0000-4e55-9d3c-6b657374726c}\\0002", L"", L""},
        {L"{6b3a0b6e-0000-4e55-9d3c-6b657374726c}\\0009", L"", L""},
    };
    for (const Case& c : cases)
    {
        HardwareIdEntry entry;
        ReadDriverKey(c.key, entry);
        EXPECT_STREQ(entry.szVersion, c.version) << Narrow(c.key);
        EXPECT_STREQ(entry.szDate, c.date) << Narrow(c.key);
    }
}

// The date is formatted month/day/year. The late hour also shows that formatting does not push the
// date into the next day.
TEST(DeviceInventory, DriverDateIsMonthDayYear)
{
    SYSTEMTIME date = {};
    date.wYear = 2008;
    date.wMonth = 12;
    date.wDay = 31;
    date.wHour = 23;
    FILETIME fileTime;
    ASSERT_TRUE(SystemTimeToFileTime(&date, &fileTime));
    wchar_t text[30] = {};
    FormatDriverDate(fileTime, text, 30);
    EXPECT_STREQ(text, L"12/31/2008");
}

}  // namespace
