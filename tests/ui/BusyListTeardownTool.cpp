// Destroys the main window while a row of its list is busy, then ends the
// process: busy_list_teardown.exe animating|stopping. "animating" destroys
// the window while the row animates; "stopping" destroys it from a message
// that the stop of the animation dispatches while it waits for the drawing
// thread. Exits with 0 when the list ended up idle and without its window.
#include <windows.h>

#include <memory>

#include "ProcessFlags.h"
#include "UpdaterDlg.h"
#include "WindowTestSupport.h"

namespace {

HWND g_hMainWindow = nullptr;

// A window of the tool's own that destroys the main window when a message
// posted to it is dispatched.
LRESULT CALLBACK DestroyerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP)
        DestroyWindow(g_hMainWindow);
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const bool whileStopping = lstrcmpW(argv[1], L"stopping") == 0;
    g_bWinXPOrLater = TRUE;
    auto dialog = std::make_unique<CUpdaterDlg>(nullptr, 0, L"1.00", L"Pellar D22", L"MAINPANEL",
                                                L"Pellar");
    g_hMainWindow = dialog->Create();
    if (!g_hMainWindow)
        return 2;
    ShowWindow(g_hMainWindow, SW_SHOWNORMAL);
    CUpdateTree& tree = dialog->m_wndUpdateTree;
    HTREEITEM root = TreeView_GetRoot(tree.GetSafeHwnd());
    HTREEITEM row = tree.AddItem(L"Download", 0, 0, root);
    tree.Expand(root, TVE_EXPAND);
    tree.StartItemAnimation(row, true);
    tree.SetItemProgress(100, 40);
    PumpMessages(400);

    if (whileStopping)
    {
        WNDCLASSW destroyerClass = {};
        destroyerClass.lpfnWndProc = DestroyerProc;
        destroyerClass.hInstance = GetModuleHandleW(nullptr);
        destroyerClass.lpszClassName = L"KestrelTeardownDestroyer";
        RegisterClassW(&destroyerClass);
        HWND destroyer = CreateWindowW(destroyerClass.lpszClassName, L"", 0, 0, 0, 0, 0,
                                       HWND_MESSAGE, nullptr, destroyerClass.hInstance, nullptr);
        PostMessageW(destroyer, WM_APP, 0, 0);
        tree.StopItemAnimation(true);
        DestroyWindow(destroyer);
    }
    else
    {
        DestroyWindow(g_hMainWindow);
    }
    PumpMessages(100);
    const bool clean = tree.IsIdle() && !tree.GetSafeHwnd() && !IsWindow(g_hMainWindow);
    dialog.reset();
    return clean ? 0 : 3;
}
