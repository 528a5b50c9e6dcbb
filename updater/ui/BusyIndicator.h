// The busy indicator of one list row: an animated hourglass on the row's
// icon and, during a download, a progress box beside its text. A thread of
// its own draws the frames, woken by a multimedia timer, so the animation
// keeps moving while the user interface thread works.
#pragma once

#include <windows.h>

#include <climits>

#include "UniqueHandle.h"

// A row top for a row the list does not show.
constexpr LONG kBusyRowNotShown = LONG_MIN;

// The busy row as the indicator draws it, taken when it starts and fixed
// until it stops: the drawing thread reads nothing of the list but this and
// the row's current top.
struct BusyRowLook
{
    HWND hList = nullptr;             // drawn into through its client area
    LONG nTop = kBusyRowNotShown;     // the row's label top at the start
    RECT rcIcon = {};                 // the row's icon cell
    COLORREF crBack = RGB(255, 255, 255);
    bool bWithProgress = false;
    RECT rcProgressFrame = {};
    RECT rcProgressBar = {};          // empty: the bar's left edge
};

class CBusyIndicator
{
public:
    // Loads the animated cursor, which lives as long as the indicator.
    CBusyIndicator();
    ~CBusyIndicator();
    CBusyIndicator(const CBusyIndicator&) = delete;
    CBusyIndicator& operator=(const CBusyIndicator&) = delete;

    // Stops a running indicator first.
    void Start(const BusyRowLook& look);
    // nValue of nTotal; the next frame shows it.
    void SetProgress(int nTotal, int nValue);
    // Where the list now places the row's label (kBusyRowNotShown when it
    // is not shown). Frames are drawn only while it is where it started.
    void SetRowTop(LONG nTop);
    // Ends the drawing thread and the timer and frees the brushes (the
    // progress brushes only when asked: a later start replaces them). With
    // bKeepMessagesFlowing the calling thread dispatches its messages while
    // it waits; a WM_QUIT met on the way is posted again afterwards.
    void Stop(bool bKeepMessagesFlowing, bool bDeleteProgressBrushes);
    bool IsIdle() const;

    // Draws the current frame on the user interface thread's own painting,
    // when the row at nTop is where the indicator started.
    void Paint(HDC hdc, LONG nTop) const;

private:
    struct CursorTraits
    {
        static HICON Invalid() noexcept { return nullptr; }
        static void Close(HICON h) noexcept { DestroyCursor(h); }
    };
    using CBrush = CGdiObject<HBRUSH>;

    static DWORD WINAPI ThreadProc(void* pThis);
    void Run();
    void DrawFrame();
    void Draw(HDC hdc, int nFrame) const;
    bool InPlace(LONG nTop) const;

    CUniqueHandle<HICON, CursorTraits> m_hAniCursor;
    int m_nFramePeriod = 125;
    BusyRowLook m_look;
    CBrush m_hbrBack;
    CBrush m_hbrFrame;
    CBrush m_hbrBar;
    CHandle m_hFrameEvent;
    UINT m_uTimerId = 0;
    CHandle m_hThread;

    // Shared with the drawing thread through interlocked access.
    volatile LONG m_bIdle = 1;
    volatile LONG m_nTop = kBusyRowNotShown;
    volatile LONG m_nFrame = 0;
    volatile LONG m_nProgressTotal = 0;
    volatile LONG m_nProgressValue = 0;
    volatile LONG m_bStop = 0;
    volatile LONG m_bThreadEnded = 1;
    // The drawing thread's own: it has repainted the list for a moved row.
    bool m_bRowMovedSeen = false;
};
