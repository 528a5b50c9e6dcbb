/*
 * Window-free arithmetic for the update list: horizontal scroll steps of 6 pixels, the header's
 * scrolled width, the icon cell and progress box of the busy row, the bar's fill, kilobyte texts
 * and cutting texts to fit a cell. Every function works only on its arguments and keeps no state;
 * CutColumnText gets text widths through the measure function it is handed.
 */
#include "ListArithmetic.h"

#include <algorithm>

namespace {

constexpr int kLineStep = 6;
constexpr int kProgressBoxHeight = 16;
constexpr int kProgressBoxWidth = kProgressBarWidth + 4;
constexpr int kTextMargin = 8;
constexpr wchar_t kEllipsis[] = L"...";

bool IsLowSurrogate(wchar_t ch)
{
    return ch >= 0xDC00 && ch <= 0xDFFF;
}

bool IsHighSurrogate(wchar_t ch)
{
    return ch >= 0xD800 && ch <= 0xDBFF;
}

void RemoveLastCharacter(std::wstring& text)
{
    size_t size = text.size();
    // A low surrogate after a high one is one character, so both units go; a lone surrogate goes
    // on its own.
    if (size >= 2 && IsLowSurrogate(text[size - 1]) && IsHighSurrogate(text[size - 2]))
        text.resize(size - 2);
    else if (size > 0)
        text.resize(size - 1);
}

}  // namespace

int NextScrollPosition(int nRequest, int nPos, int nThumb, int nLimit, int nPage)
{
    // The highest position; a limit of 0 or less makes it 0.
    int nLast = std::max(0, nLimit - 1);
    switch (nRequest)
    {
    // Example: 7 steps to 1, while 6 or less goes straight to 0.
    case SB_LINELEFT: return nPos >= kLineStep + 1 ? nPos - kLineStep : 0;
    case SB_LINERIGHT: return std::min(nPos + kLineStep, nLast);
    case SB_PAGELEFT: return std::max(nPos - nPage, 0);
    case SB_PAGERIGHT: return std::min(nPos + nPage, nLast);
    // Example: thumb 5 gives 6, thumbs 12 and 13 both give 6 * (2 + 1) = 18, each capped at nLast.
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb snaps to the next multiple of a line step.
        return nThumb <= 0 ? 0 : std::min(kLineStep * (nThumb / kLineStep + 1), nLast);
    case SB_LEFT: return 0;
    case SB_RIGHT: return nLast;
    // Any other request, SB_ENDSCROLL among them, moves nothing.
    default: return -1;
    }
}

int ScrolledHeaderWidth(int nFrameWidth, int nVisibleWidth, int nTotalWidth)
{
    if (nVisibleWidth <= 0)
        return nFrameWidth;
    // Example: visible 300 and total 700 give 300 * (2 + 1) = 900; a total of exactly 600 also
    // gives 900, always strictly above the total.
    return std::max(nFrameWidth, nVisibleWidth * (nTotalWidth / nVisibleWidth + 1));
}

int RowTextStart(int nLabelLeft, int nFirstColumnWidth, int nColumns)
{
    return nColumns >= 2 ? std::min(nLabelLeft, nFirstColumnWidth) : nLabelLeft;
}

RECT BusyIconCell(const RECT& rcLabel, int cxIcon, int cyIcon)
{
    // A 3-pixel gap between cell and label; a 20-pixel label with a 16-pixel icon puts the cell 2
    // pixels down.
    int left = rcLabel.left - cxIcon - 3;
    int top = rcLabel.top + (rcLabel.bottom - rcLabel.top - cyIcon) / 2;
    return {left, top, left + cxIcon, top + cyIcon};
}

ProgressBox GetProgressBox(const RECT& rcLabel, int nTextWidth)
{
    int height = rcLabel.bottom - rcLabel.top;
    // Example: a 21-pixel row gives margin 2 and a box from top + 2 to top + 18; rows under 16
    // pixels get no margin and a box as high as the row.
    int margin = std::max(0, (height - kProgressBoxHeight) / 2);
    ProgressBox box;
    box.rcFrame.left = rcLabel.left + nTextWidth + 2;
    box.rcFrame.top = rcLabel.top + margin;
    // An odd row height leaves the box one pixel short of the row's centre
    // rather than taller than 16 pixels.
    box.rcFrame.bottom = box.rcFrame.top + std::min(height, kProgressBoxHeight);
    box.rcFrame.right = box.rcFrame.left + kProgressBoxWidth;
    // The bar sits 2 pixels inside the frame and starts with right equal to left.
    box.rcBar = {box.rcFrame.left + 2, box.rcFrame.top + 2, box.rcFrame.left + 2,
                 box.rcFrame.bottom - 2};
    return box;
}

int ProgressFill(int nTotal, int nValue)
{
    if (nTotal <= 0 || nValue <= 0)
        return 0;
    // 64-bit product so nValue * 50 cannot overflow; 3 of 4 gives 150 / 4 = 37.
    long long fill = static_cast<long long>(nValue) * kProgressBarWidth / nTotal;
    return static_cast<int>(std::min<long long>(fill, kProgressBarWidth));
}

std::wstring FormatKilobytes(LONGLONG nBytes)
{
    // Whole kilobytes by truncation: 1023 bytes show as 0.
    std::wstring digits = std::to_wstring(std::max<LONGLONG>(nBytes, 0) / 1024);
    std::wstring text;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        // A comma goes before each digit with a multiple of three digits after it: 1234567 becomes
        // 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += L',';
        text += digits[i];
    }
    return text;
}

std::wstring CutColumnText(const std::wstring& text, int nWidth, const TextMeasure& measure)
{
    int available = nWidth - kTextMargin;
    if (measure(text) <= available)
        return text;
    std::wstring cut = text;
    // Removes one character at a time from the end; if nothing fits, the ellipsis alone is
    // returned.
    while (!cut.empty() && measure(cut + kEllipsis) > available)
        RemoveLastCharacter(cut);
    return cut + kEllipsis;
}
