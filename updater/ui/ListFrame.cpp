/*
 * Lays out and horizontally scrolls the update list's header, tree and scroll bar inside one frame
 * rectangle. CreateHeader must come first: it fixes the header, tree and bar rectangles that
 * AttachTree, UpdateScrollBar and ApplyScrollOffset then use. Column widths live in the header
 * control, and m_nTotalWidth is summed again whenever a column is inserted or resized;
 * UpdateScrollBar sets the bar's range from that sum and the tree's visible width. The tree's
 * contents never scroll themselves: ApplyScrollOffset moves the tree and header windows left
 * through PlaceClipped and clips them with window regions.
 */
#include "ListFrame.h"

#include <algorithm>
#include <string>

#include "ListArithmetic.h"
#include "ListChildren.h"
#include "resource.h"

namespace {

bool GetHeaderItem(HWND header, int index, HDITEMW& item)
{
    // No header or a negative index fails, so the column getters fall back to width 0 and left
    // alignment.
    return header && index >= 0 &&
           SendMessageW(header, HDM_GETITEMW, index, reinterpret_cast<LPARAM>(&item)) != FALSE;
}

}  // namespace

bool CListFrame::CreateHeader(HWND hParent, const RECT& rcFrame, HFONT hFont)
{
    m_hParent = hParent;
    m_nFrameWidth = rcFrame.right - rcFrame.left;
    const int cxEdge = GetSystemMetrics(SM_CXEDGE);
    const int cyEdge = GetSystemMetrics(SM_CYEDGE);
    const int left = rcFrame.left + cxEdge;
    const int right = rcFrame.right - cxEdge;
    const int top = rcFrame.top + cyEdge;
    const int bottom = rcFrame.bottom - cyEdge;

    // Created with no height; its height is set once its font's letter height is known.
    m_hHeader = CreateListChild(hParent, WC_HEADERW, WS_VISIBLE | WS_CLIPCHILDREN | HDS_BUTTONS,
                                {left, top, right, top}, IDC_LIST_HEADER);
    if (!m_hHeader)
        return false;
    // As high as a letter of the header's own font, before the small font
    // replaces it: room around the small captions.
    HDC dc = GetDC(m_hHeader);
    SIZE letter = {};
    GetTextExtentPoint32W(dc, L"A", 1, &letter);
    ReleaseDC(m_hHeader, dc);
    m_rcHeader = {left, top, right, top + letter.cy};
    m_nHeaderRight = right - left;
    MoveListChild(m_hHeader, left, top, right - left, letter.cy);
    SendMessageW(m_hHeader, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    // Black is the mask colour of the header's images.
    m_imlHeader.Reset(LoadListImages(RGB(0, 0, 0)));
    SendMessageW(m_hHeader, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imlHeader.Get()));

    const int cyHScroll = GetSystemMetrics(SM_CYHSCROLL);
    // The tree ends above the bar's row; the bar stops a vertical bar's width short of the right
    // edge.
    m_rcTree = {left, m_rcHeader.bottom, right, bottom - cyHScroll};
    m_rcScroll = {left, m_rcTree.bottom, right - GetSystemMetrics(SM_CXVSCROLL), bottom};
    return true;
}

RECT CListFrame::GetTreeLayout() const
{
    return {m_rcTree.left, m_rcTree.top, m_rcTree.right, m_rcScroll.bottom};
}

void CListFrame::AttachTree(HWND hTree)
{
    m_hTree = hTree;
    // Starts disabled; UpdateScrollBar shows and enables it only while the columns are wider than
    // the tree's visible part.
    m_hScrollBar = CreateListChild(m_hParent, L"SCROLLBAR", WS_VISIBLE | WS_DISABLED | SBS_HORZ,
                                   m_rcScroll, IDC_LIST_SCROLL);
    UpdateScrollBar();
}

// --- Columns ---------------------------------------------------------------

int CListFrame::InsertColumn(int nIndex, const wchar_t* pszCaption, int nAlignment, int nWidth)
{
    std::wstring caption = pszCaption ? pszCaption : L"";
    HDITEMW item = {};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = caption.data();
    item.cchTextMax = static_cast<int>(caption.size());
    item.fmt = HDF_STRING | (nAlignment == kAlignRight    ? HDF_RIGHT
                             : nAlignment == kAlignCentre ? HDF_CENTER
                                                          : HDF_LEFT);
    if (nWidth != -1)
    {
        item.mask |= HDI_WIDTH;
        item.cxy = nWidth;
    }
    int index = static_cast<int>(
        SendMessageW(m_hHeader, HDM_INSERTITEMW, nIndex, reinterpret_cast<LPARAM>(&item)));
    // Only a successful insert counts as a column; the total is summed again either way.
    if (index >= 0)
        ++m_nColumns;
    RecalcTotalWidth();
    return index;
}

int CListFrame::GetColumnWidth(int nColumn) const
{
    HDITEMW item = {};
    item.mask = HDI_WIDTH;
    return GetHeaderItem(m_hHeader, nColumn, item) ? item.cxy : 0;
}

int CListFrame::GetColumnAlignment(int nColumn) const
{
    HDITEMW item = {};
    item.mask = HDI_FORMAT;
    if (!GetHeaderItem(m_hHeader, nColumn, item))
        return kAlignLeft;
    // HDF_JUSTIFYMASK keeps only the alignment bits of the format.
    switch (item.fmt & HDF_JUSTIFYMASK)
    {
    case HDF_RIGHT: return kAlignRight;
    case HDF_CENTER: return kAlignCentre;
    default: return kAlignLeft;
    }
}

void CListFrame::RecalcTotalWidth()
{
    m_nTotalWidth = 0;
    for (int column = 0; column < m_nColumns; ++column)
        m_nTotalWidth += GetColumnWidth(column);
}

void CListFrame::OnHeaderItemChanged()
{
    RecalcTotalWidth();
    UpdateScrollBar();
}

// --- Horizontal scrolling --------------------------------------------------
// The rows scroll by moving the tree window left of its place inside the
// frame, widened by as much and clipped by a window region to its place:
// the tree's own hit tests then match what the user sees.

bool CListFrame::HasVScroll() const
{
    return (GetWindowLongPtrW(m_hTree, GWL_STYLE) & WS_VSCROLL) != 0;
}

int CListFrame::VisibleWidth() const
{
    // The tree's vertical bar, when present, takes its width off what the rows show.
    return (m_rcTree.right - m_rcTree.left) - (HasVScroll() ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

bool CListFrame::CheckVScrollChange()
{
    bool hasVScroll = HasVScroll();
    if (hasVScroll == m_bHadVScroll)
        return false;
    m_bHadVScroll = hasVScroll;
    UpdateScrollBar();
    return true;
}

void CListFrame::UpdateScrollBar()
{
    // Nothing to lay out before AttachTree or after DetachTree.
    if (!m_hTree || !m_hScrollBar)
        return;
    // Showing or hiding the bar changes the tree's height, which may bring
    // or take its vertical bar and so the visible width: lay out again once.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool hadVScroll = HasVScroll();
        const int visible = VisibleWidth();
        SCROLLINFO info = {};
        info.cbSize = sizeof(info);
        info.fMask = SIF_RANGE | SIF_POS;
        if (visible < m_nTotalWidth)
        {
            info.nMax = m_nTotalWidth - visible;
            // Keeps the current position, capped at nMax - 1: total 700 and visible 500 give nMax
            // 200, and an offset of -250 becomes position 199.
            info.nPos = std::min(-m_nScrollOffset, std::max(0, info.nMax - 1));
            SetScrollInfo(m_hScrollBar, SB_CTL, &info, TRUE);
            // The bar is only as wide as the visible part.
            MoveListChild(m_hScrollBar, m_rcScroll.left, m_rcScroll.top, visible,
                          m_rcScroll.bottom - m_rcScroll.top);
            EnableWindow(m_hScrollBar, TRUE);
            ShowWindow(m_hScrollBar, SW_SHOWNA);
            // With the bar shown, the tree ends above it.
            ApplyScrollOffset(-info.nPos, m_rcTree.bottom);
        }
        else
        {
            SetScrollInfo(m_hScrollBar, SB_CTL, &info, TRUE);
            EnableWindow(m_hScrollBar, FALSE);
            ShowWindow(m_hScrollBar, SW_HIDE);
            // The columns fit: the rows go back to offset 0 and the tree takes the bar's row as
            // well.
            ApplyScrollOffset(0, m_rcScroll.bottom);
        }
        if (HasVScroll() == hadVScroll)
            break;
    }
    m_bHadVScroll = HasVScroll();
}

void CListFrame::OnHScroll(int nRequest, int nThumb)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    if (!GetScrollInfo(m_hScrollBar, SB_CTL, &info))
        return;
    // With a page of 0 the limit is nMax itself.
    int limit = info.nMax - std::max(static_cast<int>(info.nPage) - 1, 0);
    int position = NextScrollPosition(nRequest, info.nPos, nThumb, limit, VisibleWidth());
    // Nothing to do for a request that moves nothing or for the position already shown.
    if (position < 0 || position == -m_nScrollOffset)
        return;
    SetScrollPos(m_hScrollBar, SB_CTL, position, TRUE);
    ApplyScrollOffset(-position, m_rcTree.bottom);
}

// Places a window that is wider than its place, nOffset pixels left of it,
// with a window region that shows only its place. Region and position change
// in the order that keeps every moment inside the place.
void CListFrame::PlaceClipped(HWND hWnd, const RECT& rcPlace, int nOffset, int nWidth, int nHeight)
{
    RECT current;
    GetWindowRect(hWnd, &current);
    // The window's current place in the parent's client coordinates, to tell which way it moves.
    MapWindowPoints(nullptr, m_hParent, reinterpret_cast<POINT*>(&current), 2);
    const int left = rcPlace.left + nOffset;
    // In the window's own coordinates the region starts -nOffset to the right, covering exactly
    // the place: offset -40 and a 300-pixel place give 40 to 340; offset 0 takes the region away.
    HRGN region = nOffset ? CreateRectRgn(-nOffset, 0, -nOffset + (rcPlace.right - rcPlace.left),
                                          nHeight)
                          : nullptr;
    // Moving left, the region goes first so the old region never shows the window left of its
    // place; moving right, the move goes first. Once set, the region belongs to the system and is
    // not deleted here.
    const bool regionFirst = left < current.left;
    if (regionFirst)
        SetWindowRgn(hWnd, region, TRUE);
    MoveListChild(hWnd, left, rcPlace.top, nWidth, nHeight);
    if (!regionFirst)
        SetWindowRgn(hWnd, region, TRUE);
}

void CListFrame::ApplyScrollOffset(int nOffset, int nTreeBottom)
{
    // The height changes as the bar is shown or hidden.
    const int treeHeight = nTreeBottom - m_rcTree.top;
    RECT current;
    GetWindowRect(m_hTree, &current);
    // The tree is moved and repainted only when its offset or height has changed.
    if (nOffset != m_nScrollOffset || current.bottom - current.top != treeHeight)
    {
        m_nScrollOffset = nOffset;
        // Widened by the offset so its right edge stays at the place's: offset -40 and a 300-pixel
        // place make it 340 wide, starting 40 to the left.
        PlaceClipped(m_hTree, m_rcTree, nOffset, (m_rcTree.right - m_rcTree.left) - nOffset,
                     treeHeight);
        InvalidateRect(m_hTree, nullptr, FALSE);
    }

    // Scrolled, the header reaches past the columns' total so its end never shows; unscrolled, it
    // spans its own place.
    const int right = nOffset ? ScrolledHeaderWidth(m_nFrameWidth, VisibleWidth(), m_nTotalWidth)
                              : m_rcHeader.right - m_rcHeader.left;
    if (nOffset == m_nHeaderOffset && right == m_nHeaderRight)
        return;
    m_nHeaderOffset = nOffset;
    m_nHeaderRight = right;
    PlaceClipped(m_hHeader, m_rcHeader, nOffset, right - nOffset,
                 m_rcHeader.bottom - m_rcHeader.top);
}
