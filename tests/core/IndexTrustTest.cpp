/*
 * Tests the rules for trusting a downloaded index. JudgeIndexSignature combines a download status
 * with a signature result, and CheckIndex refuses every index when the signing key is missing.
 * ParseIssuedTime and JudgeIndexFreshness check the issued fields against channel, model, current
 * time and the highest serial seen. A registry store keeps that highest serial per channel and
 * model. The store tests clear their key before and after each test, so they need write access to
 * HKEY_LOCAL_MACHINE.
 */
#include "IndexTrust.h"

#include <gtest/gtest.h>

#include "HttpDownload.h"
#include "IndexFreshness.h"
#include "IndexSerialStore.h"
#include "TestFiles.h"
#include "TraceCapture.h"
#include "UniqueHandle.h"

namespace {

TEST(IndexTrust, SignaturePolicy)
{
    struct Case
    {
        LONG status;
        SignatureCheck check;
        LONG result;
    };
    // A completed download passes only with a Valid signature. Completed, HTTP-status and
    // local-file outcomes without one become INDEX_E_SIGNATURE, request and cancel errors pass
    // through unchanged, and a zero status is reported as cancelled.
    const Case cases[] = {
        {DL_COMPLETE, SignatureCheck::Valid, DL_COMPLETE},
        {DL_COMPLETE, SignatureCheck::Wrong, INDEX_E_SIGNATURE},
        {DL_COMPLETE, SignatureCheck::Malformed, INDEX_E_SIGNATURE},
        {DL_COMPLETE, SignatureCheck::BadKey, INDEX_E_SIGNATURE},
        {DL_COMPLETE, SignatureCheck::NotChecked, INDEX_E_SIGNATURE},
        {DL_E_HTTP_STATUS, SignatureCheck::NotChecked, INDEX_E_SIGNATURE},
        {DL_E_LOCAL_FILE, SignatureCheck::NotChecked, INDEX_E_SIGNATURE},
        {DL_E_REQUEST, SignatureCheck::NotChecked, DL_E_REQUEST},
        {DL_E_CANCELLED, SignatureCheck::NotChecked, DL_E_CANCELLED},
        {0, SignatureCheck::NotChecked, DL_E_CANCELLED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexStatus(JudgeIndexSignature(c.status, c.check)), HexStatus(c.result))
            << HexStatus(c.status) << " " << static_cast<int>(c.check);
}

// An owner that fails the test when anything is downloaded or shown.
class CNoDownloadOwner : public IDownloadOwner
{
public:
    LONG ReadCancel() override { return 0; }
    HWND GetProgressWindow() override { return nullptr; }
    // A status line or history record would mean CheckIndex went past its key check.
    void SetStatusText(int, const wchar_t*) override { ADD_FAILURE() << "status line"; }
    std::wstring LoadText(UINT) override { return std::wstring(); }
    void AppendHistoryLog(BOOL, const wchar_t*, int, const wchar_t*) override
    {
        ADD_FAILURE() << "history record";
    }
};

TEST(IndexTrust, KeyedBuildWithoutItsKeyResourceRefusesEveryIndex)
{
    // The tests are a keyed build, and the test program carries no key
    // resource. Nothing listens at this address, so a download attempt
    // would fail otherwise than refused.
    ASSERT_TRUE(GetSigningKey().empty());
    CTempFolder folder;
    // The index is well formed and would be fresh for this channel and model, so only the missing
    // key can be the reason it is refused.
    const std::wstring path = folder.WriteBytes(
        L"index.idx", "<product name='Pellar D22'><issued serial='1' "
                      "expires='2999-01-01T00:00:00Z' channel='Release' model='Pellar D22'/>"
                      "</product>");
    CTraceCapture trace;
    CNoDownloadOwner owner;
    DownloadLocation index{L"http://127.0.0.1:9/index.idx", path};
    CComPtr<IXMLDOMDocument> document;
    EXPECT_EQ(HexStatus(CheckIndex(owner, index, L"Release", L"Pellar D22", document)),
              HexStatus(INDEX_E_SIGNATURE));
    // On refusal no document is handed back.
    EXPECT_FALSE(document);
    // Exactly one trace line is written, and it names the missing key resource.
    EXPECT_EQ(trace.Lines(), std::vector<std::wstring>{
        L"CheckIndex - the signing key resource is missing: every index is refused"});
}

ULONGLONG FileTimeOf(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    // The day-of-week field is left 0; SystemTimeToFileTime ignores it.
    SYSTEMTIME fields = {year, month, 0, day, hour, minute, second, 0};
    FILETIME time;
    EXPECT_TRUE(SystemTimeToFileTime(&fields, &time));
    // Joins the two halves into one count of 100-nanosecond intervals, the same form
    // ParseIssuedTime returns.
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

TEST(IndexFreshness, IssuedTimesAreStrictUtc)
{
    struct Case
    {
        const wchar_t* text;
        bool valid;
    };
    // Only the form YYYY-MM-DDThh:mm:ssZ with a real calendar date is valid: 2028 and 2000 are
    // leap years, 2100 is not, and 1600 lies before 1601, where FILETIME counting begins.
    const Case cases[] = {
        {L"2030-02-28T23:59:59Z", true},
        {L"2028-02-29T00:00:00Z", true},
        {L"2030-02-29T00:00:00Z", false},
        {L"2030-13-01T00:00:00Z", false},
        {L"2030-00-10T00:00:00Z", false},
        {L"2030-01-01T24:00:00Z", false},
        {L"2030-01-01T00:60:00Z", false},
        {L"2030-01-01T00:00:60Z", false},
        {L"2030-04-31T00:00:00Z", false},
        {L"2100-02-29T00:00:00Z", false},
        {L"2000-02-29T00:00:00Z", true},
        {L"1600-12-31T23:59:59Z", false},
        {L"2030-01-01 00:00:00Z", false},
        {L"2030-01-01T00:00:00", false},
        {L"2030-01-01T00:00:00+01:00", false},
        {L"2030-1-01T00:00:00Z", false},
        {L"+030-01-01T00:00:00Z", false},
        {L"", false},
    };
    for (const Case& c : cases)
    {
        ULONGLONG time = 0;
        EXPECT_EQ(ParseIssuedTime(c.text, time), c.valid) << Narrow(c.text);
    }
    ULONGLONG time = 0;
    ASSERT_TRUE(ParseIssuedTime(L"2030-02-28T23:59:58Z", time));
    // The parsed time equals SystemTimeToFileTime's count for the same fields.
    EXPECT_EQ(time, FileTimeOf(2030, 2, 28, 23, 59, 58));
}

TEST(IndexFreshness, Rules)
{
    const ULONGLONG now = FileTimeOf(2030, 6, 1, 12, 0, 0);
    // One second after now, so an expiry exactly equal to now counts as Expired.
    const wchar_t* future = L"2030-06-01T12:00:01Z";
    struct Case
    {
        IndexIssued issued;
        const wchar_t* channel;
        ULONGLONG highest;
        IndexFreshness result;
    };
    // A model matches regardless of case, but a channel must match exactly. A serial equal to the
    // highest one is still Fresh, while a lower one is Replayed. A serial must be plain digits
    // with no sign or trailing space that fit in 64 bits, so 20 digits is Malformed.
    const Case cases[] = {
        {{true, L"5", future, L"Release", L"Pellar D22"}, L"Release", 0, IndexFreshness::Fresh},
        {{true, L"5", future, L"Release", L"PELLAR d22"}, L"Release", 5, IndexFreshness::Fresh},
        {{true, L"6", future, L"Debug", L"Pellar D22"}, L"Debug", 5, IndexFreshness::Fresh},
        {{true, L"4", future, L"Release", L"Pellar D22"}, L"Release", 5, IndexFreshness::Replayed},
        {{true, L"5", L"2030-06-01T12:00:00Z", L"Release", L"Pellar D22"}, L"Release", 0,
         IndexFreshness::Expired},
        {{true, L"5", future, L"Debug", L"Pellar D22"}, L"Release", 0,
         IndexFreshness::OtherChannel},
        {{true, L"5", future, L"release", L"Pellar D22"}, L"Release", 0,
         IndexFreshness::OtherChannel},
        {{true, L"5", future, L"Release", L"Pellar D23"}, L"Release", 0,
         IndexFreshness::OtherModel},
        {{true, L"5", future, L"Release", L""}, L"Release", 0, IndexFreshness::OtherModel},
        {{false, L"", L"", L"", L""}, L"Release", 0, IndexFreshness::Missing},
        {{true, L"", future, L"Release", L"Pellar D22"}, L"Release", 0, IndexFreshness::Malformed},
        {{true, L"-5", future, L"Release", L"Pellar D22"}, L"Release", 0,
         IndexFreshness::Malformed},
        {{true, L"5 ", future, L"Release", L"Pellar D22"}, L"Release", 0,
         IndexFreshness::Malformed},
        {{true, L"12345678901234567890", future, L"Release", L"Pellar D22"}, L"Release", 0,
         IndexFreshness::Malformed},
        {{true, L"5", L"tomorrow", L"Release", L"Pellar D22"}, L"Release", 0,
         IndexFreshness::Malformed},
    };
    for (const Case& c : cases)
    {
        ULONGLONG serial = 0;
        EXPECT_EQ(JudgeIndexFreshness(c.issued, c.channel, L"Pellar D22", c.highest, now, serial),
                  c.result)
            << Narrow(c.issued.strSerial) << " " << Narrow(c.issued.strExpires) << " "
            << Narrow(c.issued.strChannel) << " " << Narrow(c.issued.strModel);
    }
    ULONGLONG serial = 0;
    // A 19-digit serial fits in a ULONGLONG and comes back through serial.
    EXPECT_EQ(JudgeIndexFreshness({true, L"1234567890123456789", future, L"Release", L"Pellar D22"},
                                  L"Release", L"Pellar D22", 0, now, serial),
              IndexFreshness::Fresh);
    EXPECT_EQ(serial, 1234567890123456789ull);
}

class IndexSerialStore : public testing::Test
{
protected:
    // Deleting the key tree on both sides means each test starts with no stored serials and leaves
    // none behind.
    void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kIndexSerialKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, kIndexSerialKey); }
};

TEST_F(IndexSerialStore, OnlyRisesAndKeepsChannelsAndModelsApart)
{
    // A channel and model with no stored value read as 0.
    EXPECT_EQ(ReadHighestIndexSerial(L"Release", L"Pellar D22"), 0u);
    EXPECT_TRUE(RaiseHighestIndexSerial(L"Release", L"Pellar D22", 5));
    // A lower serial under the same model in different case still returns TRUE but does not lower
    // the stored 5.
    EXPECT_TRUE(RaiseHighestIndexSerial(L"Release", L"pellar d22", 4));
    EXPECT_TRUE(RaiseHighestIndexSerial(L"Debug", L"Pellar D22", 9));
    EXPECT_EQ(ReadHighestIndexSerial(L"Release", L"PELLAR D22"), 5u);
    EXPECT_EQ(ReadHighestIndexSerial(L"Debug", L"Pellar D22"), 9u);
    EXPECT_EQ(ReadHighestIndexSerial(L"Release", L"K404"), 0u);
    // Serials above 32 bits are stored and read back without being cut.
    EXPECT_TRUE(RaiseHighestIndexSerial(L"Release", L"Pellar D22", 0x100000000ull));
    EXPECT_EQ(ReadHighestIndexSerial(L"Release", L"Pellar D22"), 0x100000000ull);

    // Beside the shared key, which a self-update deletes and restores.
    CRegKey key;
    // Opens the channel's subkey directly to check that the serial is stored as a REG_QWORD value
    // named after the model.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Vexa\\Vexa Kestrel Catalogue\\Release",
                            0, KEY_QUERY_VALUE, key.Put()),
              ERROR_SUCCESS);
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key.Get(), L"Pellar D22", nullptr, &type, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_QWORD));
}

}  // namespace
