/*
 * Runs a subclassed tree view in which each row owns a heap CColumnText record holding one text
 * per header column, kept in the item's lParam. AddItem hands a record to the tree only once
 * insertion succeeds. DeleteItem, DeleteAllItems and WM_DESTROY walk the tree to collect the
 * records, then delete the rows and free them. Every message goes through SubclassProc to
 * OnMessage, and then AfterMessage tells the busy indicator and tooltip where the rows now are.
 * Painting lets the tree draw its lines, buttons and icons into an off-screen bitmap, then blanks
 * the text area and draws each column's text itself.
 */
#include "UpdateTree.h"

#include <windowsx.h>

#include <memory>

#include "ListArithmetic.h"
#include "resource.h"

namespace {

// The same id must be given to SetWindowSubclass and RemoveWindowSubclass.
constexpr UINT_PTR kSubclassId = 1;
constexpr UINT_PTR kExpandTimerId = 2;
// Interval in milliseconds at which OnExpandTimer polls the frame after an expand button click.
constexpr UINT kExpandTimerMs = 100;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kSelectionColour = RGB(139, 148, 91);

}  // namespace

CUpdateTree::~CUpdateTree()
{
    // DestroyWindow sends WM_NCDESTROY, which clears m_hWnd and detaches the frame from the tree.
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

bool CUpdateTree::Create(HWND hParent, const RECT& rcFrame, HFONT hHeaderFont, HFONT hTreeFont)
{
    // The header comes first because the tree's position comes from m_frame.GetTreeLayout.
    if (!m_frame.CreateHeader(hParent, rcFrame, hHeaderFont))
        return false;
    m_hWnd = CreateListChild(hParent, WC_TREEVIEWW,
                             WS_VISIBLE | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES |
                                 TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_NOHSCROLL,
                             m_frame.GetTreeLayout(), IDC_UPDATE_TREE);
    if (!m_hWnd)
        return false;
    // Check boxes set as a style change before the first row, so the tree
    // makes its check images now and never resets the rows' states later.
    SetWindowLongPtrW(m_hWnd, GWL_STYLE, GetWindowLongPtrW(m_hWnd, GWL_STYLE) | TVS_CHECKBOXES);
    SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hTreeFont), FALSE);
    m_imlTree.Reset(LoadListImages(kWhite));
    SendMessageW(m_hWnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_imlTree.Get()));
    SendMessageW(m_hWnd, TVM_SETBKCOLOR, 0, kWhite);
    // this is passed as the reference data that SubclassProc casts back, so the object must stay
    // at this address while the window lives.
    SetWindowSubclass(m_hWnd, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    m_frame.AttachTree(m_hWnd);
    // The tooltip is created last, since its tool is keyed on the tree's handle.
    m_tip.Create(hParent, m_hWnd);
    return true;
}

// --- Columns ---------------------------------------------------------------

int CUpdateTree::InsertColumn(int nIndex, const wchar_t* pszCaption, int nAlignment, int nWidth)
{
    int index = m_frame.InsertColumn(nIndex, pszCaption, nAlignment, nWidth);
    SendMessageW(m_hWnd, TVM_SETBKCOLOR, 0, kWhite);
    return index;
}

void CUpdateTree::OnHeaderItemChanged()
{
    // FALSE skips erasing, because the paint covers every pixel.
    InvalidateRect(m_hWnd, nullptr, FALSE);
    m_frame.OnHeaderItemChanged();
}

// --- Rows ------------------------------------------------------------------

HTREEITEM CUpdateTree::AddItem(const wchar_t* pszText, int nImage, int nSelectedImage,
                               HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    // If insertion fails the unique_ptr frees the record; release at the end hands ownership to
    // the tree row.
    auto record = std::make_unique<CColumnText>(pszText);
    TVINSERTSTRUCTW insert = {};
    insert.hParent = hParent;
    insert.hInsertAfter = hInsertAfter;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    // The tree's own label stays empty and PaintRows draws the column texts instead. RowTip treats
    // the space right of this empty label as the row's description area.
    wchar_t empty[] = L"";
    insert.item.pszText = empty;
    insert.item.iImage = nImage;
    insert.item.iSelectedImage = nSelectedImage;
    insert.item.lParam = reinterpret_cast<LPARAM>(record.get());
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (!item)
        return nullptr;
    record.release();
    // Counts every row, children included.
    ++m_nItems;
    m_frame.UpdateScrollBar();
    return item;
}

CColumnText* CUpdateTree::GetRecord(HTREEITEM hItem) const
{
    TVITEMW item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    // A null handle is rejected without asking the tree; a failed query also yields null.
    if (!hItem || !SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<CColumnText*>(item.lParam);
}

void CUpdateTree::SetItemText(HTREEITEM hItem, int nColumn, const wchar_t* pszText)
{
    CColumnText* record = GetRecord(hItem);
    if (!record)
        return;
    record->SetColumn(nColumn, pszText);
    RECT row;
    // FALSE gives the full row rectangle, not just the label, so every column's text is repainted.
    if (TreeView_GetItemRect(m_hWnd, hItem, &row, FALSE))
        InvalidateRect(m_hWnd, &row, FALSE);
}

std::wstring CUpdateTree::GetItemText(HTREEITEM hItem, int nColumn) const
{
    CColumnText* record = GetRecord(hItem);
    return record ? record->GetColumn(nColumn) : std::wstring();
}

// Depth first, each row before its children.
void CUpdateTree::CollectRecords(HTREEITEM hFirst, std::vector<CColumnText*>& records) const
{
    // Siblings are visited in order, and each is followed by its children. For root A with
    // children B and C, then sibling D, the order is A, B, C, D.
    for (HTREEITEM item = hFirst; item; item = TreeView_GetNextSibling(m_hWnd, item))
    {
        if (CColumnText* record = GetRecord(item))
            records.push_back(record);
        CollectRecords(TreeView_GetChild(m_hWnd, item), records);
    }
}

void CUpdateTree::DeleteItem(HTREEITEM hItem)
{
    // The tree deletes the row's children with it: their records go too.
    std::vector<CColumnText*> records;
    if (CColumnText* record = GetRecord(hItem))
        records.push_back(record);
    // Records are gathered before deletion, while the handles can still be read. If the deletion
    // fails, nothing is freed.
    CollectRecords(TreeView_GetChild(m_hWnd, hItem), records);
    if (!TreeView_DeleteItem(m_hWnd, hItem))
        return;
    for (CColumnText* record : records)
        delete record;
    // A row with two children and records on all three subtracts 3.
    m_nItems -= static_cast<int>(records.size());
    // Cleared because the last hit may name a deleted row.
    m_hLastItem = nullptr;
    m_tip.Hide();
    m_frame.UpdateScrollBar();
}

void CUpdateTree::DeleteAllItems()
{
    // Redraw is off during the bulk delete, with a wait cursor shown; a full repaint and scroll
    // bar update follow.
    SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    DeleteEveryRow();
    m_hLastItem = nullptr;
    m_tip.Hide();
    SetCursor(previous);
    SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(m_hWnd, nullptr, FALSE);
    m_frame.UpdateScrollBar();
}

void CUpdateTree::DeleteEveryRow()
{
    std::vector<CColumnText*> records;
    CollectRecords(TreeView_GetRoot(m_hWnd), records);
    TreeView_DeleteAllItems(m_hWnd);
    for (CColumnText* record : records)
        delete record;
    m_nItems = 0;
}

UINT CUpdateTree::GetCheckState(HTREEITEM hItem) const
{
    auto state = static_cast<UINT>(
        SendMessageW(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), TVIS_STATEIMAGEMASK));
    // The state image index sits in bits 12 to 15, so a state of 0x2000 gives 2, kRowChecked.
    return (state & TVIS_STATEIMAGEMASK) >> 12;
}

void CUpdateTree::SetCheckState(HTREEITEM hItem, UINT nState)
{
    TVITEMW item = {};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = hItem;
    item.stateMask = TVIS_STATEIMAGEMASK;
    // stateMask limits the change to the state image bits, so the item's other state bits are
    // kept.
    item.state = INDEXTOSTATEIMAGEMASK(nState);
    SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CUpdateTree::Expand(HTREEITEM hItem, UINT nCode)
{
    TreeView_Expand(m_hWnd, hItem, nCode);
    // Expanding can add or remove the vertical bar, which the frame must adjust to.
    m_frame.CheckVScrollChange();
}

void CUpdateTree::EnsureVisible(HTREEITEM hItem)
{
    TreeView_EnsureVisible(m_hWnd, hItem);
    m_frame.CheckVScrollChange();
}

bool CUpdateTree::GetLabelRect(HTREEITEM hItem, RECT& rect) const
{
    // TRUE asks for the label rectangle only. A null item returns false without a query.
    return hItem && TreeView_GetItemRect(m_hWnd, hItem, &rect, TRUE);
}

HTREEITEM CUpdateTree::HitTest(POINT point, UINT* pFlags) const
{
    TVHITTESTINFO hit = {};
    hit.pt = point;
    auto item = reinterpret_cast<HTREEITEM>(
        SendMessageW(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (pFlags)
        *pFlags = hit.flags;
    return item;
}

HTREEITEM CUpdateTree::GetLastHit(UINT* pFlags) const
{
    if (pFlags)
        *pFlags = m_uLastHitFlags;
    return m_hLastItem;
}

// --- Window procedure ------------------------------------------------------

LRESULT CALLBACK CUpdateTree::SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR dwRefData)
{
    auto* self = reinterpret_cast<CUpdateTree*>(dwRefData);
    // WM_NCDESTROY is the last message: the subclass is removed and m_hWnd is cleared, so later
    // calls skip the window. This message bypasses OnMessage and AfterMessage.
    if (uMsg == WM_NCDESTROY)
    {
        RemoveWindowSubclass(hWnd, SubclassProc, kSubclassId);
        self->m_hWnd = nullptr;
        self->m_frame.DetachTree();
        return DefSubclassProc(hWnd, uMsg, wParam, lParam);
    }
    LRESULT result = self->OnMessage(uMsg, wParam, lParam);
    self->AfterMessage();
    return result;
}

// Whatever the message did to the rows (a wheel turn, a key, an expanded or
// deleted row), the drawing thread learns where the busy row now is and the
// tooltip follows the row under the mouse. The queries this makes come back
// through here and are let pass.
void CUpdateTree::AfterMessage()
{
    // BusyRowTop and the tooltip's hit test send messages to this window, which re-enter here; the
    // flag lets them pass.
    if (m_bInAfterMessage || !m_hWnd)
        return;
    m_bInAfterMessage = true;
    if (m_hBusyItem)
        m_busy.SetRowTop(BusyRowTop());
    m_tip.OnRowsMoved(GetColumnWidth(0));
    m_bInAfterMessage = false;
}

LRESULT CUpdateTree::OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg)
    {
    case WM_ERASEBKGND:
        return TRUE;  // the paint covers every pixel
    case WM_PAINT:
        // A nonzero wParam is the DC from Paint's own WM_PAINT call, which must reach the tree's
        // default painting.
        if (wParam)
            break;
        OnPaint();
        return 0;
    case WM_PRINTCLIENT:
    {
        RECT client;
        GetClientRect(m_hWnd, &client);
        // Draws straight into the caller's DC, without an off-screen buffer.
        Paint(reinterpret_cast<HDC>(wParam), client);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // Both buttons record the hit and select, then the tree's default handling still runs.
        OnButtonDown(lParam);
        break;
    case WM_LBUTTONUP:
        OnButtonUp(lParam);
        break;
    case WM_LBUTTONDBLCLK:
    {
        // False means the double click fell right of the first column; it is swallowed, so the row
        // neither expands nor collapses.
        if (!OnDoubleClick(lParam))
            return 0;
        // A second click on a check box is a click like the first.
        if (m_uLastHitFlags & TVHT_ONITEMSTATEICON)
            return DefSubclassProc(m_hWnd, WM_LBUTTONDOWN, wParam, lParam);
        // The tree expands or collapses the row now.
        LRESULT result = DefSubclassProc(m_hWnd, uMsg, wParam, lParam);
        m_frame.CheckVScrollChange();
        return result;
    }
    case WM_KEYDOWN:
    {
        LRESULT result = DefSubclassProc(m_hWnd, uMsg, wParam, lParam);
        // After keyboard navigation, the selection becomes the last hit; the hit flags keep their
        // old value.
        m_hLastItem = TreeView_GetSelection(m_hWnd);
        m_frame.CheckVScrollChange();
        return result;
    }
    case WM_TIMER:
        // Any other timer is passed on to the tree.
        if (m_uExpandTimer && wParam == m_uExpandTimer)
        {
            OnExpandTimer();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        // True means the mouse did not move, so the message is swallowed.
        if (m_tip.OnMouseMove(lParam, GetColumnWidth(0)))
            return 0;
        break;
    case WM_MOUSELEAVE:
        m_tip.OnMouseLeave();
        break;
    case WM_SETFONT:
        // The bold face was made from the old font; GetRowFont rebuilds it from the new one when a
        // bold row needs it.
        m_hBoldFont.Reset();
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    }
    return DefSubclassProc(m_hWnd, uMsg, wParam, lParam);
}

void CUpdateTree::OnDestroy()
{
    // Runs on WM_DESTROY while m_hWnd is still valid: it stops the indicator, kills the timer,
    // frees every record and destroys the tooltip.
    m_busy.Stop(false, true);
    m_hBusyItem = nullptr;
    if (m_uExpandTimer)
        KillTimer(m_hWnd, m_uExpandTimer);
    m_uExpandTimer = 0;
    DeleteEveryRow();
    m_tip.Destroy();
}

// --- Painting --------------------------------------------------------------

void CUpdateTree::OnPaint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(m_hWnd, &client);
    // Drawn off screen and copied in one go: the rows never flicker, not
    // even while the busy row animates.
    CMemoryDc memory(CreateCompatibleDC(dc));
    // The bitmap covers the whole client area, but only the invalid rectangle is copied to the
    // screen.
    CGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(dc, client.right, client.bottom));
    // If either creation fails, nothing is drawn, but EndPaint still validates the area.
    if (memory && bitmap)
    {
        HGDIOBJ previous = SelectObject(memory.Get(), bitmap.Get());
        Paint(memory.Get(), client);
        const RECT& area = paint.rcPaint;
        BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top,
               memory.Get(), area.left, area.top, SRCCOPY);
        // The DC's original bitmap is restored, so ours is no longer selected when it is released.
        SelectObject(memory.Get(), previous);
    }
    EndPaint(m_hWnd, &paint);
}

void CUpdateTree::Paint(HDC hdc, const RECT& rcClient)
{
    // Given a device context, the tree view draws its lines, buttons, check
    // boxes and icons but no background.
    FillRect(hdc, &rcClient, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The HDC in wParam sends this down the default path in OnMessage.
    DefSubclassProc(m_hWnd, WM_PAINT, reinterpret_cast<WPARAM>(hdc), 0);
    PaintRows(hdc, rcClient);
    if (m_hBusyItem)
        m_busy.Paint(hdc, BusyRowTop());
}

HFONT CUpdateTree::GetTreeFont() const
{
    auto font = reinterpret_cast<HFONT>(SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
    // Without a font set by WM_SETFONT, the stock GUI font is used.
    return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

HFONT CUpdateTree::GetRowFont(const CColumnText& record)
{
    if (!record.m_bBold)
        return GetTreeFont();
    // The bold face is made once and reused until WM_SETFONT resets it.
    if (!m_hBoldFont)
    {
        LOGFONTW face = {};
        GetObjectW(GetTreeFont(), sizeof(face), &face);
        face.lfWeight = FW_BOLD;
        m_hBoldFont.Reset(CreateFontIndirectW(&face));
    }
    // If creating the bold font failed, the row falls back to the normal font.
    return m_hBoldFont ? m_hBoldFont.Get() : GetTreeFont();
}

void CUpdateTree::PaintRows(HDC hdc, const RECT& rcClient)
{
    const int firstWidth = GetColumnWidth(0);
    const int columns = m_frame.GetColumnCount();
    const int totalWidth = GetTotalWidth();
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    // Everything right of the first column is blanked; the other columns' texts are drawn there.
    RECT beyond = {firstWidth, rcClient.top, rcClient.right, rcClient.bottom};
    FillRect(hdc, &beyond, white);

    struct Row
    {
        HTREEITEM hItem;
        RECT rcText;  // from the text start to the columns' end
    };
    std::vector<Row> rows;
    for (HTREEITEM item = TreeView_GetFirstVisible(m_hWnd); item;
         item = TreeView_GetNextVisible(m_hWnd, item))
    {
        RECT label;
        // Stops at the first row with no rectangle or whose label starts below the client area, so
        // only rows in view are gathered.
        if (!GetLabelRect(item, label) || label.top >= rcClient.bottom)
            break;
        int start = RowTextStart(label.left, firstWidth, columns);
        rows.push_back({item, {start, label.top, totalWidth, label.bottom}});
        // All row text areas are blanked before any text is drawn, clearing the tree's own drawing
        // from the text start to the columns' end.
        FillRect(hdc, &rows.back().rcText, white);
    }

    CGdiObject<HBRUSH> selection(CreateSolidBrush(kSelectionColour));
    HGDIOBJ previousFont = SelectObject(hdc, GetTreeFont());
    int previousMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF previousColour = GetTextColor(hdc);

    for (const Row& row : rows)
    {
        const CColumnText* record = GetRecord(row.hItem);
        if (!record)
            continue;
        UINT state = TreeView_GetItemState(m_hWnd, row.hItem, TVIS_SELECTED | TVIS_DROPHILITED);
        // A drop-highlighted row is drawn like a selected one.
        if (state & (TVIS_SELECTED | TVIS_DROPHILITED))
        {
            FillRect(hdc, &row.rcText, selection.Get());
            DrawFocusRect(hdc, &row.rcText);
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        else
        {
            SetTextColor(hdc, record->m_crText);
        }
        SelectObject(hdc, GetRowFont(*record));
        // The text is indented 2 pixels from the text start.
        const int textLeft = row.rcText.left + 2;
        int columnLeft = 0;
        for (int column = 0; column < columns; ++column)
        {
            int width = GetColumnWidth(column);
            // Column 0 loses the space left of its text. With a first column 200 wide and textLeft
            // at 62, the text gets 138 pixels.
            if (column == 0)
                DrawColumnText(hdc, record->GetColumn(0), textLeft, row.rcText.top,
                               row.rcText.bottom, width - textLeft, GetColumnAlignment(0));
            else
                DrawColumnText(hdc, record->GetColumn(column), columnLeft, row.rcText.top,
                               row.rcText.bottom, width, GetColumnAlignment(column));
            // Each column starts at the sum of the widths before it, so with widths 200 and 80,
            // column 2 starts at 280.
            columnLeft += width;
        }
    }

    // Restores the caller's text colour, background mode and font.
    SetTextColor(hdc, previousColour);
    SetBkMode(hdc, previousMode);
    SelectObject(hdc, previousFont);
}

void CUpdateTree::DrawColumnText(HDC hdc, const std::wstring& text, int left, int top, int bottom,
                                 int width, int alignment) const
{
    // The text drawn is what CutColumnText returns for this width, measured with the font
    // currently selected into hdc.
    std::wstring shown = CutColumnText(text, width, [hdc](const std::wstring& part) {
        SIZE size = {};
        GetTextExtentPoint32W(hdc, part.c_str(), static_cast<int>(part.size()), &size);
        return static_cast<int>(size.cx);
    });
    // 4 pixels stay free at the column's right edge; a column 4 or fewer pixels wide draws
    // nothing.
    RECT rect = {left, top, left + width - 4, bottom};
    if (shown.empty() || IsRectEmpty(&rect))
        return;
    // DT_NOPREFIX shows '&' literally.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX |
                  (alignment == kAlignRight    ? DT_RIGHT
                   : alignment == kAlignCentre ? DT_CENTER
                                               : DT_LEFT);
    DrawTextW(hdc, shown.c_str(), static_cast<int>(shown.size()), &rect, format);
}

// --- Mouse and keyboard ----------------------------------------------------

void CUpdateTree::OnButtonDown(LPARAM lParam)
{
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_hLastItem = HitTest(point, &m_uLastHitFlags);
    // Only hits on the item, its indent or the space right of it select the row; clicks on buttons
    // and check boxes are left to the tree.
    if (m_hLastItem && (m_uLastHitFlags & (TVHT_ONITEM | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT)))
        TreeView_SelectItem(m_hWnd, m_hLastItem);
    m_tip.Hide();
}

void CUpdateTree::OnButtonUp(LPARAM lParam)
{
    POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_hLastItem = HitTest(point, nullptr);
    TreeView_SelectItem(m_hWnd, m_hLastItem);
}

// Expanding or collapsing by a double click belongs to the first column;
// true lets the tree handle it.
bool CUpdateTree::OnDoubleClick(LPARAM lParam)
{
    SetFocus(m_hWnd);
    OnButtonDown(lParam);
    // With no columns, every double click goes to the tree. With a first column 150 wide, x = 170
    // returns false.
    return m_frame.GetColumnCount() == 0 || GET_X_LPARAM(lParam) < GetColumnWidth(0);
}

void CUpdateTree::OnClick()
{
    if (!(m_uLastHitFlags & TVHT_ONITEMBUTTON))
        return;
    // The tree expands the row after this notification and shows or hides
    // its vertical bar later: the timer watches for that.
    SetFocus(m_hWnd);
    // With a window handle, SetTimer returns kExpandTimerId, which is stored so WM_TIMER can match
    // it.
    m_uExpandTimer = SetTimer(m_hWnd, kExpandTimerId, kExpandTimerMs, nullptr);
}

void CUpdateTree::OnExpandTimer()
{
    // The timer keeps firing every 100 ms until CheckVScrollChange returns true.
    if (!m_frame.CheckVScrollChange())
        return;
    KillTimer(m_hWnd, m_uExpandTimer);
    m_uExpandTimer = 0;
}

