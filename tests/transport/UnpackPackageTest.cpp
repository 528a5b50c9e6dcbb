/*
 * Tests UnpackPackage, which extracts a zip archive into the folder that holds it. Each test gets
 * a fresh CTempFolder with a package folder "1" inside it, and archives are either fixture copies
 * or stored zips packed on the spot. Results are checked through the return code (0,
 * UNPACK_E_FORMAT, UNPACK_E_FILE or UNPACK_E_CANCELLED) and through the files that appear or stay
 * absent. The last tests run StartUnpackWorker with an UnpackJob, which writes its result through
 * plInstallError and can run a checkPackage callback on the open archive before extracting.
 */
#include "UnpackPackage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StoredZip.h"
#include "TestFiles.h"
#include "ZipFixtures.h"

namespace {

// Gives -1 for a missing file; otherwise it joins the two 32-bit halves, so high 1 and low 5 give
// 4294967301.
LONGLONG FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

class UnpackPackageTest : public testing::Test
{
protected:
    // Packages sit one level down, so a file that escaped would land in
    // the scratch folder itself.
    UnpackPackageTest() : m_package(m_folder.Path() + L"\\1")
    {
        // m_package is built from m_folder.Path(), which works only because m_folder is declared
        // before m_package and so is constructed first.
        CreateDirectoryW(m_package.c_str(), nullptr);
    }

    std::wstring Fixture(const wchar_t* name) { return CopyFixture(name, m_package); }
    // Always writes package.zip, and CREATE_ALWAYS replaces any earlier one, so loops that pack
    // again reuse the same archive path.
    std::wstring Packed(const std::vector<StoredEntry>& entries)
    {
        std::wstring path = m_package + L"\\package.zip";
        std::string bytes = PackStoredZip(entries);
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
        CloseHandle(file);
        return path;
    }
    std::wstring In(const wchar_t* relative) const { return m_package + L"\\" + relative; }

    CTempFolder m_folder;
    std::wstring m_package;
    // Stays 0 unless a test sets it; UnpackPackage reads it through the pointer it is given.
    volatile LONG m_lCancel = 0;
};

TEST_F(UnpackPackageTest, ExtractsFilesFoldersTimesAndAttributes)
{
    // ASSERT stops the test here, so the file checks never run against a failed extraction.
    ASSERT_EQ(UnpackPackage(Fixture(L"basic.zip").c_str(), &m_lCancel), 0);

    EXPECT_EQ(ReadFileBytes(In(L"readme.txt")), kReadmeText);
    EXPECT_EQ(ReadFileBytes(In(L"setup.exe")), FixturePattern(100000, 7));
    EXPECT_EQ(ReadFileBytes(In(L"docs\\guide.txt")), GuideText());
    EXPECT_EQ(ReadFileBytes(In(L"locked.txt")), "read-only");
    EXPECT_TRUE(GetFileAttributesW(In(L"docs").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // Attributes come from the archive: locked.txt is read-only and readme.txt is not.
    EXPECT_TRUE(GetFileAttributesW(In(L"locked.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(GetFileAttributesW(In(L"readme.txt").c_str()) & FILE_ATTRIBUTE_READONLY);

    // The archive's stamp is local time: 2009-05-20 13:45:30.
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExW(In(L"setup.exe").c_str(), GetFileExInfoStandard, &data));
    // The file time is UTC, so it is converted to local time before being compared with the
    // archive's stamp.
    SYSTEMTIME utc, local;
    FileTimeToSystemTime(&data.ftLastWriteTime, &utc);
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    EXPECT_EQ(local.wYear, 2009);
    EXPECT_EQ(local.wMonth, 5);
    EXPECT_EQ(local.wDay, 20);
    EXPECT_EQ(local.wHour, 13);
    EXPECT_EQ(local.wMinute, 45);
    EXPECT_EQ(local.wSecond, 30);
}

TEST_F(UnpackPackageTest, StubInFrontAndDataDescriptorsExtractEveryEntry)
{
    // Both fixtures unpack into the same folder one after the other.
    for (const wchar_t* fixture : {L"stub.zip", L"descriptor.zip"})
    {
        ASSERT_EQ(UnpackPackage(Fixture(fixture).c_str(), &m_lCancel), 0);
        EXPECT_EQ(ReadFileBytes(In(L"setup.exe")), FixturePattern(100000, 7));
        EXPECT_EQ(ReadFileBytes(In(L"docs\\guide.txt")), GuideText());
        // locked.txt comes out read-only, so its attribute is cleared before the second fixture
        // writes it again.
        SetFileAttributesW(In(L"locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(UnpackPackageTest, BadArchivesAreFormatFailures)
{
    // Each damaged fixture is copied into the same package folder and must be refused as a format
    // failure, not a file failure.
    for (const wchar_t* fixture : {L"corrupt_deflate.zip", L"short_deflate.zip", L"empty.zip",
                                   L"comment_65514.zip", L"method_mismatch.zip"})
    {
        EXPECT_EQ(UnpackPackage(Fixture(fixture).c_str(), &m_lCancel), UNPACK_E_FORMAT)
            << Narrow(fixture);
    }
    // A deflate stream that ends early never leaves a file longer than it delivered.
    EXPECT_LT(FileSize(In(L"setup.exe")), 100000 + 1000);
}

TEST_F(UnpackPackageTest, NamesThatLeaveThePackageFolderWriteNothingOutside)
{
    // Each name either leaves the package folder (parent steps, roots, drives, UNC or device
    // paths, a stream suffix) or names a reserved device. Device names are refused with or without
    // an extension or a trailing space.
    const char* const kEscapes[] = {
        "../kestrel-escape.txt",
        "..\\kestrel-escape.txt",
        "sub/../../kestrel-escape.txt",
        ".. /kestrel-escape.txt",
        "...\\kestrel-escape.txt",
        "/kestrel-escape.txt",
        "\\kestrel-escape.txt",
        "C:/kestrel-escape.txt",
        "C:kestrel-escape.txt",
        "//server/share/kestrel-escape.txt",
        "\\\\?\\C:\\kestrel-escape.txt",
        "\\\\.\\C:\\kestrel-escape.txt",
        "good.txt:kestrel-escape",
        "CON",
        "sub/nul.txt",
        "aux .log",
        "LPT1",
        "com9.txt",
        "CONOUT$",
    };
    for (const char* name : kEscapes)
    {
        // The bad name follows an ordinary entry, so the archive as a whole must fail rather than
        // skip it.
        std::wstring archive = Packed({{"first.txt", "1"}, {name, "escaped"}});
        EXPECT_EQ(UnpackPackage(archive.c_str(), &m_lCancel), UNPACK_E_FORMAT) << name;
        EXPECT_FALSE(PathExists(m_folder.File(L"kestrel-escape.txt"))) << name;
        EXPECT_FALSE(PathExists(L"C:\\kestrel-escape.txt")) << name;
        EXPECT_FALSE(PathExists(L"\\kestrel-escape.txt")) << name;
        // The stream name "good.txt:kestrel-escape" must not create good.txt either.
        EXPECT_FALSE(PathExists(In(L"good.txt"))) << name;
    }
}

TEST_F(UnpackPackageTest, OrdinaryNamesWithDotsAndDeviceLikeWordsExtract)
{
    // These look close to the refused names but stay inside the folder: "./a.txt" lands as a.txt,
    // both separators nest folders, dots inside a name are kept, and CONFIG.SYS and COM10 are not
    // reserved, unlike CON and COM9.
    std::wstring archive = Packed({{"./a.txt", "a"},
                                   {"sub/b.txt", "b"},
                                   {"sub\\deeper\\c.txt", "c"},
                                   {"x..y.txt", "x"},
                                   {"..hidden", "h"},
                                   {"CONFIG.SYS", "k"},
                                   {"COM10.txt", "m"},
                                   {"folder/", ""}});
    ASSERT_EQ(UnpackPackage(archive.c_str(), &m_lCancel), 0);
    EXPECT_EQ(ReadFileBytes(In(L"a.txt")), "a");
    EXPECT_EQ(ReadFileBytes(In(L"sub\\b.txt")), "b");
    EXPECT_EQ(ReadFileBytes(In(L"sub\\deeper\\c.txt")), "c");
    EXPECT_EQ(ReadFileBytes(In(L"x..y.txt")), "x");
    EXPECT_EQ(ReadFileBytes(In(L"..hidden")), "h");
    EXPECT_EQ(ReadFileBytes(In(L"CONFIG.SYS")), "k");
    EXPECT_EQ(ReadFileBytes(In(L"COM10.txt")), "m");
    EXPECT_FALSE(PathExists(In(L"folder")));  // a folder entry creates nothing
}

TEST_F(UnpackPackageTest, ArchiveGivenWithoutAFolderUnpacksIntoTheCurrentOne)
{
    // The archive lands at m_package\package.zip and is then opened by its bare name.
    Packed({{"sub/b.txt", "b"}});
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(m_package.c_str());
    const LONG result = UnpackPackage(L"package.zip", &m_lCancel);
    // The previous folder is restored before any check, so a failure cannot leave later tests in
    // the package folder.
    SetCurrentDirectoryW(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(In(L"sub\\b.txt")), "b");
}

TEST_F(UnpackPackageTest, NameOf1024BytesIsAFormatFailure)
{
    // A name of exactly 1024 bytes is already refused.
    std::wstring archive = Packed({{std::string(1024, 'n'), "x"}});
    EXPECT_EQ(UnpackPackage(archive.c_str(), &m_lCancel), UNPACK_E_FORMAT);
}

// Wine lets root overwrite a read-only file, so the tests block the file
// with one held open without sharing, or with a folder of its name.
TEST_F(UnpackPackageTest, FileThatCannotBeCreatedIsAFileFailure)
{
    const std::wstring blocker = In(L"setup.exe");
    {
        // Opened with no sharing, the handle keeps UnpackPackage from creating setup.exe until the
        // handle closes at the end of this block.
        CFileHandle held(CreateFileW(blocker.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(UnpackPackage(Fixture(L"basic.zip").c_str(), &m_lCancel), UNPACK_E_FILE);
        EXPECT_EQ(ReadFileBytes(In(L"readme.txt")), kReadmeText);  // entries before it stay
    }
    // The blocking file stays empty, so the failed entry wrote nothing into it.
    EXPECT_EQ(ReadFileBytes(blocker), "");
    EXPECT_FALSE(PathExists(In(L"docs")));  // nothing after it

    DeleteFileW(blocker.c_str());
    // A folder with the entry's name blocks the file a second way.
    ASSERT_TRUE(CreateDirectoryW(blocker.c_str(), nullptr));
    EXPECT_EQ(UnpackPackage(Fixture(L"basic.zip").c_str(), &m_lCancel), UNPACK_E_FILE);
}

// Runs only on the small disk that run-on-full-disk.sh mounts: the package
// fits, its second file does not.
TEST_F(UnpackPackageTest, FullDiskIsAFileFailure)
{
    wchar_t disk[MAX_PATH];
    // Without the variable the test is skipped rather than failed.
    if (!GetEnvironmentVariableW(L"KESTREL_FULL_DISK", disk, MAX_PATH))
        GTEST_SKIP() << "needs the small disk of run-on-full-disk.sh";
    const std::wstring full = disk;
    // The archive is copied onto the small disk, so its entries are written there too.
    const std::wstring archive = CopyFixture(L"basic.zip", full);
    EXPECT_EQ(UnpackPackage(archive.c_str(), &m_lCancel), UNPACK_E_FILE);
    EXPECT_EQ(ReadFileBytes(full + L"\\readme.txt"), kReadmeText);
    // setup.exe is cut short by the full disk, and the entries after it are never reached.
    EXPECT_LT(ReadFileBytes(full + L"\\setup.exe").size(), 100000u);
    EXPECT_FALSE(PathExists(full + L"\\docs"));
}

TEST_F(UnpackPackageTest, MissingArchiveIsAFileFailure)
{
    // A missing archive is a file failure, not a format failure.
    EXPECT_EQ(UnpackPackage(In(L"none.zip").c_str(), &m_lCancel), UNPACK_E_FILE);
}

TEST_F(UnpackPackageTest, CancelDuringALargeEntryStopsAfterIt)
{
    volatile LONG result = 0;
    UnpackJob job;
    job.strArchivePath = Fixture(L"large.zip");
    job.plCancel = &m_lCancel;
    job.plInstallError = &result;
    const std::wstring big = In(L"big.bin");

    CHandle worker = StartUnpackWorker(job);
    ASSERT_TRUE(worker);
    // Polls until big.bin has bytes or the worker has already ended, so the cancel lands during
    // the large entry.
    while (FileSize(big) <= 0 && WaitForSingleObject(worker.Get(), 0) == WAIT_TIMEOUT)
        Sleep(1);
    // Set atomically, because the worker thread reads the flag while it writes.
    InterlockedExchange(&m_lCancel, 1);
    ASSERT_EQ(WaitForSingleObject(worker.Get(), 60000), WAIT_OBJECT_0);

    EXPECT_EQ(result, UNPACK_E_CANCELLED);
    EXPECT_GT(FileSize(big), 0);
    EXPECT_LT(FileSize(big), 256LL * 1024 * 1024);
    // The partial file is a whole number of 0x4000-byte blocks, so writing stops on a block
    // boundary; three blocks would be 49152 bytes.
    EXPECT_EQ(FileSize(big) % 0x4000, 0);
    // Cancelling stops the run, so later entries are never created.
    EXPECT_FALSE(PathExists(In(L"after.txt")));
}

TEST_F(UnpackPackageTest, WorkerLeavesTheResultOfAWholeRun)
{
    // Starting at -1 shows whether the worker really stored its result, since success is 0.
    volatile LONG result = -1;
    UnpackJob job;
    job.strArchivePath = Fixture(L"basic.zip");
    job.plCancel = &m_lCancel;
    job.plInstallError = &result;
    CHandle worker = StartUnpackWorker(job);
    ASSERT_EQ(WaitForSingleObject(worker.Get(), 60000), WAIT_OBJECT_0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(In(L"setup.exe")), FixturePattern(100000, 7));
}

TEST_F(UnpackPackageTest, WhatTheCheckReadIsWhatIsUnpacked)
{
    const std::wstring path = Packed({{"setup.exe", "checked bytes"}});
    const std::string packed = ReadFileBytes(path);
    std::string seen;
    std::vector<DWORD> rewriteErrors;
    volatile LONG result = -1;
    UnpackJob job;
    job.strArchivePath = path;
    job.plCancel = &m_lCancel;
    job.plInstallError = &result;
    job.checkPackage = [&](HANDLE hPackage) -> LONG {
        // One extra byte is requested so that a longer file would show up as a mismatch.
        seen.resize(packed.size() + 1);
        DWORD read = 0;
        ReadFile(hPackage, &seen[0], static_cast<DWORD>(seen.size()), &read, nullptr);
        seen.resize(read);
        // After the check, another program tries to put other bytes there:
        // written over, replaced by a renamed file, or deleted and made anew.
        const std::wstring other =
            m_folder.WriteBytes(L"other.zip", PackStoredZip({{"setup.exe", "changed bytes"}}));
        // The following writes, deletes and replacements are expected to fail while the worker
        // holds the archive open.
        HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        rewriteErrors.push_back(writer == INVALID_HANDLE_VALUE ? GetLastError() : 0);
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        rewriteErrors.push_back(DeleteFileW(path.c_str()) ? 0 : GetLastError());
        rewriteErrors.push_back(
            MoveFileExW(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : GetLastError());
        // Returning 0 lets the worker go on to unpack.
        return 0;
    };
    CHandle worker = StartUnpackWorker(job);
    ASSERT_EQ(WaitForSingleObject(worker.Get(), 60000), WAIT_OBJECT_0);

    // The check read exactly the bytes that were packed.
    EXPECT_TRUE(seen == packed);
    // Sharing violations; replacing by a rename is refused as access denied
    // on some systems.
    ASSERT_EQ(rewriteErrors.size(), 3u);
    EXPECT_EQ(rewriteErrors[0], static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(rewriteErrors[1], static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_NE(rewriteErrors[2], 0u);
    EXPECT_EQ(result, 0);
    // The bytes extracted are the checked ones, not the bytes from other.zip.
    EXPECT_EQ(ReadFileBytes(In(L"setup.exe")), "checked bytes");
    // The archive itself is unchanged after all three attempts.
    EXPECT_TRUE(ReadFileBytes(path) == packed);
}

TEST_F(UnpackPackageTest, RefusedByTheCheckNothingIsUnpacked)
{
    volatile LONG result = -1;
    UnpackJob job;
    job.strArchivePath = Packed({{"setup.exe", "bytes"}});
    job.plCancel = &m_lCancel;
    job.plInstallError = &result;
    // A nonzero return from the check becomes the job's result and stops the unpacking.
    job.checkPackage = [](HANDLE) -> LONG { return static_cast<LONG>(0x80010005); };
    CHandle worker = StartUnpackWorker(job);
    ASSERT_EQ(WaitForSingleObject(worker.Get(), 60000), WAIT_OBJECT_0);
    // The status comes back unchanged, compared in hex.
    EXPECT_EQ(HexStatus(result), "80010005");
    // Refused by the check, the archive writes nothing.
    EXPECT_FALSE(PathExists(In(L"setup.exe")));
}

}  // namespace
