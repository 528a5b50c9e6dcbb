// The update list's row tooltip: the description of the row under the
// mouse, shown just below the row at the right edge of the first column.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>

class CRowTip
{
public:
    // A tracking tooltip for the tree, owned by hParent.
    void Create(HWND hParent, HWND hTree);
    void Destroy();

    // descriptionOf gives a row's description, "" for none.
    void SetDescriptionSource(std::function<std::wstring(HTREEITEM)> descriptionOf);

    // The mouse moved over the tree; true when it has not moved since the
    // last time, and the message needs no further handling.
    bool OnMouseMove(LPARAM lParam, int nFirstColumnWidth);
    void OnMouseLeave();
    // The rows may have moved under a mouse that stayed where it was: the
    // tip follows the row now under it.
    void OnRowsMoved(int nFirstColumnWidth);
    void Hide();

private:
    // The row whose description area (right of its empty label, left of
    // the first column's right edge) holds the point, or null.
    HTREEITEM RowAt(POINT point, int nFirstColumnWidth) const;
    void ShowFor(HTREEITEM hItem, int nFirstColumnWidth);
    TTTOOLINFOW Tool();

    HWND m_hTree = nullptr;
    HWND m_hToolTip = nullptr;
    std::function<std::wstring(HTREEITEM)> m_fnDescription;
    std::wstring m_strTipText;
    // The row the tip shows; the row found under the mouse the last time.
    HTREEITEM m_hTipItem = nullptr;
    HTREEITEM m_hRowUnderMouse = nullptr;
    LPARAM m_lLastMousePos = -1;
    bool m_bTrackingLeave = false;
};
