// Compiled twice: with UNICODE for the updater, without it for the
// self-updater. Every call below is the generic name of its A/W pair.
#include "ProtectedDirectory.h"

#include <tchar.h>

#include <memory>
#include <string>

#include "UniqueHandle.h"

namespace {

using TString = std::basic_string<TCHAR>;

#ifdef UNICODE
constexpr DWORD kDomainChars = 1024;
#else
constexpr DWORD kDomainChars = 512;
#endif
constexpr DWORD kSidBytes = 2048;

// S-1-5-32-544: the owner and the only grantee of every entry on its way
// out. Granting a wider group would leave whatever survives (a file in use,
// a cancelled run) writable by users until the next removal.
struct CAdministrators
{
    CAdministrators()
    {
        SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
        if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                      DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &m_sid))
            m_sid = nullptr;
    }
    ~CAdministrators()
    {
        if (m_sid)
            FreeSid(m_sid);
    }
    CAdministrators(const CAdministrators&) = delete;
    CAdministrators& operator=(const CAdministrators&) = delete;

    PSID m_sid = nullptr;
};

bool IsLink(DWORD attributes)
{
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A junction or symbolic link goes by itself: its owner, access list and
// contents are those of its target, outside this tree.
void RemoveLink(const TString& path)
{
    if (!RemoveDirectory(path.c_str()))
        DeleteFile(path.c_str());
}

// How many names the file has; 0 when that cannot be read. Opened as
// itself, so a link answers for itself and not for its target.
DWORD LinkCount(const TString& path)
{
    CFileHandle file(CreateFile(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file || !GetFileInformationByHandle(file.Get(), &information))
        return 0;
    return information.nNumberOfLinks;
}

void ClearReadOnly(const TString& path, DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributes(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

// Owner and access list first, so that neither stands in the way of the delete.
void OpenUp(const TString& path, DWORD attributes, PSID administrators)
{
    ClearReadOnly(path, attributes);
    TakeOwnership(path.c_str());
    if (administrators)
        GrantSidAccess(path.c_str(), administrators, GENERIC_ALL);
}

void RemoveFile(const TString& path, DWORD attributes, PSID administrators)
{
    // Another name of the same file may lie anywhere (a system file linked
    // into this tree): its owner, access list and attributes stay as they
    // are, and only this name goes if it can.
    if (LinkCount(path) == 1)
        OpenUp(path, attributes, administrators);
    DeleteFile(path.c_str());
}

}  // namespace

void RemoveProtectedDirectory(const TCHAR* folder)
{
    const TString base = folder;
    const DWORD baseAttributes = GetFileAttributes(folder);
    if (baseAttributes == INVALID_FILE_ATTRIBUTES)
        return;  // no such folder: nothing changes
    if (IsLink(baseAttributes) || !(baseAttributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        // The folder named is a link (or not a folder at all): its target's
        // contents are never listed.
        RemoveLink(base);
        return;
    }
    const CAdministrators administrators;
    // The folder is closed first, so that nothing new appears in it while
    // its entries go.
    OpenUp(base, baseAttributes, administrators.m_sid);

    WIN32_FIND_DATA found;
    CFindHandle search(FindFirstFile((base + _T("\\*.*")).c_str(), &found));
    if (!search)
        return;
    do
    {
        const TString name = found.cFileName;
        if (name == _T(".") || name == _T(".."))
            continue;
        const TString path = base + _T("\\") + name;
        const DWORD attributes = found.dwFileAttributes;
        if (IsLink(attributes))
            RemoveLink(path);
        else if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            RemoveProtectedDirectory(path.c_str());
        else
            RemoveFile(path, attributes, administrators.m_sid);
    } while (FindNextFile(search.Get(), &found));
    search.Reset();

    RemoveDirectory(folder);
}

bool TakeOwnership(const TCHAR* path)
{
    SECURITY_DESCRIPTOR descriptor;
    CHandle token;
    const CAdministrators administrators;
    bool ok = administrators.m_sid &&
              InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
              OpenProcessToken(GetCurrentProcess(),
                               TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY | READ_CONTROL,
                               token.Put()) &&
              EnablePrivilege(token.Get(), SE_TAKE_OWNERSHIP_NAME, false) &&
              SetSecurityDescriptorOwner(&descriptor, administrators.m_sid, FALSE) &&
              SetFileSecurity(path, OWNER_SECURITY_INFORMATION, &descriptor);
    if (!ok && token)
        EnablePrivilege(token.Get(), static_cast<const TCHAR*>(nullptr), true);
    return ok;
}

bool EnablePrivilege(HANDLE token, const TCHAR* name, bool disable)
{
    TOKEN_PRIVILEGES privileges = {};
    if (name && !disable && LookupPrivilegeValue(nullptr, name, &privileges.Privileges[0].Luid))
    {
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    }
    AdjustTokenPrivileges(token, disable, &privileges, 0, nullptr, nullptr);
    return GetLastError() == ERROR_SUCCESS;
}

bool GrantFullAccess(const TCHAR* path, const TCHAR* account, DWORD mask)
{
    BYTE sid[kSidBytes];
    DWORD sidBytes = sizeof(sid);
    TCHAR domain[kDomainChars];
    DWORD domainChars = kDomainChars;
    SID_NAME_USE use;
    if (!LookupAccountName(nullptr, account, sid, &sidBytes, domain, &domainChars, &use))
        return false;
    return GrantSidAccess(path, sid, mask);
}

bool GrantSidAccess(const TCHAR* path, PSID sid, DWORD mask)
{
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION))
        return false;
    // The list header and one access-allowed entry around the SID.
    const DWORD aclBytes = GetLengthSid(sid) + 16;
    auto acl = std::make_unique<BYTE[]>(aclBytes);
    PACL list = reinterpret_cast<PACL>(acl.get());
    // Protected, so that nothing is inherited from the folder above.
    return InitializeAcl(list, aclBytes, ACL_REVISION) &&
           AddAccessAllowedAce(list, ACL_REVISION, mask, sid) &&
           SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
           SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) &&
           SetFileSecurity(path, DACL_SECURITY_INFORMATION, &descriptor);
}
