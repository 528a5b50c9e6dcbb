// The tree's side of the busy indicator: it describes the busy row once
// when the indicator starts and tells it the row's top as the rows move.
#include "UpdateTree.h"

#include "ListArithmetic.h"

void CUpdateTree::StartItemAnimation(HTREEITEM hItem, bool bWithProgress)
{
    if (!IsIdle())
        StopItemAnimation(true);
    m_hBusyItem = hItem;
    m_busy.Start(DescribeBusyRow(hItem, bWithProgress));
    InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CUpdateTree::StopItemAnimation(bool bDeleteProgressBrushes)
{
    if (IsIdle())
        return;
    m_busy.Stop(true, bDeleteProgressBrushes);
    m_hBusyItem = nullptr;
    // The row shows its own icon again, unless a message dispatched during
    // the stop has destroyed the list.
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

LONG CUpdateTree::BusyRowTop() const
{
    RECT label;
    return GetLabelRect(m_hBusyItem, label) ? label.top : kBusyRowNotShown;
}

BusyRowLook CUpdateTree::DescribeBusyRow(HTREEITEM hItem, bool bWithProgress)
{
    BusyRowLook look;
    look.hList = m_hWnd;
    RECT label = {};
    if (GetLabelRect(hItem, label))
    {
        look.nTop = label.top;
        look.rcIcon =
            BusyIconCell(label, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    }
    COLORREF back = TreeView_GetBkColor(m_hWnd);
    look.crBack = back == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_WINDOW) : back;
    look.bWithProgress = bWithProgress;
    if (bWithProgress)
    {
        ProgressBox box = GetProgressBox(label, MeasureShownText(hItem, label.left));
        look.rcProgressFrame = box.rcFrame;
        look.rcProgressBar = box.rcBar;
    }
    return look;
}

int CUpdateTree::MeasureShownText(HTREEITEM hItem, int nLabelLeft)
{
    const CColumnText* record = GetRecord(hItem);
    if (!record)
        return 0;
    HDC dc = GetDC(m_hWnd);
    HGDIOBJ previous = SelectObject(dc, GetRowFont(*record));
    auto measure = [dc](const std::wstring& text) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    // The text as the row shows it, cut to its column.
    const int firstWidth = GetColumnWidth(0);
    int textLeft = RowTextStart(nLabelLeft, firstWidth, m_frame.GetColumnCount()) + 2;
    int width = measure(CutColumnText(record->GetColumn(0), firstWidth - textLeft, measure));
    SelectObject(dc, previous);
    ReleaseDC(m_hWnd, dc);
    return width;
}
