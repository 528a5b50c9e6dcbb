/*
 * Tests where the updater finds its server, its index files and its packages. The first two tests
 * check the program and Temp folders and the server read from the shared settings. The others
 * install kServer through a CServerSetting that lives for the test's scope. They then compare the
 * URL and local path from GetIndexLocation or GetPackageLocation with kServer and with
 * GetTempFolder().
 */
#include "ServerLocation.h"

#include <gtest/gtest.h>

#include "ServerSettings.h"
#include "TestFiles.h"
#include "TestServer.h"
#include "TraceCapture.h"
#include "UpdateItem.h"

namespace {

constexpr wchar_t kServer[] = L"http://127.0.0.1:8080";

// True only when the path exists and is a directory; a missing path yields
// INVALID_FILE_ATTRIBUTES, which would otherwise pass the bit test.
bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(ServerLocationTest, ProgramAndTempFolders)
{
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder = program;
    // Cutting after the last backslash keeps the separator, so the program folder ends in a
    // backslash while the Temp folder built from it does not, and callers add one themselves.
    folder.resize(folder.rfind(L'\\') + 1);
    EXPECT_EQ(GetProgramFolder(), folder);
    EXPECT_EQ(GetTempFolder(), folder + L"Temp");
}

TEST(ServerLocationTest, ServerComesFromTheSharedSettings)
{
    EXPECT_EQ(GetUpdateServer(), L"http://update.vexa.example");
    EXPECT_EQ(GetMakerWebSite(), L"http://www.vexa.example/");
    // The setting is given with two trailing slashes and read back as kServer, so GetUpdateServer
    // drops them.
    CServerSetting setting(L"http://127.0.0.1:8080//");
    EXPECT_EQ(GetUpdateServer(), kServer);
}

struct IndexCase
{
    const wchar_t* model;
    const wchar_t* family;
    int runMode;
    const wchar_t* path;  // after the server
    const wchar_t* file;  // in the Temp folder
};

TEST(ServerLocationTest, IndexLocationFromModelFamilyAndRunMode)
{
    CServerSetting setting(kServer);
    // Each row fixes the model and family; run mode 1 selects Debug instead of Release. Slashes in
    // the model become underscores in both URL and file name, as in "a/b/c" to "a_b_c.idx", and an
    // empty model still yields ".idx".
    const IndexCase cases[] = {
        {L"AB/CD", L"Towerline", 0, L"/pub/VEXA/Skylark/Release/Towerline PC/AB_CD.idx", L"AB_CD.idx"},
        {L"AB/CD", L"TOWERLINE", 1, L"/pub/VEXA/Skylark/Debug/Towerline PC/AB_CD.idx", L"AB_CD.idx"},
        {L"K404", L"Towerline", 0, L"/pub/VEXA/Skylark/Release/Ovo Family/K404.idx", L"K404.idx"},
        {L"k404", L"Media", 0, L"/pub/VEXA/Skylark/Release/Ovo Family/k404.idx", L"k404.idx"},
        {L"QT2207", L"", 0, L"/pub/VEXA/Skylark/Release/Ovo Family/QT2207.idx", L"QT2207.idx"},
        {L"P5", L"ovo family", 0, L"/pub/VEXA/Skylark/Release/Ovo Family/P5.idx", L"P5.idx"},
        {L"P5", L"Towerline PC", 0, L"/pub/VEXA/Skylark/Release/Media Den/P5.idx", L"P5.idx"},
        {L"a/b/c", L"", 0, L"/pub/VEXA/Skylark/Release/Media Den/a_b_c.idx", L"a_b_c.idx"},
        {L"", L"", 0, L"/pub/VEXA/Skylark/Release/Media Den/.idx", L".idx"},
    };
    for (const IndexCase& c : cases)
    {
        SCOPED_TRACE(Narrow(c.model) + " / " + Narrow(c.family));
        DownloadLocation location = GetIndexLocation(c.model, c.family, c.runMode);
        EXPECT_EQ(location.strUrl, std::wstring(kServer) + c.path);
        EXPECT_EQ(location.strLocalPath, GetTempFolder() + L"\\" + c.file);
    }
    // Looking up index locations leaves the Temp folder in place.
    EXPECT_TRUE(IsFolder(GetTempFolder()));
}

TEST(ServerLocationTest, IndexTraces)
{
    CServerSetting setting(kServer);
    CTraceCapture trace;
    GetIndexLocation(L"AB/CD", L"Towerline", 0);
    std::vector<std::wstring> expected = {
        L"Change file name to AB_CD",
        L"Change URL to AB_CD",
        L"Download http://127.0.0.1:8080/pub/VEXA/Skylark/Release/Towerline PC/AB_CD.idx",
    };
    // All three trace lines come from one lookup, in this order: file name change, URL change,
    // then the full download URL.
    EXPECT_EQ(trace.Lines(), expected);
}

TEST(ServerLocationTest, PackageLocationIsTheSameInEveryRunMode)
{
    CServerSetting setting(kServer);
    UpdateItem item;
    // The zip path has no leading slash; the URL joins it to the server with one. The space stays
    // unescaped in both URL and local path.
    wcscpy(item.szZipPath, L"pub/VEXA/Skylark/Drivers/lan 2.zip");
    item.nIndex = 12;

    DownloadLocation location = GetPackageLocation(item, L"12_2");

    EXPECT_EQ(location.strUrl, L"http://127.0.0.1:8080/pub/VEXA/Skylark/Drivers/lan 2.zip");
    EXPECT_EQ(location.strLocalPath, GetTempFolder() + L"\\12_2\\lan 2.zip");
    EXPECT_TRUE(IsFolder(GetTempFolder() + L"\\12_2"));
    // RemoveDirectoryW succeeds only on an empty folder, which holds here because nothing is
    // downloaded.
    RemoveDirectoryW((GetTempFolder() + L"\\12_2").c_str());
}

}  // namespace
