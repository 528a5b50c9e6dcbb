/*
 * Reads an unattended command line. Words are split with quote handling, then any word that merely
 * starts like an unattended switch makes the line unattended. A second, strict pass accepts each
 * word only as an exact flag, a /TYPES: list or a /REPORT: path. A mask of seen switches refuses
 * repeats, and the line is valid only when /UNATTENDED itself was seen.
 */
#include "UnattendedOptions.h"

#include <vector>

#include "UpdateItem.h"
#include "WideText.h"

namespace {

constexpr wchar_t kUnattended[] = L"/UNATTENDED";
constexpr wchar_t kTypesPrefix[] = L"/TYPES:";
constexpr wchar_t kReportPrefix[] = L"/REPORT:";

// Blank-separated words; a quoted stretch keeps its blanks and loses its
// quotes, as the shell passes a path with blanks.
std::vector<std::wstring> SplitWords(const wchar_t* text)
{
    std::vector<std::wstring> words;
    std::wstring word;
    bool bInWord = false;
    bool bQuoted = false;
    for (const wchar_t* p = text; *p; ++p)
    {
        // A quote toggles quoting and is dropped, yet still marks a word, so a lone pair of quotes
        // yields an empty word.
        if (*p == L'"')
        {
            bQuoted = !bQuoted;
            bInWord = true;
        }
        else if (!bQuoted && (*p == L' ' || *p == L'\t'))
        {
            if (bInWord)
                words.push_back(word);
            word.clear();
            bInWord = false;
        }
        else
        {
            word += *p;
            bInWord = true;
        }
    }
    if (bInWord)
        words.push_back(word);
    return words;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    const size_t length = wcslen(prefix);
    // Only the first length characters are compared, so "/SCANX" starts like "/SCAN".
    return text.size() >= length && EqualsNoCase(text.substr(0, length).c_str(), prefix);
}

// "bios,driver,...": false for an empty list, an empty entry or an unknown name.
bool ParseTypes(const std::wstring& list, ItemTypeSet& types)
{
    static const BYTE s_aTypes[] = {kItemTypeBios, kItemTypeDriver, kItemTypeAP,
                                    kItemTypeHotfix};
    // types starts empty, replacing the defaults, so /TYPES must list every wanted type. In
    // "bios,,driver" the middle name is empty and matches nothing, so the whole list fails; a
    // trailing comma fails the same way.
    types = 0;
    size_t start = 0;
    for (;;)
    {
        const size_t comma = list.find(L',', start);
        const std::wstring name = list.substr(start, comma == std::wstring::npos
                                                         ? std::wstring::npos
                                                         : comma - start);
        ItemTypeSet bit = 0;
        for (BYTE type : s_aTypes)
            if (!name.empty() && EqualsNoCase(name.c_str(), ItemTypeSwitchName(type)))
                bit = ItemTypeBit(type);
        if (!bit)
            return false;
        types |= bit;
        if (comma == std::wstring::npos)
            return true;
        start = comma + 1;
    }
}

}  // namespace

const wchar_t* ItemTypeSwitchName(BYTE bType)
{
    switch (bType)
    {
    case kItemTypeBios: return L"bios";
    case kItemTypeDriver: return L"driver";
    case kItemTypeAP: return L"ap";
    case kItemTypeHotfix: return L"hotfix";
    default: return L"";
    }
}

CommandLineKind ParseUnattendedCommandLine(const wchar_t* pszCommandLine,
                                           UnattendedOptions& options)
{
    std::vector<std::wstring> words = SplitWords(pszCommandLine ? pszCommandLine : L"");
    if (!words.empty())
        words.erase(words.begin());  // the program
    // A switch of the unattended run, even mistyped or without
    // "/UNATTENDED", is an administrator's: it is read strictly.
    static const wchar_t* const s_aUnattendedPrefixes[] = {kUnattended, L"/SCAN", L"/NOREBOOT",
                                                           L"/TYPES", L"/REPORT"};
    bool bUnattended = false;
    // Matching by prefix lets a mistyped word such as "/SCANNING", or "/TYPES" without its colon,
    // reach the strict pass, where it is refused instead of being ignored.
    for (const std::wstring& word : words)
        for (const wchar_t* prefix : s_aUnattendedPrefixes)
            bUnattended = bUnattended || StartsWithNoCase(word, prefix);
    if (!bUnattended)
        return CommandLineKind::Attended;

    // The switches that stand alone, each allowed once.
    struct FlagSwitch
    {
        const wchar_t* pszName;
        bool UnattendedOptions::*pbMember;
    };
    static const FlagSwitch s_aFlags[] = {
        {kUnattended, nullptr},
        {L"/SCAN", &UnattendedOptions::bScan},
        {L"/NOREBOOT", &UnattendedOptions::bNoReboot},
        {L"/T", &UnattendedOptions::bDebug},
    };
    // Flag bits follow the order of s_aFlags, bit i for entry i. The /TYPES and /REPORT bits sit
    // just above them: bits 4 and 5 with four flags.
    const unsigned kSeenUnattended = 1u;  // s_aFlags[0]
    const unsigned kSeenTypes = 1u << ARRAYSIZE(s_aFlags);
    const unsigned kSeenReport = kSeenTypes << 1;

    // Options are reset only once the line is known to be unattended; an attended line returns
    // above and leaves options untouched.
    options = UnattendedOptions();
    unsigned seen = 0;
    for (const std::wstring& word : words)
    {
        unsigned flag = 0;
        for (size_t i = 0; i < ARRAYSIZE(s_aFlags); ++i)
        {
            if (!EqualsNoCase(word.c_str(), s_aFlags[i].pszName))
                continue;
            flag = 1u << i;
            if (s_aFlags[i].pbMember)
                options.*s_aFlags[i].pbMember = true;
        }
        if (StartsWithNoCase(word, kTypesPrefix))
        {
            // An empty list after "/TYPES:" still reaches ParseTypes, and fails there.
            if (!ParseTypes(word.substr(wcslen(kTypesPrefix)), options.types))
                return CommandLineKind::Invalid;
            flag = kSeenTypes;
        }
        else if (StartsWithNoCase(word, kReportPrefix))
        {
            // SplitWords has already removed the quotes; the path is kept as given here and made
            // full by CUnattendedRun.
            options.strReportPath = word.substr(wcslen(kReportPrefix));
            if (options.strReportPath.empty())
                return CommandLineKind::Invalid;
            flag = kSeenReport;
        }
        // Anything else, "/H" and "/SCHEDULE" included, is refused.
        if (!flag || (seen & flag))
            return CommandLineKind::Invalid;
        seen |= flag;
    }
    if (!(seen & kSeenUnattended))
        return CommandLineKind::Invalid;  // the run's own switch is missing
    return CommandLineKind::Unattended;
}
