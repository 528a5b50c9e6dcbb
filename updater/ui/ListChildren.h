// What the update list's parts share to make and place their windows.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "UniqueHandle.h"

// A child window of the class with the control id, at rect in the parent's
// client coordinates.
HWND CreateListChild(HWND hParent, const wchar_t* pszClass, DWORD dwStyle, const RECT& rect, int nId);

// Moves and sizes a window without touching its z-order or activation.
void MoveListChild(HWND hWnd, int nLeft, int nTop, int nWidth, int nHeight);

// The program's strip of 16-pixel list images with the mask colour.
HIMAGELIST LoadListImages(COLORREF crMask);

struct ImageListTraits
{
    static HIMAGELIST Invalid() noexcept { return nullptr; }
    static void Close(HIMAGELIST h) noexcept { ImageList_Destroy(h); }
};
using CImageList = CUniqueHandle<HIMAGELIST, ImageListTraits>;
