/*
 * Tests DownloadFile and DownloadPackage against the local test server. CTestDownloadOwner stands
 * in for the window that receives progress, errors, status lines and history records. Its
 * m_onEvent hook lets a test act, usually by cancelling, as each event arrives. Paths beginning
 * with _fault/ ask the test server to misbehave in a named way. The table test fixes how each
 * final status maps to a user message and whether the package is kept, and the package tests check
 * that these mappings reach the status line and history.
 */
#include "DownloadFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HttpDownload.h"
#include "ServerLocation.h"
#include "TestDownloadOwner.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "TraceCapture.h"
#include "UpdateItem.h"

namespace {

// Only DL_COMPLETE and DL_E_CANCELLED keep the package. Any status with no user message, zero
// included, maps to 0. For example, DL_E_TOO_LONG maps to kStringPackageChanged and drops the
// package.
TEST(PackageResultTest, EveryFinalStatus)
{
    struct Case
    {
        LONG status;
        UINT message;
        bool kept;
    };
    const Case cases[] = {
        {DL_COMPLETE, 0, true},
        {DL_E_CANCELLED, 0, true},  // its own status line, no record
        {DL_E_LOCAL_FILE, kStringUnableToCreateLocalFile, false},
        {DL_E_WRITE, kStringDiskFull, false},
        {DL_E_URL, kStringFileNotOnServer, false},
        {DL_E_HTTP_STATUS, kStringFileNotOnServer, false},
        {DL_E_TOO_LONG, kStringPackageChanged, false},
        {DL_E_TIMEOUT, kStringServerSilent, false},
        {0, 0, false},
        {DL_E_THREAD, 0, false},
        {DL_E_OPEN, 0, false},
        {DL_E_CONNECT, 0, false},
        {DL_E_CALLBACK, 0, false},
        {DL_E_REQUEST, 0, false},  // after a cancel
        {DL_E_READ, 0, false},     // after a cancel
    };
    for (const Case& c : cases)
    {
        // Shows the row's status in hex so a failing row can be told apart.
        SCOPED_TRACE(HexStatus(c.status));
        EXPECT_EQ(PackageFailureMessageId(c.status), c.message);
        EXPECT_EQ(IsPackageKept(c.status), c.kept);
    }
}

class DownloadFileTest : public testing::Test
{
protected:
    CTestDownloadOwner m_owner;
    CTempFolder m_folder;
};

TEST_F(DownloadFileTest, CancelledRunReturnsZeroWithoutRequest)
{
    PutServedFile(L"pub/never.zip", MakeContent(1000));
    // The request log grows over the whole run, so only the count added by this call is compared.
    size_t requestsBefore = ServerRequests().size();
    std::wstring local = m_folder.File(L"never.zip");
    // A cancel made before the call must return zero before any request, file or progress message.
    m_owner.Cancel();

    EXPECT_EQ(DownloadFile(m_owner, ServerUrl(L"pub/never.zip").c_str(), local.c_str(), TRUE), 0);

    EXPECT_EQ(ServerRequests().size(), requestsBefore);
    EXPECT_FALSE(PathExists(local));
    EXPECT_TRUE(m_owner.m_aProgress.empty());
}

TEST_F(DownloadFileTest, ProgressMessagesReachTheWindow)
{
    std::string body = MakeContent(64 * 1024);
    PutServedFile(L"pub/progress.zip", body);
    std::wstring local = m_folder.File(L"progress.zip");

    // Served through the drip fault, the body must yield at least one progress value strictly
    // between 0 and 100.
    LONG status =
        DownloadFile(m_owner, ServerUrl(L"_fault/drip=4096:10/pub/progress.zip").c_str(), local.c_str(), TRUE);

    EXPECT_EQ(HexStatus(status), HexStatus(DL_COMPLETE));
    EXPECT_TRUE(ReadFileBytes(local) == body);
    const std::vector<WPARAM>& progress = m_owner.m_aProgress;
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100u);
    bool sawPart = false;
    for (size_t i = 0; i < progress.size(); ++i)
    {
        sawPart = sawPart || (progress[i] > 0 && progress[i] < 100);
        if (i > 0)
        {
            // Repeated values are allowed here, since every posted message is kept, but progress
            // must never fall.
            EXPECT_GE(progress[i], progress[i - 1]);
        }
    }
    EXPECT_TRUE(sawPart);
    EXPECT_TRUE(m_owner.m_aError.empty());
}

TEST_F(DownloadFileTest, FailureIsPostedAndTracedWithoutProgressForTheIndex)
{
    std::wstring local = m_folder.File(L"missing.idx");
    CTraceCapture trace;

    // With posting on, the failure is posted with its status and traced as two lines: a fixed
    // second-last line, and a last line that starts with the same prefix.
    EXPECT_EQ(HexStatus(DownloadFile(m_owner, ServerUrl(L"pub/missing.zip").c_str(), local.c_str(), TRUE)),
              HexStatus(DL_E_HTTP_STATUS));
    ASSERT_FALSE(m_owner.m_aError.empty());
    EXPECT_EQ(static_cast<LONG>(m_owner.m_aError.back()), DL_E_HTTP_STATUS);
    ASSERT_GE(trace.Lines().size(), 2u);
    EXPECT_EQ(trace.Lines()[trace.Lines().size() - 2], L"DownloadFile : 80000007\n");
    EXPECT_EQ(trace.Lines().back().substr(0, 15), L"DownloadFile : ");

    // The index is fetched without any message to the window.
    m_owner.m_aError.clear();
    m_owner.m_aProgress.clear();
    // With FALSE as the last argument, as used for the index, the call must post neither errors
    // nor progress while returning the same status.
    EXPECT_EQ(HexStatus(DownloadFile(m_owner, ServerUrl(L"pub/missing.zip").c_str(), local.c_str(), FALSE)),
              HexStatus(DL_E_HTTP_STATUS));
    EXPECT_TRUE(m_owner.m_aError.empty());
    EXPECT_TRUE(m_owner.m_aProgress.empty());
}

TEST_F(DownloadFileTest, CancelDuringTheTransferAbortsIt)
{
    PutServedFile(L"pub/cancel.zip", MakeContent(400 * 1024));
    std::wstring local = m_folder.File(L"cancel.zip");
    // Runs on each owner event. Once progress reaches 5 the owner cancels, so the transfer stops
    // well before half the body.
    m_owner.m_onEvent = [](CTestDownloadOwner& owner) {
        if (!owner.m_aProgress.empty() && owner.m_aProgress.back() >= 5)
            owner.Cancel();
    };

    LONG status =
        DownloadFile(m_owner, ServerUrl(L"_fault/drip=4096:20/pub/cancel.zip").c_str(), local.c_str(), TRUE);

    // A cancel mid-transfer must end as DL_E_CANCELLED and remove the partial file.
    EXPECT_EQ(HexStatus(status), HexStatus(DL_E_CANCELLED));
    EXPECT_FALSE(PathExists(local));
    EXPECT_LT(m_owner.m_aProgress.back(), 50u);
}

// Package downloads go to the Temp folder beside the program, a 2 MiB file
// system in the test's own namespace.
class DownloadPackageTest : public DownloadFileTest
{
protected:
    // The item index 7 matches the "7" passed to DownloadPackage and the folder in which
    // ItemFolder expects the package.
    DownloadPackageTest() : m_setting(ServerBase())
    {
        m_item.bType = kItemTypeDriver;
        wcscpy(m_item.szTitle, L"LAN Driver");
        m_item.nIndex = 7;
    }
    ~DownloadPackageTest() override
    {
        // LocalPackage may be a file or, after LocalFileThatCannotBeCreated, a folder, so both
        // removals are tried. Each RemoveDirectoryW succeeds only on an empty folder.
        DeleteFileW(LocalPackage().c_str());
        RemoveDirectoryW(LocalPackage().c_str());
        RemoveDirectoryW(ItemFolder().c_str());
    }

    void SetZipPath(const wchar_t* path) { wcscpy(m_item.szZipPath, path); }
    std::wstring ItemFolder() const { return GetTempFolder() + L"\\7"; }
    std::wstring LocalPackage() const { return ItemFolder() + L"\\lan.zip"; }

    // Constructed from the test server's base address and held for the fixture's lifetime.
    CServerSetting m_setting;
    UpdateItem m_item;
};

TEST_F(DownloadPackageTest, CompletePackageIsStoredInTheItem)
{
    std::string body = MakeContent(50000);
    PutServedFile(L"pub/drivers/lan.zip", body);
    SetZipPath(L"pub/drivers/lan.zip");

    LONG status = DownloadPackage(m_owner, m_item, L"7");

    EXPECT_EQ(HexStatus(status), HexStatus(DL_COMPLETE));
    EXPECT_TRUE(IsPackageKept(status));
    // A kept package is reported through szPath, with no status line and no history record.
    EXPECT_EQ(std::wstring(m_item.szPath), LocalPackage());
    EXPECT_TRUE(ReadFileBytes(LocalPackage()) == body);
    EXPECT_TRUE(m_owner.m_aStatusLine.empty());
    EXPECT_TRUE(m_owner.m_aHistory.empty());
}

// Each final status as the user sees it: status line, history record, and
// whether the item stays in the run.
struct PackageCase
{
    const char* name;
    const wchar_t* zipPath;
    const wchar_t* message;  // null: none
    bool recorded;
    LONG status;
    // Compared with the body length: a signed size of 49999 against a 50000-byte body must fail as
    // too long.
    LONG size = 0;  // the item's signed size; 0: none given
};

TEST_F(DownloadPackageTest, FailuresAreShownRecordedAndDropTheItem)
{
    PutServedFile(L"pub/drivers/lan.zip", MakeContent(50000));
    // Three MiB cannot fit the 2 MiB Temp file system, which gives the disk-full row.
    PutServedFile(L"pub/big/lan.zip", MakeContent(3 * 1024 * 1024));
    const PackageCase cases[] = {
        {"missing on the server", L"pub/none/lan.zip", L"Unable to find the file on the remote server!", true,
         DL_E_HTTP_STATUS},
        {"server error", L"_fault/status=500/pub/drivers/lan.zip", L"Unable to find the file on the remote server!",
         true, DL_E_HTTP_STATUS},
        {"disk full", L"pub/big/lan.zip", L"Downloading abort due to insufficient disk free space!", true,
         DL_E_WRITE},
        {"body cut short", L"_fault/cut=1000/pub/drivers/lan.zip", L"Connection has been cancelled!", false,
         DL_E_CANCELLED},
        {"longer than its signed size", L"pub/drivers/lan.zip",
         L"The downloaded file is damaged or has been changed.", true, DL_E_TOO_LONG, 49999},
        {"endless", L"_fault/endless/pub/drivers/lan.zip",
         L"The downloaded file is damaged or has been changed.", true, DL_E_TOO_LONG, 50000},
    };
    for (const PackageCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // m_item and the recorders are reused across rows, so each row clears them and removes the
        // previous row's package first.
        m_owner.m_aStatusLine.clear();
        m_owner.m_aHistory.clear();
        DeleteFileW(LocalPackage().c_str());
        SetZipPath(c.zipPath);
        m_item.nSize = c.size;

        LONG status = DownloadPackage(m_owner, m_item, L"7");

        EXPECT_EQ(HexStatus(status), HexStatus(c.status));
        // Only a cancelled package stays in the run. A cut-short body shows a status line but
        // writes no history record.
        EXPECT_EQ(IsPackageKept(status), c.status == DL_E_CANCELLED);
        ASSERT_EQ(m_owner.m_aStatusLine.size(), 1u);
        EXPECT_EQ(m_owner.m_aStatusLine[0], c.message);
        ASSERT_EQ(m_owner.m_aHistory.size(), c.recorded ? 1u : 0u);
        if (c.recorded)
        {
            EXPECT_FALSE(m_owner.m_aHistory[0].bStatus);
            EXPECT_EQ(m_owner.m_aHistory[0].strText, c.message);
            EXPECT_EQ(m_owner.m_aHistory[0].nType, kItemTypeDriver);
            EXPECT_EQ(m_owner.m_aHistory[0].strName, L"LAN Driver");
        }
        // Every failing row must leave szPath empty.
        EXPECT_EQ(m_item.szPath[0], L'\0');
        // Rows that end too long must leave no package file; the other rows may leave one.
        EXPECT_FALSE(PathExists(LocalPackage()) && c.status == DL_E_TOO_LONG);
    }
}

TEST_F(DownloadPackageTest, LocalFileThatCannotBeCreated)
{
    PutServedFile(L"pub/drivers/lan.zip", MakeContent(1000));
    SetZipPath(L"pub/drivers/lan.zip");
    // A folder in the package file's place.
    CreateDirectoryW(GetTempFolder().c_str(), nullptr);
    CreateDirectoryW(ItemFolder().c_str(), nullptr);
    ASSERT_TRUE(CreateDirectoryW(LocalPackage().c_str(), nullptr));

    EXPECT_EQ(HexStatus(DownloadPackage(m_owner, m_item, L"7")), HexStatus(DL_E_LOCAL_FILE));

    ASSERT_EQ(m_owner.m_aStatusLine.size(), 1u);
    EXPECT_EQ(m_owner.m_aStatusLine[0], L"Unable to create local file!");
    ASSERT_EQ(m_owner.m_aHistory.size(), 1u);
    EXPECT_EQ(m_owner.m_aHistory[0].strText, L"Unable to create local file!");
}

TEST_F(DownloadPackageTest, UnreachableServerIsRetriedWithOneRecord)
{
    // A second server setting, made inside the test, points at a local port where the test expects
    // no answer.
    CServerSetting closed(L"http://127.0.0.1:9");
    SetZipPath(L"pub/drivers/lan.zip");
    // The second failure in a row is the last one: cancel as it is shown.
    m_owner.m_onEvent = [](CTestDownloadOwner& owner) {
        int failures = 0;
        for (const std::wstring& line : owner.m_aStatusLine)
            failures += line == L"Fail to connect to VEXA web server!";
        if (failures == 2)
            owner.Cancel();
    };

    LONG status = DownloadPackage(m_owner, m_item, L"7");

    // Cancelled between retries, the run ends with DL_E_REQUEST and the package is dropped.
    EXPECT_EQ(HexStatus(status), HexStatus(DL_E_REQUEST));
    EXPECT_FALSE(IsPackageKept(status));
    // Each failure is followed by a new attempt line, two rounds in all.
    std::vector<std::wstring> expected = {
        L"Fail to connect to VEXA web server!",
        L"Download LAN Driver...",
        L"Fail to connect to VEXA web server!",
        L"Download LAN Driver...",
    };
    EXPECT_EQ(m_owner.m_aStatusLine, expected);
    // The repeated failure is recorded once, with type -1 rather than the item's type.
    ASSERT_EQ(m_owner.m_aHistory.size(), 1u);
    EXPECT_FALSE(m_owner.m_aHistory[0].bStatus);
    EXPECT_EQ(m_owner.m_aHistory[0].strText, L"Fail to connect to VEXA web server!");
    EXPECT_EQ(m_owner.m_aHistory[0].nType, -1);
}

}  // namespace
