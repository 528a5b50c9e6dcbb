/*
 * Builds security attributes for the updater's folders, files and registry key from SDDL text, and
 * checks whether an existing folder's owner and access list can be relied on.
 * CreateProtectedFolder creates a folder with CProtectedSecurity's descriptor. When the folder
 * already exists, it falls back to IsProtectedFolder, which reads the descriptor through a handle
 * opened on the folder itself and passes it to IsProtectedDescriptor. Administrators, SYSTEM and
 * the process's own account count as trustees. The one-argument overload reads that account from
 * the process token on every call.
 */
#include "ProtectedAccess.h"

#include <aclapi.h>
#include <sddl.h>

#include "UniqueHandle.h"

namespace {

// Fixed buffer for the TOKEN_USER block. When the SID and its header need more room,
// GetTokenInformation fails instead of truncating, and m_sid stays null.
constexpr DWORD kTokenUserBytes = 1024;

// Maps each kind to the SDDL text that CProtectedSecurity converts. The P flag in each DACL keeps
// the new object from inheriting entries from its parent.
const wchar_t* DescriptorText(ProtectedKind kind)
{
    switch (kind)
    {
    case ProtectedKind::Folder: return L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    case ProtectedKind::FileUsersRead: return L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FR;;;BU)";
    case ProtectedKind::RegistryKey: return L"O:BAD:P(A;;KA;;;BA)(A;;KA;;;SY)";
    }
    return L"";
}

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    // Sized for the largest SID. A failed build counts as no match rather than an error.
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD bytes = sizeof(known);
    return CreateWellKnownSid(type, nullptr, known, &bytes) && EqualSid(sid, known);
}

bool IsTrustee(PSID sid, PSID self)
{
    // self may be null when the token could not be read; only the two well-known groups qualify
    // then.
    return IsWellKnown(sid, WinBuiltinAdministratorsSid) || IsWellKnown(sid, WinLocalSystemSid) ||
           (self && EqualSid(sid, self));
}

// The process's own account: the administrator that runs the updater.
struct CTokenUser
{
    CTokenUser()
    {
        CHandle token;
        DWORD needed = 0;
        // On any failure m_sid stays null, so the check then accepts only Administrators and
        // SYSTEM.
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put()) &&
            GetTokenInformation(token.Get(), TokenUser, m_buffer, sizeof(m_buffer), &needed))
            m_sid = reinterpret_cast<TOKEN_USER*>(m_buffer)->User.Sid;
    }
    BYTE m_buffer[kTokenUserBytes];
    // Points into m_buffer, so it is valid only while this object lives.
    PSID m_sid = nullptr;
};

}  // namespace

CProtectedSecurity::CProtectedSecurity(ProtectedKind kind)
{
    m_attributes.nLength = sizeof(m_attributes);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // On failure lpSecurityDescriptor stays null, and Attributes() then returns null.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(DescriptorText(kind), SDDL_REVISION_1,
                                                             &descriptor, nullptr))
        m_attributes.lpSecurityDescriptor = descriptor;
}

CProtectedSecurity::~CProtectedSecurity()
{
    LocalFree(m_attributes.lpSecurityDescriptor);
}

bool CreateProtectedFolder(const wchar_t* path)
{
    CProtectedSecurity security(ProtectedKind::Folder);
    // Refuses to create the folder when the descriptor could not be built, because it would then
    // get inherited access.
    if (!security.Attributes())
        return false;
    if (CreateDirectoryW(path, security.Attributes()))
        return true;
    // An existing folder counts as success only when its current owner and list pass the check.
    // Any other creation error fails.
    return GetLastError() == ERROR_ALREADY_EXISTS && IsProtectedFolder(path);
}

bool IsProtectedFolder(const wchar_t* path)
{
    const DWORD attributes = GetFileAttributesW(path);
    // A quick look by path rejects a missing path or a reparse point before any handle is opened.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // Opened as itself: a junction answers for itself, not for its target.
    CFileHandle folder(CreateFileW(path, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                   nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    // The attributes are checked again on the open handle, because the path may have become a link
    // between the two looks.
    if (!folder || !GetFileInformationByHandle(folder.Get(), &information) ||
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Only the owner and the DACL are requested. The returned descriptor is one block, freed right
    // after the check.
    if (GetSecurityInfo(folder.Get(), SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool sound = IsProtectedDescriptor(descriptor);
    LocalFree(descriptor);
    return sound;
}

bool IsProtectedDescriptor(PSECURITY_DESCRIPTOR descriptor)
{
    const CTokenUser self;
    return IsProtectedDescriptor(descriptor, self.m_sid);
}

bool IsProtectedDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID self)
{
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // A descriptor with no owner fails, just like one owned by someone outside the trustees.
    if (!GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner ||
        !IsTrustee(owner, self))
        return false;
    BOOL present = FALSE;
    PACL list = nullptr;
    if (!GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) || !present || !list)
        return false;
    // Every allow entry that is in effect must name a trustee. For example, an entry granting
    // Users read on the folder itself returns false.
    for (DWORD i = 0; i < list->AceCount; ++i)
    {
        ACE_HEADER* header = nullptr;
        if (!GetAce(list, i, reinterpret_cast<void**>(&header)))
            return false;
        if (header->AceFlags & INHERIT_ONLY_ACE)
            continue;  // applies only to what is created inside
        // A deny entry only narrows access, so its grantee does not matter.
        if (header->AceType == ACCESS_DENIED_ACE_TYPE)
            continue;
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            return false;  // object and callback entries are not ours
        auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(header);
        if (!IsTrustee(&allowed->SidStart, self))
            return false;
    }
    return true;
}
