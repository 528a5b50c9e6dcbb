/*
 * Tests the one-time import of an installation history by
 * CInstalledInventory::EnumerateInstalledItem and ReadHistoryFile. The fixture makes an Uninstall
 * entry for the history's first application, and it removes the prefixed import files from every
 * drivers folder before and after each test. It also hands the inventory a download callable that
 * records its calls and can write a body. Each test places a cab, a reference file (.mrk) or
 * neither, runs the enumeration, and then checks the listed entries, the private version written
 * back to the registry, the per-model .kta marker that blocks a second import, and the trace
 * lines.
 */
#include "InstalledInventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "TraceCapture.h"
#include "UniqueHandle.h"

namespace {

// The display name written here matches the history's first item, so SetAPVersion has a registry
// entry to write into.
const wchar_t kUninstallEntry[] =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KestrelTest_History";
// Name of the registry value where SetAPVersion stores versions; PrivateVersion reads it back from
// the fixture's entry.
const wchar_t kPrivateVersion[] = L"kta7501e157-4b4a-4850-b6ea-3bea55826ba9";
// The model name becomes part of the marker file name, as in the .kta file the tests look for.
const wchar_t kModel[] = L"KTEST1";

// The history exercises the parser in several ways. Padded text is trimmed (" 0.9 " becomes
// "0.9"), and child names match in any case (NAME, Version). Unknown children are ignored. The
// item with a hwid child never shows up in the expected entries or traces. An item without a
// version gives an empty version, and the empty element adds nothing.
const char kHistoryXml[] =
    "<?xml version='1.0'?>\r\n"
    "<product name='KTEST1'>\r\n"
    " <item name='x'><name> Kestrel Test Viewer </name><version> 0.9 </version></item>\r\n"
    " <item><NAME>Factory Tool</NAME><Version>1.2</Version><other>ignored</other></item>\r\n"
    " <item><name>Audio Driver</name><version>5.0</version><hwid>PCI\\VEN_1</hwid></item>\r\n"
    " <item><name>No Version</name></item>\r\n"
    " <empty/>\r\n"
    "</product>\r\n";

// One recorded call of the download callable, kept in m_downloads in call order.
struct DownloadCall
{
    std::wstring serverPath;
    std::wstring localPath;
};

// Works in the prefix's own drivers folders, which hold the factory files;
// every file of the import is removed from both before and after each test.
class HistoryImportTest : public testing::Test
{
protected:
    // m_folder is initialised from m_folders, which works only because m_folders is declared
    // first; front() also requires GetDriversFolders to return at least one folder.
    HistoryImportTest() : m_folders(GetDriversFolders()), m_folder(m_folders.front())
    {
        // Left-over files from an aborted run are removed first, since a stale marker would stop
        // the import under test.
        RemoveImportFiles();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallEntry);
        // The entry starts with DisplayVersion "1.0"; the sizes passed include the terminating
        // null, because sizeof covers the whole array.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, kUninstallEntry, 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, m_entry.Put(), nullptr);
        const wchar_t name[] = L"Kestrel Test Viewer";
        RegSetValueExW(m_entry.Get(), L"DisplayName", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(name), sizeof(name));
        const wchar_t version[] = L"1.0";
        RegSetValueExW(m_entry.Get(), L"DisplayVersion", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(version), sizeof(version));
    }

    // The cleanup matches the constructor, so a failed expectation still leaves no marker or
    // registry entry behind.
    ~HistoryImportTest() override
    {
        RemoveImportFiles();
        // The handle is closed before the key is deleted.
        m_entry.Reset();
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kUninstallEntry);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallEntry);
    }

    // Deletes every prefixed file in each drivers folder. A folder with no match, or that does not
    // exist, makes FindFirstFileW fail and is skipped.
    void RemoveImportFiles()
    {
        for (const std::wstring& folder : m_folders)
        {
            WIN32_FIND_DATAW found;
            CFindHandle find(FindFirstFileW((folder + L"\\5C17_Vexatron_*").c_str(), &found));
            if (!find)
                continue;
            do
                DeleteFileW((folder + L"\\" + found.cFileName).c_str());
            while (FindNextFileW(find.Get(), &found));
        }
    }

    // A path in the first drivers folder, or in the given one.
    std::wstring Path(const wchar_t* name) const { return m_folder + L"\\" + name; }
    static std::wstring Path(const std::wstring& folder, const wchar_t* name)
    {
        return folder + L"\\" + name;
    }

    void Place(const wchar_t* name, const std::string& bytes) const { Place(m_folder, name, bytes); }
    // Static so that tests can write into the 32-bit drivers folder as well. The folder is created
    // first, in case it is not there yet. ASSERT_TRUE inside a void helper returns only from the
    // helper, not from the test.
    static void Place(const std::wstring& folder, const wchar_t* name, const std::string& bytes)
    {
        CreateDirectoryW(folder.c_str(), nullptr);
        CFileHandle file(CreateFileW(Path(folder, name).c_str(), GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        DWORD written = 0;
        WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    bool Exists(const wchar_t* name) const { return Exists(m_folder, name); }
    static bool Exists(const std::wstring& folder, const wchar_t* name)
    {
        // Any attributes count as present, so a directory of that name would also pass.
        return GetFileAttributesW(Path(folder, name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    // The size given is one character short of the zeroed buffer, so the text stays terminated
    // even if the stored value lacks its null; "missing" means the value is absent.
    std::wstring PrivateVersion() const
    {
        wchar_t value[100] = {};
        DWORD bytes = sizeof(value) - sizeof(wchar_t);
        if (RegQueryValueExW(m_entry.Get(), kPrivateVersion, nullptr, nullptr,
                             reinterpret_cast<BYTE*>(value), &bytes) != ERROR_SUCCESS)
            return L"missing";
        return value;
    }

    // A download that records its calls and answers with status, writing
    // body to the local path when it reports completion.
    ServerFileDownload Download(DWORD status, const std::string& body = std::string())
    {
        // The lambda captures this to record into m_downloads, and it copies status and body. A
        // file is written only for kDownloadComplete, so any other status leaves no cab behind.
        return [this, status, body](const wchar_t* serverPath, const wchar_t* localPath) {
            m_downloads.push_back({serverPath, localPath});
            if (status == kDownloadComplete)
            {
                CFileHandle file(CreateFileW(localPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                             FILE_ATTRIBUTE_NORMAL, nullptr));
                DWORD written = 0;
                WriteFile(file.Get(), body.data(), static_cast<DWORD>(body.size()), &written,
                          nullptr);
            }
            return status;
        };
    }

    // Formats each item as "name=version", so an empty version gives "name=".
    static std::vector<std::wstring> Entries(const CInstalledInventory& inventory)
    {
        std::vector<std::wstring> entries;
        for (const InstalledItem& installed : inventory.m_aInstalledItem)
            entries.push_back(std::wstring(installed.szName) + L"=" + installed.szVersion);
        return entries;
    }

    std::vector<std::wstring> m_folders;
    std::wstring m_folder;
    CRegKey m_entry;
    std::vector<DownloadCall> m_downloads;
};

using Lines = std::vector<std::wstring>;

// A cab and its reference are both present; because the cab is already there, no download is
// attempted.
TEST_F(HistoryImportTest, CabInTheDriversFolderIsImportedOnce)
{
    Place(L"5C17_Vexatron_FACTORY.cab", kHistoryXml);
    Place(L"5C17_Vexatron_FACTORY.mrk", "");
    CInstalledInventory inventory;
    inventory.m_aInstalledAP = {L"Kestrel Test Viewer"};
    CTraceCapture trace;

    // The expected entries are the application from m_aInstalledAP with its registry version, then
    // the history's items in file order, and last the product's own entry with the version passed
    // in.
    EXPECT_EQ(inventory.EnumerateInstalledItem(kModel, L"V2.1", Download(kDownloadComplete)), 1);

    EXPECT_TRUE(m_downloads.empty());
    EXPECT_EQ(Entries(inventory), (Lines{L"Kestrel Test Viewer=1.0", L"Kestrel Test Viewer=0.9",
                                         L"Factory Tool=1.2", L"No Version=",
                                         L"Vexa Kestrel=V2.1"}));
    // Every entry's version was written in list order, so the factory's
    // version is the one stored.
    EXPECT_EQ(PrivateVersion(), L"0.9");
    EXPECT_TRUE(Exists(L"5C17_Vexatron_KTEST1.kta"));
    // The marker is created empty; only its existence matters.
    EXPECT_EQ(ReadFileBytes(Path(L"5C17_Vexatron_KTEST1.kta")), "");

    const std::wstring marker = Path(L"5C17_Vexatron_KTEST1.kta");
    const std::wstring cab = Path(L"5C17_Vexatron_FACTORY.cab");
    EXPECT_EQ(trace.Lines(),
              (Lines{
                  L"EnumerateInstalledItem - sKTAFile: " + marker,
                  L"EnumerateInstalledItem - FindFirstFile...",
                  L"EnumerateInstalledItem - m_aInstalledItem.Add(pInstalledItem): Kestrel Test Viewer",
                  L"EnumerateInstalledItem - do once...",
                  L"EnumerateInstalledItem - sHistoryFile: " + cab,
                  L"EnumerateInstalledItem - SetAPVersion: Kestrel Test Viewer, 1.0",
                  L"EnumerateInstalledItem - SetAPVersion: Kestrel Test Viewer, 0.9",
                  L"EnumerateInstalledItem - SetAPVersion: Factory Tool, 1.2",
                  L"EnumerateInstalledItem - SetAPVersion: No Version, ",
                  L"Vexa Kestrel Version : V2.1",
              }));

    // The marker stops a second import; the private value now wins.
    CInstalledInventory next;
    next.m_aInstalledAP = {L"Kestrel Test Viewer"};
    next.EnumerateInstalledItem(kModel, L"V2.1", Download(kDownloadComplete));
    // The second run reads no history, so only the application, now at its private version, and
    // the product entry remain.
    EXPECT_EQ(Entries(next), (Lines{L"Kestrel Test Viewer=0.9", L"Vexa Kestrel=V2.1"}));
}

// With only a reference present, the cab is requested from a server path built from the
// reference's name. The failing status writes no file, yet the marker is still made.
TEST_F(HistoryImportTest, ReferenceWithoutAServerStillSetsTheMarker)
{
    Place(L"5C17_Vexatron_PATCH01.mrk", "");
    CInstalledInventory inventory;
    CTraceCapture trace;

    inventory.EnumerateInstalledItem(kModel, L"V2.1", Download(0x80000006));

    ASSERT_EQ(m_downloads.size(), 1u);
    // The server path keeps the reference's base name and swaps the extension for .cab; the local
    // path is in the same folder as the reference.
    EXPECT_EQ(m_downloads[0].serverPath, L"/pub/VEXA/Skylark/Patch/5C17_Vexatron_PATCH01.cab");
    EXPECT_EQ(m_downloads[0].localPath, Path(L"5C17_Vexatron_PATCH01.cab"));
    EXPECT_TRUE(Exists(L"5C17_Vexatron_KTEST1.kta"));
    EXPECT_EQ(Entries(inventory), (Lines{L"Vexa Kestrel=V2.1"}));
    EXPECT_EQ(trace.Lines().at(3), L"EnumerateInstalledItem - DownloadFile: " +
                                       Path(L"5C17_Vexatron_PATCH01.cab"));
    // No cab came down, so the history file traced is empty.
    EXPECT_EQ(trace.Lines().at(4), L"EnumerateInstalledItem - sHistoryFile: ");

    CInstalledInventory next;
    next.EnumerateInstalledItem(kModel, L"V2.1", Download(0x80000006));
    // The marker from the first run stops the second one before any download.
    EXPECT_EQ(m_downloads.size(), 1u);

    // The marker is per model: another model tries once more.
    next.EnumerateInstalledItem(L"KTEST2", L"V2.1", Download(0x80000006));
    EXPECT_EQ(m_downloads.size(), 2u);
    EXPECT_TRUE(Exists(L"5C17_Vexatron_KTEST2.kta"));
}

// The .MRK extension in upper case is still replaced by .cab for both paths, and the reference
// file itself is not overwritten.
TEST_F(HistoryImportTest, UpperCaseReferenceNamesTheCabNotItself)
{
    Place(L"5C17_Vexatron_PATCH03.MRK", "reference");
    CInstalledInventory inventory;

    inventory.EnumerateInstalledItem(kModel, L"V2.1", Download(0x80000007));

    ASSERT_EQ(m_downloads.size(), 1u);
    EXPECT_EQ(m_downloads[0].serverPath, L"/pub/VEXA/Skylark/Patch/5C17_Vexatron_PATCH03.cab");
    EXPECT_EQ(m_downloads[0].localPath, Path(L"5C17_Vexatron_PATCH03.cab"));
    EXPECT_EQ(ReadFileBytes(Path(L"5C17_Vexatron_PATCH03.MRK")), "reference");
}

// The callable writes the history into the local cab, which is then imported.
TEST_F(HistoryImportTest, ReferencedHistoryIsDownloadedAndImported)
{
    Place(L"5C17_Vexatron_PATCH02.mrk", "");
    CInstalledInventory inventory;

    inventory.EnumerateInstalledItem(kModel, L"V2.1", Download(kDownloadComplete, kHistoryXml));

    ASSERT_EQ(m_downloads.size(), 1u);
    // m_aInstalledAP is empty here, so the 1.0 line is missing. SetAPVersion still reaches the
    // fixture's entry, as the private version shows.
    EXPECT_EQ(Entries(inventory), (Lines{L"Kestrel Test Viewer=0.9", L"Factory Tool=1.2",
                                         L"No Version=", L"Vexa Kestrel=V2.1"}));
    EXPECT_EQ(PrivateVersion(), L"0.9");
}

// With neither a cab nor a reference, FindFirstFile fails ("hFind" is traced), the marker is still
// made, and only the product entry is listed.
TEST_F(HistoryImportTest, NoHistoryFileAtAll)
{
    CInstalledInventory inventory;
    CTraceCapture trace;

    inventory.EnumerateInstalledItem(kModel, L"V0.0", Download(kDownloadComplete));

    EXPECT_TRUE(m_downloads.empty());
    EXPECT_TRUE(Exists(L"5C17_Vexatron_KTEST1.kta"));
    EXPECT_EQ(trace.Lines().at(3), L"hFind");
    EXPECT_EQ(trace.Lines().at(4), L"EnumerateInstalledItem - sHistoryFile: ");
    EXPECT_EQ(Entries(inventory), (Lines{L"Vexa Kestrel=V0.0"}));
}

// A marker that is already there blocks the import and keeps its contents. The product entry
// already in the list matches in any case, and it gets the new version instead of a second entry.
// An application without a version is only traced.
TEST_F(HistoryImportTest, ProductEntryIsUpdatedNotRepeated)
{
    Place(L"5C17_Vexatron_KTEST1.kta", "keep");
    CInstalledInventory inventory;
    inventory.m_aInstalledItem.resize(1);
    wcscpy(inventory.m_aInstalledItem[0].szName, L"VEXA KESTREL");
    wcscpy(inventory.m_aInstalledItem[0].szVersion, L"V1.0");
    inventory.m_aInstalledAP = {L"Kestrel Test Nothing"};
    CTraceCapture trace;

    inventory.EnumerateInstalledItem(kModel, L"V2.1", Download(kDownloadComplete));

    EXPECT_EQ(Entries(inventory), (Lines{L"VEXA KESTREL=V2.1"}));
    EXPECT_EQ(ReadFileBytes(Path(L"5C17_Vexatron_KTEST1.kta")), "keep");
    EXPECT_EQ(trace.Lines(), (Lines{
                                 L"EnumerateInstalledItem - sKTAFile: " +
                                     Path(L"5C17_Vexatron_KTEST1.kta"),
                                 L"EnumerateInstalledItem - FindFirstFile...",
                                 L"EnumerateInstalledItem - Get no version for Kestrel Test Nothing",
                                 L"Vexa Kestrel Version : V2.1",
                             }));
}

// On 64-bit Windows the system's own drivers folder comes first; the 32-bit
// side, where a 32-bit program's "system32" leads, is searched after it.
TEST_F(HistoryImportTest, ThirtyTwoBitSideOfTheDriversFolderCounts)
{
    wchar_t windows[MAX_PATH];
    GetWindowsDirectoryW(windows, MAX_PATH);
    ASSERT_EQ(m_folders, (Lines{std::wstring(windows) + L"\\system32\\drivers",
                                std::wstring(windows) + L"\\SysWOW64\\drivers"}));
    // The 32-bit drivers folder is the second entry, as the assert above requires.
    const std::wstring wow64 = m_folders[1];

    // A marker made there by an earlier 32-bit updater stops the import.
    Place(wow64, L"5C17_Vexatron_KTEST1.kta", "");
    Place(wow64, L"5C17_Vexatron_FACTORY.cab", kHistoryXml);
    CInstalledInventory done;
    done.EnumerateInstalledItem(kModel, L"V2.1", Download(kDownloadComplete));
    EXPECT_EQ(Entries(done), (Lines{L"Vexa Kestrel=V2.1"}));
    // No marker is made in the first folder when the 32-bit one already holds it.
    EXPECT_FALSE(Exists(L"5C17_Vexatron_KTEST1.kta"));

    // The factory's file there is imported; the marker is made in the
    // system's own folder.
    DeleteFileW(Path(wow64, L"5C17_Vexatron_KTEST1.kta").c_str());
    CInstalledInventory imported;
    imported.EnumerateInstalledItem(kModel, L"V2.1", Download(kDownloadComplete));
    EXPECT_EQ(Entries(imported), (Lines{L"Kestrel Test Viewer=0.9", L"Factory Tool=1.2",
                                        L"No Version=", L"Vexa Kestrel=V2.1"}));
    EXPECT_TRUE(Exists(L"5C17_Vexatron_KTEST1.kta"));
    EXPECT_FALSE(Exists(wow64, L"5C17_Vexatron_KTEST1.kta"));

    // A reference there is fetched into its own folder.
    RemoveImportFiles();
    Place(wow64, L"5C17_Vexatron_PATCH04.mrk", "");
    CInstalledInventory fetched;
    fetched.EnumerateInstalledItem(kModel, L"V2.1", Download(kDownloadComplete, kHistoryXml));
    ASSERT_EQ(m_downloads.size(), 1u);
    EXPECT_EQ(m_downloads[0].localPath, Path(wow64, L"5C17_Vexatron_PATCH04.cab"));
    // The fetched history yields the same entries as the cab imported directly.
    EXPECT_EQ(Entries(fetched), Entries(imported));
}

// Calls ReadHistoryFile directly. Truncated XML traces a parse error and its reason, while a root
// element spelt "Product" is passed over silently. Both add nothing.
TEST_F(HistoryImportTest, UnreadableHistoryAddsNothing)
{
    struct Case
    {
        const char* bytes;
        const char* firstTrace;  // null: no trace expected
    };
    const Case cases[] = {
        {"<product><item><name>A</name>", "XML Parsing Error 0x"},
        {"<Product><item><name>A</name><version>1</version></item></Product>", nullptr},
    };
    for (const Case& c : cases)
    {
        CTempFolder folder;
        std::wstring path = folder.WriteBytes(L"history.cab", c.bytes);
        CInstalledInventory inventory;
        CTraceCapture trace;
        inventory.ReadHistoryFile(path.c_str());
        EXPECT_TRUE(inventory.m_aInstalledItem.empty()) << c.bytes;
        if (c.firstTrace)
        {
            ASSERT_EQ(trace.Lines().size(), 2u) << c.bytes;
            // rfind with position 0 can only match at the start, so comparing it to 0 tests for a
            // prefix.
            EXPECT_EQ(trace.Lines()[0].rfind(Widen(c.firstTrace), 0), 0u) << c.bytes;
            EXPECT_EQ(trace.Lines()[1].rfind(L"Reason : ", 0), 0u) << c.bytes;
        }
        else
        {
            EXPECT_TRUE(trace.Lines().empty()) << c.bytes;
        }
    }
}

}  // namespace
