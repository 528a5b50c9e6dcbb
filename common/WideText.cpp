/*
 * Wide-string helpers that never write past the caller's buffer and treat a null pointer as empty
 * text or as no match. Both number parsers share one saturating reader, and the long version
 * clamps its result.
 */
#include "WideText.h"

#include <strsafe.h>

#include <climits>
#include <cwchar>
#include <cwctype>

void FormatBoundedV(wchar_t* buf, size_t cap, const wchar_t* format, va_list args)
{
    // With cap 0 there is no room even for the terminator, so buf is left untouched.
    if (cap == 0)
        return;
    // Cuts and terminates on overflow, which is exactly what is wanted.
    StringCchVPrintfW(buf, cap, format, args);
}

void FormatBounded(wchar_t* buf, size_t cap, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatBoundedV(buf, cap, format, args);
    va_end(args);
}

void CopyBounded(wchar_t* buf, size_t cap, const wchar_t* src)
{
    if (cap == 0)
        return;
    StringCchCopyW(buf, cap, src ? src : L"");
}

bool EqualsNoCase(const wchar_t* a, const wchar_t* b)
{
    // Null arguments compare as empty text, so two nulls are equal.
    return lstrcmpiW(a ? a : L"", b ? b : L"") == 0;
}

bool Contains(const wchar_t* text, const wchar_t* part)
{
    // Either pointer null gives false. An empty part matches any non-null text, since wcsstr then
    // returns text.
    return text && part && wcsstr(text, part) != nullptr;
}

static bool IsWhiteSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

void TrimWhiteSpace(wchar_t* text)
{
    if (!text)
        return;
    size_t len = wcslen(text);
    // Trailing characters go first, so len bounds the leading scan. For example, "  ab \n" becomes
    // "  ab" (len 4), then start is 2, and 3 units ("ab" and the terminator) move to the front.
    while (len > 0 && IsWhiteSpace(text[len - 1]))
        text[--len] = L'\0';
    size_t start = 0;
    while (start < len && IsWhiteSpace(text[start]))
        ++start;
    if (start > 0)
        wmemmove(text, text + start, len - start + 1);
}

void TrimTrailingBlanks(wchar_t* text)
{
    if (!text)
        return;
    size_t len = wcslen(text);
    while (len > 0 && text[len - 1] == L' ')
        text[--len] = L'\0';
}

long long ParseLeadingInt64(const wchar_t* text)
{
    // The largest long long value.
    constexpr unsigned long long kLimit = 0x7FFFFFFFFFFFFFFFull;
    if (!text)
        return 0;
    while (iswspace(*text))
        ++text;
    bool negative = false;
    if (*text == L'+' || *text == L'-')
        negative = (*text++ == L'-');
    // Saturates one past the largest value, the magnitude of the smallest.
    unsigned long long value = 0;
    for (; *text >= L'0' && *text <= L'9'; ++text)
    {
        unsigned digit = static_cast<unsigned>(*text - L'0');
        // For "-9223372036854775808", the last step has value 922337203685477580 and digit 8. The
        // bound (kLimit+1-8)/10 equals value, so value becomes exactly kLimit+1 and the result is
        // the smallest long long. Once pinned, every further digit keeps it at kLimit+1.
        value = value > (kLimit + 1 - digit) / 10 ? kLimit + 1 : value * 10 + digit;
    }
    if (negative)
        return value > kLimit ? -static_cast<long long>(kLimit) - 1 : -static_cast<long long>(value);
    return value > kLimit ? static_cast<long long>(kLimit) : static_cast<long long>(value);
}

long ParseLeadingInt(const wchar_t* text)
{
    long long value = ParseLeadingInt64(text);
    // long is 32 bits on Windows, so "3000000000" parses to 3000000000 and clamps to LONG_MAX.
    if (value > LONG_MAX)
        return LONG_MAX;
    if (value < LONG_MIN)
        return LONG_MIN;
    return static_cast<long>(value);
}
