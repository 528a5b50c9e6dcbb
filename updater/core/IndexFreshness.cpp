/*
 * Turns the text of an index's <issued> element into numbers and judges it. The serial becomes a
 * ULONGLONG. The expiry is checked field by field before the system converts it to a FILETIME
 * count. JudgeIndexFreshness then runs its checks in a fixed order, so the first failing check
 * names the verdict.
 */
#include "IndexFreshness.h"

#include <cwchar>

#include "WideText.h"

namespace {

constexpr size_t kMaxSerialDigits = 19;  // below 2^64

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// count digits already known to be digits.
WORD DigitsValue(const wchar_t* text, size_t count)
{
    WORD value = 0;
    for (size_t i = 0; i < count; ++i)
        value = static_cast<WORD>(value * 10 + (text[i] - L'0'));
    return value;
}

}  // namespace

bool ParseIssuedSerial(const std::wstring& text, ULONGLONG& serial)
{
    // Capping the length at 19 digits keeps the loop from overflowing: the largest accepted value,
    // 9999999999999999999, is below 2^64 (about 1.8 × 10^19). On a refusal, serial may already
    // hold part of the value.
    if (text.empty() || text.size() > kMaxSerialDigits)
        return false;
    serial = 0;
    for (wchar_t c : text)
    {
        if (!IsDigit(c))
            return false;
        serial = serial * 10 + static_cast<ULONGLONG>(c - L'0');
    }
    return true;
}

bool ParseIssuedTime(const std::wstring& text, ULONGLONG& time)
{
    // '0' stands for any digit; everything else must be as written.
    static const wchar_t kForm[] = L"0000-00-00T00:00:00Z";
    if (text.size() != wcslen(kForm))
        return false;
    // Every position is checked against the pattern before any value is read, so DigitsValue only
    // ever sees digits at the offsets used below.
    for (size_t i = 0; i < text.size(); ++i)
        if (kForm[i] == L'0' ? !IsDigit(text[i]) : text[i] != kForm[i])
            return false;
    const wchar_t* p = text.c_str();
    SYSTEMTIME fields = {};
    fields.wYear = DigitsValue(p, 4);
    fields.wMonth = DigitsValue(p + 5, 2);
    fields.wDay = DigitsValue(p + 8, 2);
    fields.wHour = DigitsValue(p + 11, 2);
    fields.wMinute = DigitsValue(p + 14, 2);
    fields.wSecond = DigitsValue(p + 17, 2);
    // Month 13, 29 February 2030, hour 24 and the like are refused here:
    // not every system's conversion refuses them.
    static const WORD kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const WORD year = fields.wYear;
    // Gregorian rule: 2024 and 2000 are leap years and 2100 is not, so 2024-02-29 passes while
    // 2100-02-29 is refused.
    const bool bLeap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (fields.wMonth < 1 || fields.wMonth > 12 || fields.wDay < 1 ||
        fields.wDay > kMonthDays[fields.wMonth - 1] + (fields.wMonth == 2 && bLeap ? 1 : 0) ||
        fields.wHour > 23 || fields.wMinute > 59 || fields.wSecond > 59)
        return false;
    FILETIME converted;
    if (!SystemTimeToFileTime(&fields, &converted))
        return false;
    // The two FILETIME halves are joined into one count of 100-nanosecond units, which compares
    // directly with the clock value the caller passes in.
    time = (static_cast<ULONGLONG>(converted.dwHighDateTime) << 32) | converted.dwLowDateTime;
    return true;
}

IndexFreshness JudgeIndexFreshness(const IndexIssued& issued, const wchar_t* pszChannel,
                                   const wchar_t* pszModel, ULONGLONG nHighestSerial,
                                   ULONGLONG nNow, ULONGLONG& serial)
{
    if (!issued.bPresent)
        return IndexFreshness::Missing;
    ULONGLONG expires = 0;
    // Both fields must parse before any other check runs. serial is filled in even when a later
    // check refuses the index.
    if (!ParseIssuedSerial(issued.strSerial, serial) ||
        !ParseIssuedTime(issued.strExpires, expires))
        return IndexFreshness::Malformed;
    if (issued.strChannel != pszChannel)
        return IndexFreshness::OtherChannel;
    if (!EqualsNoCase(issued.strModel.c_str(), pszModel))
        return IndexFreshness::OtherModel;
    if (expires <= nNow)
        return IndexFreshness::Expired;
    // Only a strictly lower serial counts as a replay: with 41 stored, serial 40 is Replayed while
    // 41 or 42 is Fresh.
    if (serial < nHighestSerial)
        return IndexFreshness::Replayed;
    return IndexFreshness::Fresh;
}
