/*
 * Runs the busy row's hourglass animation on a drawing thread of its own. Start takes the row's
 * look, makes the brushes, an auto-reset event and the thread, and arms a periodic multimedia
 * timer that sets the event every m_nFramePeriod milliseconds. Run waits on that event and calls
 * DrawFrame, which advances the frame and draws into the list while the row stays where it
 * started. Every value both threads touch goes through interlocked calls. Stop raises the stop
 * flag, waits for the thread's ended flag, then frees the timer, thread, event and brushes; Paint
 * lets the interface thread redraw the current frame.
 */
#include "BusyIndicator.h"

#include <mmsystem.h>

#include "ListArithmetic.h"
#include "SkinResource.h"

namespace {

constexpr int kFrameCount = 15;
constexpr UINT kTimerResolutionMs = 5;
constexpr DWORD kStopPollMs = 100;

LONG ReadShared(const volatile LONG& value)
{
    // Exchanging 0 for 0 leaves the value as it is and returns it with a full barrier, so this is
    // an atomic read of a field the other thread writes.
    return InterlockedCompareExchange(const_cast<volatile LONG*>(&value), 0, 0);
}

}  // namespace

CBusyIndicator::CBusyIndicator()
{
    HMODULE module = GetModuleHandleW(nullptr);
    // If any step fails, the cursor handle stays empty; FALSE below asks for a cursor rather than
    // an icon.
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(IDR_BUSY_CURSOR), L"ANICURSORS");
    HGLOBAL data = resource ? LoadResource(module, resource) : nullptr;
    auto* bytes = data ? static_cast<BYTE*>(LockResource(data)) : nullptr;
    if (bytes)
        m_hAniCursor.Reset(CreateIconFromResourceEx(bytes, SizeofResource(module, resource), FALSE,
                                                    0x30000, 0, 0, LR_DEFAULTCOLOR));
}

CBusyIndicator::~CBusyIndicator()
{
    // Stops without dispatching messages, so destruction blocks until the drawing thread has left
    // Run, and every brush is freed.
    Stop(false, true);
}

bool CBusyIndicator::IsIdle() const
{
    return ReadShared(m_bIdle) != 0;
}

void CBusyIndicator::Start(const BusyRowLook& look)
{
    // A start over a running indicator first ends that run, dispatching messages while it waits.
    if (!IsIdle())
        Stop(true, true);
    // Cleared before anything else, so a Stop after a partly failed start still does the teardown
    // instead of returning at once.
    InterlockedExchange(&m_bIdle, 0);
    m_look = look;
    if (look.bWithProgress)
    {
        // Only rows with a progress box get frame and bar brushes; Draw uses them only when
        // bWithProgress is set.
        m_hbrFrame.Reset(CreateSolidBrush(RGB(0, 0, 0)));
        m_hbrBar.Reset(CreateSolidBrush(RGB(0, 0, 255)));
    }
    else
    {
        m_hbrFrame.Reset();
        m_hbrBar.Reset();
    }
    m_hbrBack.Reset(CreateSolidBrush(look.crBack));
    // Progress and frame count restart at zero each run, so the first drawn frame is (0 + 1) % 15
    // = 1.
    InterlockedExchange(&m_nProgressTotal, 0);
    InterlockedExchange(&m_nProgressValue, 0);
    InterlockedExchange(&m_nFrame, 0);
    InterlockedExchange(&m_nTop, look.nTop);

    InterlockedExchange(&m_bStop, 0);
    // Cleared here, not by the thread: a stop right after this start must
    // wait for the thread even before it has run.
    InterlockedExchange(&m_bThreadEnded, 0);
    // Created signalled, so the thread draws a first frame at once instead of waiting for the
    // first timer tick.
    m_hFrameEvent.Reset(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    m_hThread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr));
    // With no thread there is nothing to wait for: marking it ended lets Stop go straight to the
    // teardown.
    if (!m_hThread)
        InterlockedExchange(&m_bThreadEnded, 1);
    // TIME_CALLBACK_EVENT_SET makes the timer set the event passed in the callback slot rather
    // than call a function; with the default period of 125 ms that is 8 frames a second.
    if (m_nFramePeriod > 0 && m_hFrameEvent)
        m_uTimerId = timeSetEvent(m_nFramePeriod, kTimerResolutionMs,
                                  reinterpret_cast<LPTIMECALLBACK>(m_hFrameEvent.Get()), 0,
                                  TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
}

void CBusyIndicator::SetProgress(int nTotal, int nValue)
{
    // The two values are written separately and Draw reads each on its own; ProgressFill keeps any
    // pair within the bar.
    InterlockedExchange(&m_nProgressValue, nValue);
    InterlockedExchange(&m_nProgressTotal, nTotal);
}

void CBusyIndicator::SetRowTop(LONG nTop)
{
    InterlockedExchange(&m_nTop, nTop);
}

void CBusyIndicator::Stop(bool bKeepMessagesFlowing, bool bDeleteProgressBrushes)
{
    if (IsIdle())
        return;
    // Run sees this on its next wake-up: a set event or at most 100 ms.
    InterlockedExchange(&m_bStop, 1);
    bool quit = false;
    WPARAM quitCode = 0;
    // Polls the ended flag rather than only the handle, which also covers a thread that was never
    // created.
    while (ReadShared(m_bThreadEnded) == 0)
    {
        HANDLE thread = m_hThread.Get();
        if (!bKeepMessagesFlowing || quit)
        {
            WaitForSingleObject(thread, kStopPollMs);
            continue;
        }
        MSG message;
        // A WM_QUIT is taken out and held back, and dispatching stops for the rest of the wait, so
        // the caller's own loop can see it afterwards.
        while (!quit && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            if (message.message == WM_QUIT)
            {
                quit = true;
                quitCode = message.wParam;
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Wakes on thread exit, on new input, or after 100 ms, then checks the flag again.
        MsgWaitForMultipleObjects(1, &thread, FALSE, kStopPollMs, QS_ALLINPUT);
    }
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    // The timer goes before the event it sets.
    if (m_uTimerId)
        timeKillEvent(m_uTimerId);
    m_uTimerId = 0;
    // The ended flag is set just before Run returns, so this last wait covers the rest of the
    // thread before its handle is closed.
    if (m_hThread)
        WaitForSingleObject(m_hThread.Get(), INFINITE);
    m_hThread.Reset();
    m_hFrameEvent.Reset();
    if (bDeleteProgressBrushes)
    {
        m_hbrFrame.Reset();
        m_hbrBar.Reset();
    }
    m_hbrBack.Reset();
    // Set last, so IsIdle stays false until everything above is released.
    InterlockedExchange(&m_bIdle, 1);
}

DWORD WINAPI CBusyIndicator::ThreadProc(void* pThis)
{
    static_cast<CBusyIndicator*>(pThis)->Run();
    return 0;
}

void CBusyIndicator::Run()
{
    // Starts each run as not yet repainted, so a row that moves in this run gets its single
    // repaint.
    m_bRowMovedSeen = false;
    while (ReadShared(m_bStop) == 0)
    {
        // The 100 ms limit lets a stop be seen even when the timer never sets the event; a timeout
        // just loops.
        DWORD wait = WaitForSingleObject(m_hFrameEvent.Get(), kStopPollMs);
        if (ReadShared(m_bStop) != 0 || wait == WAIT_FAILED)
            break;
        if (wait == WAIT_OBJECT_0)
            DrawFrame();
    }
    InterlockedExchange(&m_bThreadEnded, 1);
}

bool CBusyIndicator::InPlace(LONG nTop) const
{
    // A row that is not shown is never in place, even when the run started with it not shown.
    return nTop != kBusyRowNotShown && nTop == m_look.nTop;
}

// On the drawing thread. While the row is away from where the animation
// started (the list was scrolled), nothing is drawn; on leaving, the list is
// repainted once, which takes the box and the hourglass off their old place
// and shows the row there with its own icon.
void CBusyIndicator::DrawFrame()
{
    if (!InPlace(ReadShared(m_nTop)))
    {
        if (!m_bRowMovedSeen)
            InvalidateRect(m_look.hList, nullptr, FALSE);
        m_bRowMovedSeen = true;
        return;
    }
    m_bRowMovedSeen = false;
    // Only this thread advances the counter; it wraps from 14 back to 0, and Paint only reads it.
    LONG frame = (ReadShared(m_nFrame) + 1) % kFrameCount;
    InterlockedExchange(&m_nFrame, frame);
    // Draws into the list's client area from this thread, outside the list's own painting.
    HDC dc = GetDC(m_look.hList);
    Draw(dc, frame);
    ReleaseDC(m_look.hList, dc);
}

void CBusyIndicator::Paint(HDC hdc, LONG nTop) const
{
    // Redraws the frame after the list has painted over the row; nothing is drawn while idle.
    if (!IsIdle() && InPlace(nTop))
        Draw(hdc, ReadShared(m_nFrame));
}

void CBusyIndicator::Draw(HDC hdc, int nFrame) const
{
    const RECT& icon = m_look.rcIcon;
    // The frame index picks that step of the animated cursor; the back brush makes DrawIconEx lay
    // the background under the image, covering the previous frame.
    DrawIconEx(hdc, icon.left, icon.top, m_hAniCursor.Get(), icon.right - icon.left,
               icon.bottom - icon.top, nFrame, m_hbrBack.Get(), DI_NORMAL);
    if (!m_look.bWithProgress)
        return;
    FrameRect(hdc, &m_look.rcProgressFrame, m_hbrFrame.Get());
    // The part of the bar past the fill is cleared too, so a fill that
    // shrinks (a download that starts again) shows at once.
    RECT filled = m_look.rcProgressBar;
    // Example: total 200 and value 50 fill 50 * 50 / 200 = 12 pixels, and the rest runs from there
    // to 50 pixels past the bar's left.
    filled.right = filled.left + ProgressFill(ReadShared(m_nProgressTotal),
                                              ReadShared(m_nProgressValue));
    RECT rest = m_look.rcProgressBar;
    rest.left = filled.right;
    // Measured from the bar's left edge because rcProgressBar itself is empty.
    rest.right = m_look.rcProgressBar.left + kProgressBarWidth;
    if (filled.right > filled.left)
        FillRect(hdc, &filled, m_hbrBar.Get());
    if (rest.right > rest.left)
        FillRect(hdc, &rest, m_hbrBack.Get());
}
