// The update list: a tree view with check boxes whose rows carry one text
// per column of a header above it. The tree keeps the rows, paints them and
// handles the input; its frame (header, horizontal scroll bar), the row
// tooltip and the busy indicator are parts of their own.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "BusyIndicator.h"
#include "ColumnText.h"
#include "ListChildren.h"
#include "ListFrame.h"
#include "RowTip.h"
#include "UniqueHandle.h"

// Check state of a row: its state image.
constexpr UINT kRowNoCheckBox = 0;
constexpr UINT kRowUnchecked = 1;
constexpr UINT kRowChecked = 2;

class CUpdateTree
{
public:
    CUpdateTree() = default;
    ~CUpdateTree();
    CUpdateTree(const CUpdateTree&) = delete;
    CUpdateTree& operator=(const CUpdateTree&) = delete;

    // Creates the header, the tree and the horizontal scroll bar as children
    // of hParent inside the list frame rcFrame (hParent's client
    // coordinates). The header's notifications and the bar's scroll
    // messages go to hParent, which passes them to OnHeaderItemChanged and
    // OnHScroll.
    bool Create(HWND hParent, const RECT& rcFrame, HFONT hHeaderFont, HFONT hTreeFont);

    HWND GetSafeHwnd() const { return m_hWnd; }
    HWND GetHeader() const { return m_frame.GetHeader(); }
    HWND GetScrollBar() const { return m_frame.GetScrollBar(); }

    // Columns: alignment kAlignLeft, kAlignRight or kAlignCentre; width -1
    // leaves the header's default.
    int InsertColumn(int nIndex, const wchar_t* pszCaption, int nAlignment, int nWidth = -1);
    int GetColumnWidth(int nColumn) const { return m_frame.GetColumnWidth(nColumn); }
    int GetColumnAlignment(int nColumn) const { return m_frame.GetColumnAlignment(nColumn); }
    int GetTotalWidth() const { return m_frame.GetTotalWidth(); }
    // Horizontal offset of the rows, 0 or negative.
    int GetScrollOffset() const { return m_frame.GetScrollOffset(); }

    // Rows. The first-column text is the row's column 0.
    HTREEITEM AddItem(const wchar_t* pszText, int nImage, int nSelectedImage, HTREEITEM hParent,
                      HTREEITEM hInsertAfter = TVI_LAST);
    void SetItemText(HTREEITEM hItem, int nColumn, const wchar_t* pszText);
    std::wstring GetItemText(HTREEITEM hItem, int nColumn) const;
    void DeleteItem(HTREEITEM hItem);
    void DeleteAllItems();
    int GetItemCount() const { return m_nItems; }

    // State image of a row (kRowNoCheckBox, kRowUnchecked, kRowChecked);
    // setting it keeps the overlay bits.
    UINT GetCheckState(HTREEITEM hItem) const;
    void SetCheckState(HTREEITEM hItem, UINT nState);
    void Expand(HTREEITEM hItem, UINT nCode);
    void EnsureVisible(HTREEITEM hItem);

    // The row and hit-test flags (TVHT_...) of the last mouse button press.
    HTREEITEM GetLastHit(UINT* pFlags) const;

    // From the parent: a header item changed (HDN_ITEMCHANGED), a request of
    // the horizontal bar with its thumb position (WM_HSCROLL), the tree's
    // click notification (NM_CLICK).
    void OnHeaderItemChanged();
    void OnHScroll(int nRequest, int nThumb) { m_frame.OnHScroll(nRequest, nThumb); }
    void OnClick();

    // The description tooltip: descriptionOf gives a row's description, ""
    // for none.
    void SetDescriptionSource(std::function<std::wstring(HTREEITEM)> descriptionOf)
    {
        m_tip.SetDescriptionSource(std::move(descriptionOf));
    }
    void HideDescriptionTip() { m_tip.Hide(); }

    // Busy indicator: one row at a time.
    void StartItemAnimation(HTREEITEM hItem, bool bWithProgress);
    void SetItemProgress(int nTotal, int nValue) { m_busy.SetProgress(nTotal, nValue); }
    void StopItemAnimation(bool bDeleteProgressBrushes);
    // No row is busy.
    bool IsIdle() const { return m_busy.IsIdle(); }

private:
    static LRESULT CALLBACK SubclassProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR uIdSubclass, DWORD_PTR dwRefData);
    LRESULT OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // After every message: the parts learn where the rows now are.
    void AfterMessage();

    // Rows and their records.
    CColumnText* GetRecord(HTREEITEM hItem) const;
    void CollectRecords(HTREEITEM hFirst, std::vector<CColumnText*>& records) const;
    // Deletes every row with its record.
    void DeleteEveryRow();
    bool GetLabelRect(HTREEITEM hItem, RECT& rect) const;
    HTREEITEM HitTest(POINT point, UINT* pFlags) const;

    // Painting.
    void Paint(HDC hdc, const RECT& rcClient);
    void OnPaint();
    void OnDestroy();
    HFONT GetTreeFont() const;
    HFONT GetRowFont(const CColumnText& record);
    void PaintRows(HDC hdc, const RECT& rcClient);
    void DrawColumnText(HDC hdc, const std::wstring& text, int left, int top, int bottom,
                        int width, int alignment) const;

    // Mouse and keyboard.
    void OnButtonDown(LPARAM lParam);
    void OnButtonUp(LPARAM lParam);
    bool OnDoubleClick(LPARAM lParam);
    void OnExpandTimer();

    // The busy row as the indicator draws it.
    BusyRowLook DescribeBusyRow(HTREEITEM hItem, bool bWithProgress);
    int MeasureShownText(HTREEITEM hItem, int nLabelLeft);
    LONG BusyRowTop() const;

    HWND m_hWnd = nullptr;
    CListFrame m_frame;
    CRowTip m_tip;
    CBusyIndicator m_busy;
    CImageList m_imlTree;
    // The bold face of the tree's font, made when a bold row first needs it.
    CGdiObject<HFONT> m_hBoldFont;

    int m_nItems = 0;
    HTREEITEM m_hLastItem = nullptr;
    UINT m_uLastHitFlags = 0;
    UINT_PTR m_uExpandTimer = 0;
    HTREEITEM m_hBusyItem = nullptr;
    bool m_bInAfterMessage = false;
};
