/*
 * Thin wrappers over the window and image list calls that the list's parts share, each taking the
 * running module as its instance.
 */
#include "ListChildren.h"

#include "SkinResource.h"

namespace {

constexpr int kStripImageSize = 16;
constexpr int kStripGrow = 10;

}  // namespace

HWND CreateListChild(HWND hParent, const wchar_t* pszClass, DWORD dwStyle, const RECT& rect, int nId)
{
    // A child window takes its control id in the menu parameter.
    return CreateWindowExW(0, pszClass, L"", WS_CHILD | dwStyle, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, hParent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(nId)),
                           GetModuleHandleW(nullptr), nullptr);
}

void MoveListChild(HWND hWnd, int nLeft, int nTop, int nWidth, int nHeight)
{
    SetWindowPos(hWnd, nullptr, nLeft, nTop, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

HIMAGELIST LoadListImages(COLORREF crMask)
{
    // Images are 16 pixels square; the list grows by 10 images at a time.
    return ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_IMAGE_STRIP),
                                kStripImageSize, kStripGrow, crMask, IMAGE_BITMAP, 0);
}
