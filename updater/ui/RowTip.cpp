/*
 * Shows a tracking tooltip with the description of the tree row under the mouse, placed just below
 * that row at the first column's right edge. OnMouseMove hit-tests the mouse point, and
 * OnRowsMoved repeats the test at the last stored point after the rows move. Both pass the row to
 * ShowFor, which asks the description source and then either hides the tip or fills, positions and
 * activates it. m_hTipItem records the row currently shown and Hide clears it. Create must run
 * first, and every message names the single tool through Tool, which is keyed on the tree's
 * handle.
 */
#include "RowTip.h"

#include <windowsx.h>

namespace {

// Pixel width given to TTM_SETMAXTIPWIDTH, so longer descriptions wrap onto more lines.
constexpr int kTipMaxWidth = 200;

}  // namespace

void CRowTip::Create(HWND hParent, HWND hTree)
{
    m_hTree = hTree;
    m_hToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                 WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hParent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    TTTOOLINFOW tool = Tool();
    // With TTF_TRACK and TTF_ABSOLUTE the tip appears only on TTM_TRACKACTIVATE, at exactly the
    // point TTM_TRACKPOSITION gives.
    tool.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    m_strTipText = L"whatever";
    // The tool's text points into m_strTipText, so the member, not a local, must hold whatever
    // text is sent.
    tool.lpszText = m_strTipText.data();
    SendMessageW(m_hToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    SendMessageW(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, kTipMaxWidth);
    SendMessageW(m_hToolTip, TTM_SETTIPTEXTCOLOR, RGB(0, 0, 0), 0);
    SendMessageW(m_hToolTip, TTM_ACTIVATE, TRUE, 0);
}

void CRowTip::Destroy()
{
    if (m_hToolTip)
        DestroyWindow(m_hToolTip);
    m_hToolTip = nullptr;
    m_hTipItem = nullptr;
    m_hRowUnderMouse = nullptr;
    // -1 means no mouse position is known; OnRowsMoved returns at once while it holds.
    m_lLastMousePos = -1;
}

void CRowTip::SetDescriptionSource(std::function<std::wstring(HTREEITEM)> descriptionOf)
{
    m_fnDescription = std::move(descriptionOf);
}

TTTOOLINFOW CRowTip::Tool()
{
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    tool.hwnd = m_hTree;
    tool.uId = reinterpret_cast<UINT_PTR>(m_hTree);
    return tool;
}

HTREEITEM CRowTip::RowAt(POINT point, int nFirstColumnWidth) const
{
    TVHITTESTINFO hit = {};
    hit.pt = point;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(m_hTree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // The point must lie right of the row's label and left of the first column's edge. With the
    // first column 150 wide, x = 170 yields null even when the point is right of a label.
    return (hit.flags & TVHT_ONITEMRIGHT) && point.x < nFirstColumnWidth ? item : nullptr;
}

bool CRowTip::OnMouseMove(LPARAM lParam, int nFirstColumnWidth)
{
    // A repeated WM_MOUSEMOVE with the same packed coordinates returns true, so the caller
    // swallows it.
    if (lParam == m_lLastMousePos)
        return true;
    m_lLastMousePos = lParam;
    if (!m_bTrackingLeave)
    {
        // TME_LEAVE asks for one WM_MOUSELEAVE; OnMouseLeave clears the flag, so the next move
        // asks again.
        TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, m_hTree, 0};
        m_bTrackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    m_hRowUnderMouse = RowAt({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nFirstColumnWidth);
    ShowFor(m_hRowUnderMouse, nFirstColumnWidth);
    return false;
}

void CRowTip::OnMouseLeave()
{
    m_bTrackingLeave = false;
    m_lLastMousePos = -1;
    m_hRowUnderMouse = nullptr;
    Hide();
}

// Without this the tip would go on naming the row that was under the mouse
// before a wheel turn or a key scrolled the list, until the mouse moves.
void CRowTip::OnRowsMoved(int nFirstColumnWidth)
{
    // Returns when the mouse has left or the tooltip was never created.
    if (m_lLastMousePos == -1 || !m_hToolTip)
        return;
    HTREEITEM row = RowAt({GET_X_LPARAM(m_lLastMousePos), GET_Y_LPARAM(m_lLastMousePos)},
                          nFirstColumnWidth);
    if (row == m_hRowUnderMouse)
        return;
    m_hRowUnderMouse = row;
    ShowFor(row, nFirstColumnWidth);
}

void CRowTip::ShowFor(HTREEITEM hItem, int nFirstColumnWidth)
{
    std::wstring description;
    if (hItem && m_fnDescription)
        description = m_fnDescription(hItem);
    // Covers a null row, no source set, and a row whose description is "".
    if (description.empty())
    {
        Hide();
        return;
    }
    // Checked after the empty case, so a shown row whose description became "" still hides.
    if (hItem == m_hTipItem)
        return;

    m_hTipItem = hItem;
    m_strTipText = description;
    TTTOOLINFOW tool = Tool();
    tool.lpszText = m_strTipText.data();
    SendMessageW(m_hToolTip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    RECT row = {};
    TreeView_GetItemRect(m_hTree, hItem, &row, TRUE);
    // The point is the first column's right edge at the label's bottom, converted to screen
    // coordinates because TTM_TRACKPOSITION takes screen coordinates.
    POINT at = {nFirstColumnWidth, row.bottom};
    ClientToScreen(m_hTree, &at);
    SendMessageW(m_hToolTip, TTM_TRACKPOSITION, 0, MAKELPARAM(at.x, at.y));
    SendMessageW(m_hToolTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void CRowTip::Hide()
{
    // Does nothing when no row is shown.
    if (!m_hTipItem || !m_hToolTip)
        return;
    m_hTipItem = nullptr;
    TTTOOLINFOW tool = Tool();
    SendMessageW(m_hToolTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}
