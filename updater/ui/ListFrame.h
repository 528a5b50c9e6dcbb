// The update list's frame: the column header above the tree, the horizontal
// scroll bar below it, and the horizontal scrolling of both by moving and
// clipping the windows.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "ListChildren.h"
#include "UniqueHandle.h"

// Column alignments of InsertColumn.
constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 1;
constexpr int kAlignCentre = 2;

class CListFrame
{
public:
    // Creates the header at the top of the list frame rcFrame (hParent's
    // client coordinates); its notifications go to hParent.
    bool CreateHeader(HWND hParent, const RECT& rcFrame, HFONT hFont);
    // Where the tree goes: below the header, down to the frame's bottom
    // edge (over the scroll bar's place while the bar is hidden).
    RECT GetTreeLayout() const;
    // Creates the scroll bar below the tree, whose scroll messages go to
    // the parent, and lays out the tree, header and bar.
    void AttachTree(HWND hTree);
    // The tree is gone: nothing is laid out any more.
    void DetachTree() { m_hTree = nullptr; }

    HWND GetHeader() const { return m_hHeader; }
    HWND GetScrollBar() const { return m_hScrollBar; }

    // Columns: alignment kAlignLeft, kAlignRight or kAlignCentre; width -1
    // leaves the header's default.
    int InsertColumn(int nIndex, const wchar_t* pszCaption, int nAlignment, int nWidth);
    int GetColumnWidth(int nColumn) const;
    int GetColumnAlignment(int nColumn) const;
    int GetColumnCount() const { return m_nColumns; }
    int GetTotalWidth() const { return m_nTotalWidth; }
    // Horizontal offset of the rows, 0 or negative.
    int GetScrollOffset() const { return m_nScrollOffset; }

    // A header item changed its width.
    void OnHeaderItemChanged();
    // A request of the scroll bar with its thumb position.
    void OnHScroll(int nRequest, int nThumb);
    // Shows, hides and sizes the bar for the columns' width and places the
    // tree and the header for the scroll offset.
    void UpdateScrollBar();
    // Lays out again when the tree's vertical bar came or went since the
    // last layout; true when it did.
    bool CheckVScrollChange();

private:
    void RecalcTotalWidth();
    int VisibleWidth() const;
    bool HasVScroll() const;
    void ApplyScrollOffset(int nOffset, int nTreeBottom);
    void PlaceClipped(HWND hWnd, const RECT& rcPlace, int nOffset, int nWidth, int nHeight);

    HWND m_hParent = nullptr;
    HWND m_hHeader = nullptr;
    HWND m_hScrollBar = nullptr;
    HWND m_hTree = nullptr;
    CImageList m_imlHeader;

    // Layout inside the list frame.
    RECT m_rcHeader = {};
    RECT m_rcTree = {};  // above the scroll bar
    RECT m_rcScroll = {};
    int m_nFrameWidth = 0;
    // Where the header was last placed: its offset and right edge.
    int m_nHeaderOffset = 0;
    int m_nHeaderRight = 0;

    int m_nColumns = 0;
    int m_nTotalWidth = 0;
    int m_nScrollOffset = 0;
    bool m_bHadVScroll = false;
};
