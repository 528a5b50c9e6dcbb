/*
 * Records what a download reports to its owner, so tests can inspect it afterwards. The
 * constructor creates a window whose creation parameter is the object, and WindowProc turns
 * progress and error messages into entries in m_aProgress and m_aError. Status text and history
 * entries are appended to their own vectors. Every recorded event then calls m_onEvent, when one
 * is set, with the object.
 */
#include "TestDownloadOwner.h"

#include <gtest/gtest.h>

#include "DownloadFile.h"

namespace {

constexpr wchar_t kClassName[] = L"KestrelTestDownloadOwner";

// Maps the string ids the download code uses to English text; any other id records a non-fatal
// test failure and yields an empty string.
const wchar_t* EnglishText(UINT nStringId)
{
    switch (nStringId)
    {
    case kStringDownload:
        return L"Download";
    case kStringUnableToCreateLocalFile:
        return L"Unable to create local file!";
    case kStringConnectionCancelled:
        return L"Connection has been cancelled!";
    case kStringFailToConnect:
        return L"Fail to connect to VEXA web server!";
    case kStringFileNotOnServer:
        return L"Unable to find the file on the remote server!";
    case kStringDiskFull:
        return L"Downloading abort due to insufficient disk free space!";
    case kStringPackageChanged:
        return L"The downloaded file is damaged or has been changed.";
    case kStringServerSilent:
        return L"The download stopped: the server sent nothing for a minute.";
    default:
        ADD_FAILURE() << "unexpected string id " << nStringId;
        return L"";
    }
}

}  // namespace

CTestDownloadOwner::CTestDownloadOwner()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    RegisterClassW(&wc);  // fails harmlessly when already registered
    // The window is never shown. `this` travels as the creation parameter so WindowProc can store
    // it at WM_NCCREATE.
    m_hWnd = CreateWindowExW(0, kClassName, L"Vexa Kestrel", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                             nullptr, wc.hInstance, this);
    EXPECT_NE(m_hWnd, nullptr);
}

CTestDownloadOwner::~CTestDownloadOwner()
{
    DestroyWindow(m_hWnd);
}

LONG CTestDownloadOwner::ReadCancel()
{
    // Exchanging 0 for 0 never changes the flag, so this is an atomic read of a value another
    // thread may set.
    return InterlockedCompareExchange(&m_lCancel, 0, 0);
}

void CTestDownloadOwner::SetStatusText(int nStringId, const wchar_t* pszText)
{
    // As the main window shows them: "Download <title>...", or the string
    // alone, or the text as given.
    std::wstring line;
    // For example, kStringDownload with "lan 2.zip" gives "Download lan 2.zip...". Any other
    // positive id ignores pszText, and zero or a negative id records pszText alone.
    if (nStringId == static_cast<int>(kStringDownload))
        line = std::wstring(EnglishText(kStringDownload)) + L" " + pszText + L"...";
    else if (nStringId > 0)
        line = EnglishText(nStringId);
    else
        line = pszText;
    // The line is stored before the callback runs, so the callback already sees it.
    m_aStatusLine.push_back(line);
    if (m_onEvent)
        m_onEvent(*this);
}

std::wstring CTestDownloadOwner::LoadText(UINT nStringId)
{
    return EnglishText(nStringId);
}

void CTestDownloadOwner::AppendHistoryLog(BOOL bStatus, const wchar_t* pszText, int nType, const wchar_t* pszName)
{
    // A null name is stored as an empty string so the record always holds a valid string.
    m_aHistory.push_back({bStatus, pszText, nType, pszName ? pszName : L""});
}

LRESULT CALLBACK CTestDownloadOwner::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before WM_NCCREATE find no pointer stored yet, which is why pOwner is
    // checked for null below.
    if (uMsg == WM_NCCREATE)
    {
        auto* pCreate = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pCreate->lpCreateParams));
    }
    auto* pOwner = reinterpret_cast<CTestDownloadOwner*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (pOwner && (uMsg == WM_DOWNLOAD_PROGRESS || uMsg == WM_DOWNLOAD_ERROR))
    {
        (uMsg == WM_DOWNLOAD_PROGRESS ? pOwner->m_aProgress : pOwner->m_aError).push_back(wParam);
        if (pOwner->m_onEvent)
            pOwner->m_onEvent(*pOwner);
        // Handled messages return 0 without reaching DefWindowProcW.
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}
