#include "CheckedUnpack.h"

#include <gtest/gtest.h>

#include <string>

#include "PackageCheck.h"
#include "TestFiles.h"
#include "UpdateItem.h"
#include "WideText.h"

namespace {

const wchar_t* g_pszPackage = nullptr;
int g_nTicksWhileHeld = 0;

// Another program cannot open the package for writing while the worker
// holds it for its check and unpack.
bool HeldByTheWorker(const wchar_t* path)
{
    HANDLE file = CreateFileW(path, GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE)
    {
        CloseHandle(file);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

void CALLBACK CountTickWhileHeld(HWND, UINT, UINT_PTR, DWORD)
{
    if (HeldByTheWorker(g_pszPackage))
        ++g_nTicksWhileHeld;
}

TEST(CheckedUnpack, TheWaitingThreadKeepsDispatchingWhileALargePackageIsHashed)
{
    CTempFolder folder;
    UpdateItem item;
    CopyBounded(item.szPath, folder.WriteBytes(L"package.zip", std::string(96 << 20, 'k')).c_str());
    // A hash the file cannot match: the whole wait is the hashing, and
    // nothing is unpacked.
    CopyBounded(item.szSha256, std::wstring(64, L'0').c_str());
    item.bSha256 = TRUE;
    g_pszPackage = item.szPath;
    g_nTicksWhileHeld = 0;

    // Timer messages reach their procedure only when the thread dispatches.
    const UINT_PTR timer = SetTimer(nullptr, 0, 5, CountTickWhileHeld);
    ASSERT_NE(timer, 0u);
    volatile LONG lCancel = 0;
    volatile LONG lResult = -1;
    UnpackCheckedPackage(item, true, &lCancel, &lResult);
    KillTimer(nullptr, timer);

    EXPECT_EQ(HexStatus(lResult), HexStatus(PACKAGE_E_CHANGED));
    EXPECT_GT(g_nTicksWhileHeld, 0) << "no message was dispatched while the package was hashed";
    EXPECT_FALSE(HeldByTheWorker(item.szPath)) << "the worker let the package go";
}

}  // namespace
