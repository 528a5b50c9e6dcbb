/*
 * Exercises process.xml, the pending-work file that WritePendingWork leaves in the program folder
 * and LoadPendingWork reads at the next start. FormatPendingWork renders a catalogue's items as
 * UTF-16 lines, and SealPendingWork appends an HMAC-SHA256 seal keyed by GetPendingWorkKey. The
 * result reaches process.xml by way of process.xml.tmp. Loading checks the seal before parsing; a
 * file that fails the check is deleted together with the Temp folder, and one history record is
 * written. The tests also cover the access check on Temp and the helpers that remove an item
 * folder, the index files, the pending-work file or the whole Temp folder.
 */
#include "PendingWork.h"

#include <gtest/gtest.h>

#include <sddl.h>

#include <string>
#include <vector>

#include "AccessReadBack.h"
#include "HistoryLog.h"
#include "HistoryLogReader.h"
#include "PendingWorkSeal.h"
#include "ProtectedAccess.h"
#include "SampleDocuments.h"
#include "TestFiles.h"
#include "UniqueHandle.h"
#include "WideText.h"

namespace {

constexpr LANGID kEnglish = 1033;

// Allocates with new and leaves every other field at its UpdateItem default, which the
// optional-line test relies on. The tests release such items through ClearUpdateItemArray or leave
// them in a CUpdateCatalogue.
UpdateItem* NewItem(BYTE type, const wchar_t* name, LONG index)
{
    auto* item = new UpdateItem;
    item->bType = type;
    CopyBounded(item->szName, name);
    item->nIndex = index;
    return item;
}

// Keeps only lines ended by CRLF, so text after the last CRLF is dropped: "a\r\nb" gives {"a"}. An
// empty line between two CRLFs becomes an empty string.
std::vector<std::wstring> Lines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// Compares every field that a round trip through the file should restore, including all
// kMaxDependence slots. The item name goes into the trace so that a failure shows which item
// differed.
void ExpectSameItem(const UpdateItem& a, const UpdateItem& b)
{
    SCOPED_TRACE(Narrow(a.szName));
    EXPECT_EQ(a.bType, b.bType);
    EXPECT_STREQ(a.szName, b.szName);
    EXPECT_STREQ(a.szTitle, b.szTitle);
    EXPECT_STREQ(a.szVersion, b.szVersion);
    EXPECT_STREQ(a.szDescription, b.szDescription);
    EXPECT_STREQ(a.szZipPath, b.szZipPath);
    EXPECT_STREQ(a.szPath, b.szPath);
    EXPECT_STREQ(a.szExecute, b.szExecute);
    EXPECT_STREQ(a.szUninstall, b.szUninstall);
    EXPECT_STREQ(a.szPrePatch, b.szPrePatch);
    EXPECT_STREQ(a.szPostPatch, b.szPostPatch);
    EXPECT_EQ(a.nSize, b.nSize);
    EXPECT_STREQ(a.szSha256, b.szSha256);
    EXPECT_EQ(a.bSha256, b.bSha256);
    EXPECT_EQ(a.nIndex, b.nIndex);
    for (int i = 0; i < kMaxDependence; ++i)
        EXPECT_EQ(a.anDependence[i], b.anDependence[i]) << i;
    EXPECT_EQ(a.bReboot, b.bReboot);
    EXPECT_EQ(a.bDowngradable, b.bDowngradable);
}

class PendingWorkTest : public testing::Test
{
protected:
    // The user language appears in the written file as the description's l_id, so fixing it keeps
    // the expected bytes stable.
    PendingWorkTest() { m_written.m_wUserLangId = kEnglish; }

    std::wstring ProcessXml() const { return m_program.File(L"process.xml"); }

    CTempFolder m_program;
    CUpdateCatalogue m_written;
};

TEST_F(PendingWorkTest, SmallFileHasExactlyTheseBytes)
{
    UpdateItem* item = NewItem(kItemTypeDriver, L"Audio Driver", 3);
    CopyBounded(item->szTitle, L"Audio driver");
    CopyBounded(item->szDescription, L"HD audio driver");
    CopyBounded(item->szVersion, L"5.10.0.5");
    item->nSize = 1234567;
    CopyBounded(item->szZipPath, L"Audio/Audio.zip");
    CopyBounded(item->szPath, L"C:\\Kestrel\\Temp\\3\\Audio.zip");
    CopyBounded(item->szExecute, L"setup.exe -s");
    item->anDependence[0] = 1;
    item->bReboot = TRUE;
    m_written.m_aUpdateItem.push_back(item);

    ASSERT_TRUE(WritePendingWork(m_program.Path().c_str(), L"P1", m_written));

    // The seal comes last before the closing line, over every byte before it.
    const std::wstring sample = kSamplePendingWork;
    // The expected file is the UTF-16LE byte-order mark plus the sample text minus its 12-unit
    // closing "</product>\r\n". The seal line and the closing line are then appended, so the HMAC
    // covers the BOM and every item line but not the seal line itself.
    const std::string sealed =
        "\xFF\xFE" + Utf16Bytes(sample.substr(0, sample.size() - wcslen(L"</product>\r\n")));
    const std::string mac =
        HmacSha256Hex(GetPendingWorkKey(), sealed.data(), static_cast<DWORD>(sealed.size()));
    ASSERT_EQ(mac.size(), 64u);
    EXPECT_EQ(ReadFileBytes(ProcessXml()),
              sealed + Utf16Bytes("<seal hmac-sha256=\"" + mac + "\"/>\r\n</product>\r\n"));
    // A successful write must leave no temporary file behind.
    EXPECT_FALSE(PathExists(m_program.File(L"process.xml.tmp")));
    // The tray agent reads it unelevated; nobody else may change it.
    EXPECT_EQ(OtherWriters(ProcessXml()), std::vector<std::wstring>());
}

TEST_F(PendingWorkTest, OptionalLinesOnlyForWhatIsSet)
{
    UpdateItem* bare = NewItem(kItemTypeAP, L"Bare", 4);
    UpdateItem* full = NewItem(kItemTypeAP, L"Full", 9);
    full->anDependence[0] = 3;
    full->anDependence[1] = 7;
    full->bDowngradable = TRUE;
    CopyBounded(full->szUninstall, L"un.exe");
    CopyBounded(full->szPostPatch, L"post.cmd");
    CopyBounded(full->szSha256, L"00ff");
    full->bSha256 = TRUE;
    UpdateItemArray items{bare, full};

    // Uses run mode 0 and language 1033. The text is split at the Full item's opening tag so that
    // each item's lines can be checked on their own.
    const std::wstring text = FormatPendingWork(L"P1", 0, kEnglish, items);
    const std::wstring bareText = text.substr(0, text.find(L"<item name=\"Full\">"));
    const std::wstring fullText = text.substr(bareText.size());
    // An item whose optional fields are empty or zero must produce none of the optional tags.
    for (const wchar_t* tag : {L"<execute>", L"<uninstall>", L"<pre-patch>", L"<post-patch>",
                               L"<dependence>", L"<reboot>", L"<downgradable>", L"<sha256>"})
        EXPECT_EQ(bareText.find(tag), std::wstring::npos) << Narrow(tag);

    const std::vector<std::wstring> lines = Lines(fullText);
    // Fixed lines appear even when empty: description, type, version, size, zip-path, path and
    // index. Each value has one space on each side, so an empty value shows two spaces. The set
    // optional lines fall in this order, and only the two set dependence slots appear, joined by a
    // comma.
    const std::vector<std::wstring> expected = {
        L"<item name=\"Full\">",
        L"<description l_id=\"1033\" title=\"\"></description>",
        L"<type> AP </type>",
        L"<version>  </version>",
        L"<size> 0 </size>",
        L"<sha256> 00ff </sha256>",
        L"<zip-path>  </zip-path>",
        L"<path>  </path>",
        L"<uninstall> un.exe </uninstall>",
        L"<index> 9 </index>",
        L"<dependence> 3,7 </dependence>",
        L"<downgradable> 1 </downgradable>",
        L"<post-patch> post.cmd </post-patch>",
        L"</item>",
        L"",
        L"</product>",
    };
    EXPECT_EQ(lines, expected);
    ClearUpdateItemArray(items);
}

TEST_F(PendingWorkTest, ChosenItemsComeBackWithEveryField)
{
    UpdateItem* bios = NewItem(kItemTypeBios, L"BIOS", 1);
    // The title and description hold markup characters, a CR LF and a tab, so the round trip shows
    // that they survive writing and reading unchanged.
    CopyBounded(bios->szTitle, L"BIOS <P1> & \"more\"");
    CopyBounded(bios->szDescription, L"Line one\r\nLine two\twith a tab & <tags>");
    CopyBounded(bios->szVersion, L"P1.07");
    bios->nSize = 2097152;
    CopyBounded(bios->szZipPath, L"BIOS/P107.zip");
    CopyBounded(bios->szPath, L"C:\\Program Files\\Vexa\\Temp\\1\\P107.zip");
    CopyBounded(bios->szExecute, L"flash.cmd");
    CopyBounded(bios->szPrePatch, L"pre.cmd");
    CopyBounded(bios->szPostPatch, L"post.cmd");
    bios->bReboot = TRUE;
    CopyBounded(bios->szSha256, L"E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
    bios->bSha256 = TRUE;

    UpdateItem* lan = NewItem(kItemTypeDriver, L"LAN Driver", 3);
    CopyBounded(lan->szTitle, L"LAN driver");
    CopyBounded(lan->szDescription, L"Wired network");
    CopyBounded(lan->szVersion, L"7.2.1");
    lan->nSize = 3000;
    CopyBounded(lan->szZipPath, L"LAN/LAN.zip");
    CopyBounded(lan->szPath, L"C:\\Kestrel\\Temp\\3\\LAN.zip");
    CopyBounded(lan->szExecute, L"setup.exe -s");
    CopyBounded(lan->szUninstall, L"setup.exe -u");
    lan->anDependence[0] = 1;
    lan->bDowngradable = TRUE;
    // Given but empty, or not a hash: a resumed package must still fail.
    lan->bSha256 = TRUE;

    UpdateItem* audio = NewItem(kItemTypeDriver, L"Audio Driver", 7);
    CopyBounded(audio->szTitle, L"Audio driver");
    CopyBounded(audio->szVersion, L"5.10.0.5");
    audio->anDependence[0] = 3;
    audio->anDependence[1] = 7;
    CopyBounded(audio->szSha256, L"<not & hex>");
    audio->bSha256 = TRUE;

    UpdateItem* hotfix = NewItem(kItemTypeHotfix, L"KB958644", 9);
    CopyBounded(hotfix->szTitle, L"Security update");
    CopyBounded(hotfix->szExecute, L"KB958644.exe /quiet");

    // Four items of four different types are written, and run mode 1 checks that the mode is
    // carried into the loaded catalogue.
    m_written.m_aUpdateItem = {bios, lan, audio, hotfix};
    m_written.m_nRunMode = 1;
    ASSERT_TRUE(WritePendingWork(m_program.Path().c_str(), L"P1", m_written));

    CUpdateCatalogue read;
    BOOL found = FALSE;
    // The product name is passed in lower case, so the name match on loading ignores case.
    ASSERT_TRUE(LoadPendingWork(m_program.Path().c_str(), L"p1", read, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(read.m_nRunMode, 1);  // a debug run resumes as one
    ASSERT_EQ(read.m_aUpdateItem.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        ExpectSameItem(*m_written.m_aUpdateItem[i], *read.m_aUpdateItem[i]);
    EXPECT_EQ(read.m_aUpdateItem[3]->bType, kItemTypeHotfix);
}

TEST_F(PendingWorkTest, TextsTooLongForTheirLineAreCutWithoutBreakingMarkup)
{
    UpdateItem* item = NewItem(kItemTypeAP, L"Long", 2);
    // Each text field is filled to capacity with a character that must be escaped, so the escaped
    // form cannot fit on its line.
    for (size_t i = 0; i + 1 < ARRAYSIZE(item->szTitle); ++i)
        item->szTitle[i] = L'&';
    for (size_t i = 0; i + 1 < ARRAYSIZE(item->szDescription); ++i)
        item->szDescription[i] = L'<';
    for (size_t i = 0; i + 1 < ARRAYSIZE(item->szZipPath); ++i)
        item->szZipPath[i] = L'"';
    UpdateItemArray items{item};

    // 125 escaped "&" leave an odd room on the path line for what follows:
    // pairs of UTF-16 units (U+1F600), the last of which would not fit whole.
    for (size_t i = 0; i < 125; ++i)
        item->szPath[i] = L'&';
    // From index 125, surrogate pairs fill the path in steps of two up to the terminator slot.
    for (size_t i = 125; i + 1 < ARRAYSIZE(item->szPath); i += 2)
    {
        item->szPath[i] = 0xD83D;
        item->szPath[i + 1] = 0xDE00;
    }
    const std::wstring text = FormatPendingWork(L"P1", 0, kEnglish, items);
    // Every line, counted with its CRLF, must stay within 1023 units.
    for (const std::wstring& line : Lines(text))
        EXPECT_LE(line.size() + 2, 1023u);
    // No high surrogate may be left without its low half, which would happen if a cut fell between
    // the two units of a pair.
    for (size_t i = 0; i < text.size(); ++i)
    {
        const bool pairs = !IS_HIGH_SURROGATE(text[i]) ||
                           (i + 1 < text.size() && IS_LOW_SURROGATE(text[i + 1]));
        EXPECT_TRUE(pairs) << i;
    }

    // The text is sealed directly rather than through WritePendingWork, so the load reads exactly
    // what FormatPendingWork produced.
    m_program.WriteBytes(L"process.xml", SealPendingWork(text, GetPendingWorkKey()));
    CUpdateCatalogue read;
    BOOL found = FALSE;
    ASSERT_TRUE(LoadPendingWork(m_program.Path().c_str(), L"P1", read, found));
    const UpdateItem& back = *read.m_aUpdateItem.at(0);
    EXPECT_STREQ(back.szTitle, item->szTitle);  // the title fits whole
    const std::wstring description = back.szDescription;
    // The description and zip path come back shorter but made only of their original character, so
    // each cut fell on whole escapes and never inside one.
    EXPECT_GT(description.size(), 100u);
    EXPECT_EQ(description.find_first_not_of(L'<'), std::wstring::npos);
    const std::wstring zipPath = back.szZipPath;
    EXPECT_GT(zipPath.size(), 100u);
    EXPECT_EQ(zipPath.find_first_not_of(L'"'), std::wstring::npos);
    EXPECT_EQ(std::wstring(back.szPath).substr(0, 125), std::wstring(125, L'&'));
    ClearUpdateItemArray(items);
}

TEST_F(PendingWorkTest, LoadReportsWhetherTheFileExistsAndHasItems)
{
    CUpdateCatalogue read;
    BOOL found = TRUE;
    // With no file present, found turns FALSE and nothing loads.
    EXPECT_FALSE(LoadPendingWork(m_program.Path().c_str(), L"P1", read, found));
    EXPECT_FALSE(found);

    m_written.m_aUpdateItem.push_back(NewItem(kItemTypeDriver, L"LAN Driver", 3));
    ASSERT_TRUE(WritePendingWork(m_program.Path().c_str(), L"P1", m_written));
    // A sound file for another product counts as found, but it yields no items and the call
    // returns FALSE.
    EXPECT_FALSE(LoadPendingWork(m_program.Path().c_str(), L"P2", read, found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(read.m_aUpdateItem.empty());

    // A sealed file that does not parse yields no items.
    const std::string torn = Utf16Bytes("<product name=\"P1\"");
    // PendingWorkSeal returns only the seal bytes for the given text, so this file is correctly
    // sealed yet does not parse.
    m_program.WriteBytes(L"process.xml", torn + PendingWorkSeal(torn, GetPendingWorkKey()));
    EXPECT_FALSE(LoadPendingWork(m_program.Path().c_str(), L"P1", read, found));
    EXPECT_TRUE(found);
}

// Anyone who can write the program folder tries to have commands run as
// administrator at the next start.
TEST_F(PendingWorkTest, FileWithoutAValidSealIsDeletedWithOneRecord)
{
    UpdateItem* item = NewItem(kItemTypeDriver, L"Audio Driver", 3);
    CopyBounded(item->szExecute, L"setup.exe -s");
    UpdateItemArray items{item};
    const std::wstring text = FormatPendingWork(L"P1", 0, kEnglish, items);
    ClearUpdateItemArray(items);
    const std::string key = GetPendingWorkKey();
    const std::string sound = SealPendingWork(text, key);
    ASSERT_FALSE(sound.empty());
    std::string changed = sound;
    const std::string command = Utf16Bytes("setup.exe");
    // "setup.exe" and "evil0.exe" are both 9 characters, so the file keeps its size and layout,
    // and only the seal can reveal the change.
    changed.replace(changed.find(command), command.size(), Utf16Bytes("evil0.exe"));

    const struct
    {
        const char* name;
        std::string file;
    } forged[] = {
        {"unsealed, as an older version wrote it", "\xFF\xFE" + Utf16Bytes(text)},
        {"sealed with another key", SealPendingWork(text, std::string(32, 'k'))},
        {"a command changed after sealing", changed},
        {"an item added after the seal",
         sound + Utf16Bytes("<item name=\"x\"><index>9</index></item>")},
        {"empty", ""},
    };
    for (const auto& c : forged)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own program folder with a protected Temp\3 holding a package, to show
        // that a rejected file takes the Temp folder with it.
        CTempFolder program;
        const std::wstring temp = program.File(L"Temp");
        ASSERT_TRUE(CreateProtectedFolder(temp.c_str()));
        ASSERT_TRUE(CreateProtectedFolder((temp + L"\\3").c_str()));
        program.WriteBytes(L"Temp\\3\\Audio.zip", "zip");
        program.WriteBytes(L"process.xml", c.file);

        CUpdateCatalogue read;
        BOOL found = TRUE;
        // A rejected file is reported as not found, as if there had been none.
        EXPECT_FALSE(LoadPendingWork(program.Path().c_str(), L"P1", read, found));
        EXPECT_FALSE(found);
        EXPECT_TRUE(read.m_aUpdateItem.empty());
        EXPECT_FALSE(PathExists(program.File(L"process.xml")));
        EXPECT_FALSE(PathExists(temp));
        std::vector<HistoryRecord> records;
        ASSERT_TRUE(LoadHistoryRecords(program.File(kHistoryLogName).c_str(), records));
        // The text comes from the program's string table (the end-to-end
        // scenario reads it); here only the record itself is there.
        ASSERT_EQ(records.size(), 1u);
        // The single record carries status 0, type 0 and no item name.
        EXPECT_EQ(records[0].lStatus, 0);
        EXPECT_EQ(records[0].lType, 0);
        EXPECT_TRUE(records[0].strName.empty());
    }
}

TEST_F(PendingWorkTest, TempThatOthersCouldWriteIsRemovedAtStartAndOursStays)
{
    m_written.m_aUpdateItem.push_back(NewItem(kItemTypeDriver, L"LAN Driver", 3));
    ASSERT_TRUE(WritePendingWork(m_program.Path().c_str(), L"P1", m_written));
    const std::wstring temp = m_program.File(L"Temp");
    ASSERT_TRUE(CreateProtectedFolder(temp.c_str()));
    ASSERT_TRUE(CreateProtectedFolder((temp + L"\\3").c_str()));
    const std::wstring package = m_program.WriteBytes(L"Temp\\3\\LAN.zip", "zip");

    CUpdateCatalogue read;
    BOOL found = FALSE;
    // A Temp folder made by CreateProtectedFolder is kept along with the packages inside it.
    EXPECT_TRUE(LoadPendingWork(m_program.Path().c_str(), L"P1", read, found));
    EXPECT_TRUE(PathExists(package));

    // Left open to the world (and, where the platform keeps it, to Users),
    // as an older version or a user would leave it.
    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;BA)(A;OICI;FA;;;BU)(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
    ASSERT_TRUE(SetFileSecurityW(temp.c_str(), DACL_SECURITY_INFORMATION, open));
    LocalFree(open);
    CUpdateCatalogue again;
    // On the next load the opened Temp folder is removed entirely, while the sealed file still
    // loads.
    EXPECT_TRUE(LoadPendingWork(m_program.Path().c_str(), L"P1", again, found));
    EXPECT_FALSE(PathExists(temp));
    // The sealed file still names its items; their packages are gone.
    EXPECT_EQ(again.m_aUpdateItem.size(), 1u);
}

TEST_F(PendingWorkTest, AFailedWriteLeavesThePreviousFileWhole)
{
    const std::string previous = "previous pending work";
    m_program.WriteBytes(L"process.xml", previous);
    m_written.m_aUpdateItem.push_back(NewItem(kItemTypeDriver, L"LAN Driver", 3));

    // A folder where the new text would be written first blocks the write.
    const std::wstring blocker = m_program.File(L"process.xml.tmp");
    ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
    // The write fails and process.xml keeps its old bytes, which shows the new text is not written
    // to process.xml directly.
    EXPECT_FALSE(WritePendingWork(m_program.Path().c_str(), L"P1", m_written));
    EXPECT_EQ(ReadFileBytes(ProcessXml()), previous);

    RemoveDirectoryW(blocker.c_str());
    EXPECT_TRUE(WritePendingWork(m_program.Path().c_str(), L"P1", m_written));
    // The search bytes are "LAN" in UTF-16LE, each character followed by a zero byte.
    EXPECT_NE(ReadFileBytes(ProcessXml()).find("L\0A\0N\0"), std::string::npos);
    // The successful write also leaves no process.xml.tmp behind.
    EXPECT_FALSE(PathExists(blocker));
}

TEST_F(PendingWorkTest, RemovesAnItemFolderTheIndexOrEverything)
{
    const std::wstring temp = m_program.File(L"Temp");
    CreateDirectoryW(temp.c_str(), nullptr);
    CreateDirectoryW((temp + L"\\3").c_str(), nullptr);
    CreateDirectoryW((temp + L"\\3_2").c_str(), nullptr);
    m_program.WriteBytes(L"Temp\\3\\LAN.zip", "zip");
    m_program.WriteBytes(L"Temp\\3_2\\Audio.zip", "zip");
    m_program.WriteBytes(L"Temp\\P1.idx", "<product/>");
    m_program.WriteBytes(L"Temp\\P1.idx.sig", "sig");
    m_program.WriteBytes(L"process.xml", "pending");
    m_program.WriteBytes(L"process.xml.tmp", "pend");
    m_program.WriteBytes(L"Kestupdt.exe", "program");

    // Only the package's own folder, Temp\3, goes; its sibling Temp\3_2 stays.
    RemoveItemFolder(m_program.Path().c_str(), (temp + L"\\3\\LAN.zip").c_str());
    EXPECT_FALSE(PathExists(temp + L"\\3"));
    EXPECT_TRUE(PathExists(temp + L"\\3_2\\Audio.zip"));
    // Paths that do not name a folder directly below Temp remove nothing.
    for (const wchar_t* outside : {L"Temp\\..\\LAN.zip", L"Temp\\LAN.zip", L"LAN.zip",
                                   L"Temp\\3_2\\x\\LAN.zip"})
        RemoveItemFolder(m_program.Path().c_str(), m_program.File(outside).c_str());
    // An empty path removes nothing either.
    RemoveItemFolder(m_program.Path().c_str(), L"");
    EXPECT_TRUE(PathExists(temp + L"\\3_2\\Audio.zip"));
    EXPECT_TRUE(PathExists(m_program.File(L"Kestupdt.exe")));

    // Removing the index also removes the .sig file beside it, and leaves item folders alone.
    RemoveIndexFiles(temp + L"\\P1.idx");
    EXPECT_FALSE(PathExists(temp + L"\\P1.idx"));
    EXPECT_FALSE(PathExists(temp + L"\\P1.idx.sig"));
    EXPECT_TRUE(PathExists(temp + L"\\3_2\\Audio.zip"));

    // Deletes process.xml and process.xml.tmp but leaves Temp in place.
    DeletePendingWork(m_program.Path().c_str());
    EXPECT_FALSE(PathExists(ProcessXml()));
    EXPECT_FALSE(PathExists(m_program.File(L"process.xml.tmp")));
    EXPECT_TRUE(PathExists(temp));

    // Removes Temp with everything in it, and nothing else in the program folder.
    RemoveTempFolder(m_program.Path().c_str());
    EXPECT_FALSE(PathExists(temp));
    EXPECT_TRUE(PathExists(m_program.File(L"Kestupdt.exe")));
}

}  // namespace
