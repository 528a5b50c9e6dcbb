/*
 * Reads the owner and access list of a file or folder back through the Windows security API and
 * judges them. ReadAccessText gives the descriptor as SDDL text. OtherWriters walks the list's
 * allowing entries and reports accounts outside a small trusted set that hold any write-type
 * right. PlatformStoresAccessLists probes once per process whether a list written to a scratch
 * file reads back unchanged. The helpers in the unnamed namespace turn SIDs into text and decide
 * trust, comparing against the current process token's user on every call.
 */
#include "AccessReadBack.h"

#include <aclapi.h>
#include <sddl.h>

#include "TestFiles.h"

namespace {

// Only the owner and the list are requested, so the group and audit parts stay out of both the
// query and the text.
constexpr SECURITY_INFORMATION kOwnerAndList =
    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
// Any one of these bits in an entry counts as writing. The generic bits are included so that
// entries holding them unmapped are still caught.
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA |
                               FILE_WRITE_ATTRIBUTES | FILE_DELETE_CHILD | DELETE | WRITE_DAC |
                               WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

std::wstring SidText(PSID sid)
{
    wchar_t* text = nullptr;
    // On failure the result is "?", never empty, so it cannot match an empty own-SID text in
    // IsTrusted.
    if (!ConvertSidToStringSidW(sid, &text))
        return L"?";
    std::wstring result = text;
    LocalFree(text);
    return result;
}

std::wstring OwnSidText()
{
    HANDLE token = nullptr;
    BYTE buffer[1024];
    DWORD needed = 0;
    std::wstring text;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
    {
        // The fixed buffer holds the TOKEN_USER and the SID it points into. If either call fails
        // the text stays empty and matches no account.
        if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &needed))
            text = SidText(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
        CloseHandle(token);
    }
    return text;
}

bool IsTrusted(const std::wstring& sid)
{
    return sid == L"S-1-5-32-544" || sid == L"S-1-5-18" || sid == OwnSidText();
}

}  // namespace

std::wstring ReadAccessText(const std::wstring& path)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, kOwnerAndList, nullptr, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::wstring();
    wchar_t* text = nullptr;
    std::wstring result;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1,
                                                             kOwnerAndList, &text, nullptr))
        result = text;
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

std::vector<std::wstring> OtherWriters(const std::wstring& path)
{
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, kOwnerAndList, &owner, nullptr,
                              &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return {L"unreadable"};
    std::vector<std::wstring> writers;
    if (!IsTrusted(SidText(owner)))
        writers.push_back(L"owner " + SidText(owner));
    // A missing list grants every access to everyone, so it is reported as a writer.
    if (!list)
        writers.push_back(L"everyone (no list)");
    for (DWORD i = 0; list && i < list->AceCount; ++i)
    {
        ACE_HEADER* header = nullptr;
        // Inherit-only entries are skipped because they apply to children, not to path itself;
        // deny and other entry types grant nothing.
        GetAce(list, i, reinterpret_cast<void**>(&header));
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        const std::wstring sid = SidText(&allowed->SidStart);
        // A SID with several allowing entries is listed once per entry, and the owner may appear
        // both with its "owner " prefix and bare.
        if ((allowed->Mask & kWriteRights) && !IsTrusted(sid))
            writers.push_back(sid);
    }
    LocalFree(descriptor);
    return writers;
}

bool PlatformStoresAccessLists()
{
    // Computed once per process. The scratch folder and probe file are removed when the lambda
    // returns.
    static const int stored = [] {
        CTempFolder scratch;
        const std::wstring path = scratch.WriteBytes(L"probe.txt", "probe");
        // Users alone may read: nothing Unix permissions can express.
        const wchar_t* set = L"D:P(A;;FR;;;BU)";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(set, SDDL_REVISION_1, &descriptor,
                                                                  nullptr))
            return 0;
        SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
        LocalFree(descriptor);
        // The result rests on the read-back alone: the exact SDDL that was set must appear in the
        // returned text.
        return ReadAccessText(path).find(set) != std::wstring::npos ? 1 : 0;
    }();
    return stored != 0;
}
