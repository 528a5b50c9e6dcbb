// The library search limit of the updater's start: a library planted in the
// working folder under a name the process asks for is not loaded.
#include "DllSearch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"

namespace {

// A Linux path of the build as Wine's Z: drive shows it.
std::wstring WindowsPathOf(const char* linuxPath)
{
    std::wstring path = L"Z:";
    for (const char* c = linuxPath; *c; ++c)
        path += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    return path;
}

TEST(DllSearchTest, ALibraryPlantedInTheWorkingFolderIsNotLoaded)
{
    CTempFolder folder;
    // Two copies: a library once loaded is found by its name alone.
    const std::wstring probe = folder.File(L"kestrel_probe.dll");
    const std::wstring planted = folder.File(L"kestrel_planted.dll");
    ASSERT_TRUE(CopyFileW(WindowsPathOf(KESTREL_PLANTED_DLL).c_str(), probe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(probe.c_str(), planted.c_str(), FALSE));
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));

    // Found there by name before the limit: the plant is a working library.
    HMODULE before = LoadLibraryW(L"kestrel_probe.dll");
    ASSERT_NE(before, nullptr);
    FreeLibrary(before);

    ASSERT_TRUE(LimitDllSearchToSystemFolder());
    EXPECT_EQ(LoadLibraryW(L"kestrel_planted.dll"), nullptr);
    // The system's own libraries still load by name, and a full path still
    // loads what it names.
    HMODULE system = LoadLibraryW(L"version.dll");
    EXPECT_NE(system, nullptr);
    FreeLibrary(system);
    HMODULE byPath = LoadLibraryW(planted.c_str());
    EXPECT_NE(byPath, nullptr);
    FreeLibrary(byPath);

    wchar_t systemFolder[MAX_PATH] = {};
    GetSystemDirectoryW(systemFolder, MAX_PATH);
    SetCurrentDirectoryW(systemFolder);
}

}  // namespace
