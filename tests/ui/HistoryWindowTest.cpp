/*
 * Checks the history dialog's list against log files written into a temporary folder, and checks
 * the log-changed notice that AppendHistoryLog broadcasts. The fixture creates the dialog on
 * log.xml, pumps messages, and keeps the list handle. The helpers read each row's texts and images
 * back through list-view messages, so each check runs against what the control holds. Tests that
 * need other parties start a writer process, a counting listener window, or a listener thread that
 * does not answer, then compare the rows or counts that result.
 */
#include "HistoryDlg.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HistoryLogReader.h"
#include "TestFiles.h"
#include "WindowTestSupport.h"
#include "resource.h"

namespace {

// Wraps the records in a logs root and encodes the whole as UTF-16 behind a little-endian byte
// order mark.
std::string LogFile(const std::wstring& records)
{
    return "\xFF\xFE" + Utf16Bytes(L"<logs sync=\"0\">\r\n" + records + L"</logs>\r\n");
}

// One list row as read back: the four column texts, the image of column 0 in dateImage and the
// image of column 2 in itemImage.
struct Row
{
    std::wstring date, time, item, text;
    int dateImage, itemImage;
};

// The row goes in wParam of LVM_GETITEMTEXTW, so iItem stays zero. Text longer than 1023
// characters is cut, and a failed call leaves the buffer zeroed, giving an empty string.
std::wstring CellText(HWND list, int row, int column)
{
    wchar_t text[1024] = {};
    LVITEMW cell = {};
    cell.iSubItem = column;
    cell.pszText = text;
    cell.cchTextMax = 1024;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&cell));
    return text;
}

// iImage starts as I_IMAGENONE, so a cell without an image, or a failed call, gives a negative
// value.
int CellImage(HWND list, int row, int column)
{
    LVITEMW cell = {};
    cell.mask = LVIF_IMAGE;
    cell.iItem = row;
    cell.iSubItem = column;
    cell.iImage = I_IMAGENONE;
    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&cell));
    return cell.iImage;
}

// Rows come back in list order, with texts from columns 0 to 3.
std::vector<Row> ReadRows(HWND list)
{
    std::vector<Row> rows;
    int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
    {
        rows.push_back({CellText(list, i, 0), CellText(list, i, 1), CellText(list, i, 2),
                        CellText(list, i, 3), CellImage(list, i, 0), CellImage(list, i, 2)});
    }
    return rows;
}

// Gives "caption/width", such as "Date/80", so one comparison checks both the caption and the
// width.
std::wstring ColumnTitle(HWND list, int column)
{
    wchar_t text[64] = {};
    LVCOLUMNW info = {};
    info.mask = LVCF_TEXT | LVCF_WIDTH;
    info.pszText = text;
    info.cchTextMax = 64;
    SendMessageW(list, LVM_GETCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
    return std::wstring(text) + L"/" + std::to_wstring(info.cx);
}

class HistoryWindowTest : public testing::Test
{
protected:
    // Shown only where a test looks at the screen (hiding costs seconds
    // under Wine without a window manager).
    HWND Open(bool show = false)
    {
        m_dialog = std::make_unique<CHistoryDlg>(L"LOGPANEL", nullptr, LogPath());
        HWND window = m_dialog->Create();
        EXPECT_NE(window, nullptr);
        if (show)
            ShowWindow(window, SW_SHOWNORMAL);
        // A shown window gets a longer pump so its painting ends before anything is captured.
        PumpMessages(show ? 200 : 20);
        // Stays null when Create failed, so the later list reads find no rows.
        m_list = GetDlgItem(window, IDC_HISTORY_LIST);
        return window;
    }

    std::wstring LogPath() const { return m_folder.File(L"log.xml"); }

    CTempFolder m_folder;
    std::unique_ptr<CHistoryDlg> m_dialog;
    HWND m_list = nullptr;
};

TEST_F(HistoryWindowTest, ListsRecordsSkippingUnknownAttributes)
{
    // Four records: the one with the extra attribute is skipped, the one without type or name
    // still shows, and the entities of the last are decoded.
    m_folder.WriteBytes(
        L"log.xml",
        LogFile(L"<log time=\"1262304000\" status=\"1\" type=\"1\" name=\"BIOS\"> Flashed </log>\r\n"
                L"<log time=\"1262307600\" status=\"1\" type=\"2\" name=\"X\" extra=\"1\"> hidden </log>\r\n"
                L"<log time=\"1262311200\" status=\"0\"> Fail to connect to VEXA web server! </log>\r\n"
                L"<log time=\"1262314800\" status=\"1\" type=\"4\" name=\"A &amp; B\"> 1 &lt; 2 </log>\r\n"));
    HWND window = Open();

    EXPECT_EQ(ColumnTitle(m_list, 0), L"Date/80");
    EXPECT_EQ(ColumnTitle(m_list, 1), L"Time/55");
    EXPECT_EQ(ColumnTitle(m_list, 2), L"Update Item/120");
    EXPECT_EQ(ColumnTitle(m_list, 3), L"Descrption/300");

    std::vector<Row> rows = ReadRows(m_list);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].date, FormatHistoryDate(1262304000));
    EXPECT_EQ(rows[0].time, FormatHistoryTime(1262304000));
    EXPECT_EQ(rows[0].item, L"BIOS");
    EXPECT_EQ(rows[0].text, L"Flashed");
    EXPECT_EQ(rows[0].dateImage, 8);
    EXPECT_EQ(rows[0].itemImage, 0);
    EXPECT_EQ(rows[1].item, L"");
    EXPECT_EQ(rows[1].text, L"Fail to connect to VEXA web server!");
    EXPECT_EQ(rows[1].dateImage, 7);
    // A record without a type gets no item image.
    EXPECT_LT(rows[1].itemImage, 0);
    EXPECT_EQ(rows[2].item, L"A & B");
    EXPECT_EQ(rows[2].text, L"1 < 2");
    EXPECT_EQ(rows[2].itemImage, 3);

    RECT frame;
    GetWindowRect(window, &frame);
    EXPECT_EQ(frame.right - frame.left, 450);
    EXPECT_EQ(frame.bottom - frame.top, 300);
    // GetWindowRgn copies the window's region into this handle, which must then be deleted.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // The frame is shaped by a non-rectangular region whose bounding box matches the 450 x 300
    // window.
    ASSERT_EQ(GetWindowRgn(window, region), COMPLEXREGION);
    RECT box;
    GetRgnBox(region, &box);
    DeleteObject(region);
    EXPECT_EQ(box.right - box.left, 450);
    EXPECT_EQ(box.bottom - box.top, 300);
    RECT list = ChildRect(window, IDC_HISTORY_LIST);
    EXPECT_EQ(list.left, 18);
    EXPECT_EQ(list.top, 34);
    EXPECT_EQ(list.right - list.left, 412);
    EXPECT_EQ(list.bottom - list.top, 221);
}

TEST_F(HistoryWindowTest, SelectedRowIsDrawnInTheSkinColour)
{
    m_folder.WriteBytes(
        L"log.xml",
        LogFile(L"<log time=\"1262304000\" status=\"1\" type=\"1\" name=\"BIOS\"> Flashed </log>\r\n"
                L"<log time=\"1262311200\" status=\"0\" type=\"2\" name=\"Audio\"> Update failed! </log>\r\n"
                L"<log time=\"1262314800\" status=\"1\" type=\"3\" name=\"Tools\"> Complete to update </log>\r\n"));
    HWND window = Open(true);
    LVITEMW state = {};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    // Selects the middle record; the unselected one above it serves as the comparison.
    SendMessageW(m_list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    InvalidateRect(m_list, nullptr, TRUE);
    PumpMessages(300);

    RECT row = {};
    // LVM_GETITEMRECT takes the kind of rectangle in the left field.
    row.left = LVIR_BOUNDS;
    SendMessageW(m_list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    HBITMAP shown = CaptureWindow(m_list);
    RECT listRect;
    GetWindowRect(m_list, &listRect);
    POINT origin = {0, 0};
    ClientToScreen(m_list, &origin);
    // The capture covers the whole list window, border included, so client coordinates are shifted
    // by the offset of the client origin from the window's corner.
    int dx = origin.x - listRect.left;
    int dy = origin.y - listRect.top;
    // Right of the texts, inside the selection; and the same spot on an
    // unselected row.
    EXPECT_EQ(PixelAt(shown, dx + 395, dy + row.top + 3), RGB(139, 148, 91));
    // The same x one row height higher falls on row 0, which is not selected.
    EXPECT_NE(PixelAt(shown, dx + 395, dy + row.top + 3 - (row.bottom - row.top)),
              RGB(139, 148, 91));
    DeleteObject(shown);
    SaveScreenshot(window, L"history-window");
}

TEST_F(HistoryWindowTest, RecordFromAnotherProcessAppearsAtOnce)
{
    m_folder.WriteBytes(L"log.xml", LogFile(L"<log time=\"1\" status=\"1\"> first </log>\r\n"));
    Open();
    ASSERT_EQ(ReadRows(m_list).size(), 1u);

    // Both paths are quoted, and the helper appends one record with the given description and item
    // name.
    std::wstring command = L"\"" + TestProgramFolder() + L"append_history_log.exe\" \"" +
                           LogPath() + L"\" \"Complete to update\" \"Audio <HD>\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process));
    // The writer's broadcast waits for this thread, so keep pumping.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 10000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1)
        PumpMessages(0);
    // Starts nonzero so that a failed GetExitCodeProcess fails the expectation.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    EXPECT_EQ(exitCode, 0u);
    // Lets the dialog handle the notice and reload before the rows are read.
    PumpMessages(50);

    std::vector<Row> rows = ReadRows(m_list);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].item, L"Audio <HD>");
    EXPECT_EQ(rows[1].text, L"Complete to update");
    EXPECT_EQ(rows[1].itemImage, 1);
}

TEST_F(HistoryWindowTest, ClearDeletesTheFileAndTheRows)
{
    m_folder.WriteBytes(L"log.xml", LogFile(L"<log time=\"1\" status=\"1\"> first </log>\r\n"));
    HWND window = Open();
    ASSERT_EQ(ReadRows(m_list).size(), 1u);
    // Sends the click as a WM_COMMAND with BN_CLICKED from the button's own handle.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CLEAR_LOG, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, IDC_CLEAR_LOG)));
    EXPECT_EQ(GetFileAttributesW(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(ReadRows(m_list).empty());

    // Without a file the next change notice leaves the list as it is.
    SendMessageW(window, GetLogChangedMessage(), 0, 0);
    EXPECT_TRUE(ReadRows(m_list).empty());
}

TEST_F(HistoryWindowTest, BrokenLogShowsNoRows)
{
    // The bare ampersand makes the XML malformed; the whole file is rejected, so no row is shown.
    m_folder.WriteBytes(L"log.xml", LogFile(L"<log time=\"1\"> a & b </log>\r\n"));
    Open();
    EXPECT_TRUE(ReadRows(m_list).empty());
}

LRESULT CALLBACK CountingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A registered message has no constant value, so it is compared at run time.
    if (message == GetLogChangedMessage())
    {
        // The counter's address was stored in GWLP_USERDATA by CreateListener; the int must
        // outlive the window.
        ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// An unseen top-level window of this thread that counts the log-changed
// notices it handles into received.
HWND CreateListener(int& received)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = CountingWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KestrelLogListener";
    // A repeat registration under the same name fails and is ignored, because the class from the
    // first call stays registered for this module.
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"KestrelLogListener", L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
    return window;
}

TEST_F(HistoryWindowTest, EveryAppendIsBroadcast)
{
    int received = 0;
    HWND window = CreateListener(received);
    ASSERT_NE(window, nullptr);

    // The notice must be the message registered under this exact name, so other processes can
    // register the same identifier.
    EXPECT_EQ(GetLogChangedMessage(), RegisterWindowMessageW(L"The Log of Vexa Kestrel"));
    AppendHistoryLog(LogPath().c_str(), 1, L"one", kHistoryNoItem, nullptr);
    AppendHistoryLog(LogPath().c_str(), 1, L"two", kHistoryNoItem, nullptr);
    PumpMessages(50);
    EXPECT_EQ(received, 2);
    DestroyWindow(window);
}

// A listening window on a thread that answers nothing until it is let go.
struct HungListener
{
    // Manual-reset events, both unsignalled at first.
    HANDLE hRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Holds WAIT_FAILED until the thread's wait returns, so a thread that never waited also fails
    // the check.
    DWORD dwWait = WAIT_FAILED;
    int nReceived = 0;
};

DWORD WINAPI RunHungListener(void* parameter)
{
    auto* listener = static_cast<HungListener*>(parameter);
    HWND window = CreateListener(listener->nReceived);
    // Signals only after the window exists, so both appends find it.
    SetEvent(listener->hReady);
    // Hung: no message is handled until the writer let the thread go (or
    // the guard ran out, which the test counts as a failure).
    listener->dwWait = WaitForSingleObject(listener->hRelease, 20000);
    // Once the thread is released, the queued notices are handled here; this is what nReceived
    // counts.
    PumpMessages(50);
    DestroyWindow(window);
    return 0;
}

TEST_F(HistoryWindowTest, AHungWindowDoesNotHoldTheWriter)
{
    HungListener listener;
    HANDLE thread = CreateThread(nullptr, 0, RunHungListener, &listener, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    WaitForSingleObject(listener.hReady, INFINITE);

    // Had the broadcast waited on the hung window, these calls would not return before the
    // 20-second guard, and dwWait would then be WAIT_TIMEOUT.
    EXPECT_TRUE(AppendHistoryLog(LogPath().c_str(), 1, L"one", kHistoryNoItem, nullptr));
    EXPECT_TRUE(AppendHistoryLog(LogPath().c_str(), 1, L"two", kHistoryNoItem, nullptr));
    SetEvent(listener.hRelease);
    // The thread must end before the events it uses are closed.
    WaitForSingleObject(thread, INFINITE);

    EXPECT_EQ(listener.dwWait, WAIT_OBJECT_0) << "the writer waited for the hung window";
    EXPECT_EQ(listener.nReceived, 2) << "the notices still reach it";
    CloseHandle(thread);
    CloseHandle(listener.hRelease);
    CloseHandle(listener.hReady);
}

}  // namespace
