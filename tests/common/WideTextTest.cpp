/*
 * Tests the bounded wide-text helpers: formatting and copying that cut output to the buffer and
 * always terminate it, two trimming rules, case-insensitive comparison with null taken as empty,
 * and leading-integer parsing that stops at the first other character and saturates at the type's
 * limits.
 */
#include "WideText.h"

#include <gtest/gtest.h>

#include <string>

TEST(WideText, FormatBoundedCutsToCapacityAndTerminates)
{
    wchar_t buf[8];
    // Filling with '#' first makes a missing terminator show up as leftover characters.
    wmemset(buf, L'#', 8);
    // The full output "abcdef-42" has 9 characters; capacity 8 holds 7 characters plus the
    // terminator, which gives "abcdef-".
    FormatBounded(buf, 8, L"%s-%d", L"abcdef", 42);
    EXPECT_STREQ(buf, L"abcdef-");

    FormatBounded(buf, 8, L"%s:%.4X", L"a", 0xBEEFu);
    EXPECT_STREQ(buf, L"a:BEEF");
}

TEST(WideText, CopyBoundedCutsAndTreatsNullAsEmpty)
{
    wchar_t buf[4] = L"xyz";
    // No size is passed, so the capacity comes from buf's array type: 3 characters plus the
    // terminator, which cuts "abcdef" to "abc".
    CopyBounded(buf, L"abcdef");
    EXPECT_STREQ(buf, L"abc");
    CopyBounded(buf, nullptr);
    EXPECT_STREQ(buf, L"");
}

TEST(WideText, TrimmingKeepsInnerText)
{
    struct Case
    {
        const wchar_t* input;
        const wchar_t* whiteSpaceTrimmed;
        const wchar_t* blanksTrimmed;
    };
    // TrimWhiteSpace strips spaces, tabs, CR and LF from both ends. TrimTrailingBlanks strips only
    // trailing spaces, so input ending in "\n" or made of tabs is left as it is.
    const Case cases[] = {
        {L"  a b \r\n", L"a b", L"  a b \r\n"},
        {L"System product name ", L"System product name", L"System product name"},
        {L"\t\t", L"", L"\t\t"},
        {L"   ", L"", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases)
    {
        // Two copies are needed because both functions trim in place.
        std::wstring a = c.input, b = c.input;
        TrimWhiteSpace(a.data());
        TrimTrailingBlanks(b.data());
        EXPECT_STREQ(a.c_str(), c.whiteSpaceTrimmed) << c.input;
        EXPECT_STREQ(b.c_str(), c.blanksTrimmed) << c.input;
    }
}

TEST(WideText, CaseInsensitiveCompare)
{
    EXPECT_TRUE(EqualsNoCase(L"Q7KM2-RTS", L"q7km2-rts"));
    EXPECT_TRUE(EqualsNoCase(nullptr, L""));
    EXPECT_FALSE(EqualsNoCase(L"Win7", L"Win7(64)"));
}

TEST(WideText, LeadingIntegerReadsUpToTheFirstOtherCharacter)
{
    struct Case
    {
        const wchar_t* text;
        long value;
    };
    // Leading spaces are skipped and one sign is accepted. Reading stops at the first non-digit,
    // and no digits gives 0, as ",5" shows.
    const Case cases[] = {
        {L"42", 42}, {L"-7", -7}, {L"+3", 3}, {L"12abc", 12}, {L" 5", 5},
        {L"abc", 0}, {L"", 0},   {L",5", 0}, {L"1.9", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLeadingInt(c.text), c.value) << c.text;
}

// Numbers beyond the type's range stay at its end instead of wrapping into
// a small or negative value (an index of 4294967297 is not item 1).
TEST(WideText, LeadingIntegersSaturate)
{
    struct Case
    {
        const wchar_t* text;
        long value;
        long long value64;
    };
    // Each type saturates on its own: "2147483648" reads as the LONG maximum but exactly in 64
    // bits, and " 5368709120 KB" keeps its full value of 5368709120 only in ParseLeadingInt64.
    const Case cases[] = {
        {L"2147483647", 2147483647L, 2147483647LL},
        {L"2147483648", 2147483647L, 2147483648LL},
        {L"4294967297", 2147483647L, 4294967297LL},
        {L"-2147483648", -2147483647L - 1, -2147483648LL},
        {L"-2147483649", -2147483647L - 1, -2147483649LL},
        {L"9223372036854775807", 2147483647L, 9223372036854775807LL},
        {L"9223372036854775808", 2147483647L, 9223372036854775807LL},
        {L"99999999999999999999999", 2147483647L, 9223372036854775807LL},
        {L"-9223372036854775808", -2147483647L - 1, -9223372036854775807LL - 1},
        {L"-99999999999999999999999", -2147483647L - 1, -9223372036854775807LL - 1},
        {L" 5368709120 KB", 2147483647L, 5368709120LL},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParseLeadingInt(c.text), c.value) << c.text;
        EXPECT_EQ(ParseLeadingInt64(c.text), c.value64) << c.text;
    }
}
