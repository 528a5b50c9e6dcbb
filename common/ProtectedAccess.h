// Access lists of the updater's own folders and files. The updater runs as
// administrator and acts on what it finds there, so nothing a standard user
// can write may lie among them: Administrators and SYSTEM have full
// control, and Users read only the files an unelevated program reads.
#pragma once

#include <windows.h>

enum class ProtectedKind
{
    Folder,         // passed on to everything created inside
    FileUsersRead,  // the tray agent and the history window read these
    RegistryKey,    // nobody else reads or writes it
};

// Security attributes that carry the protected access list.
class CProtectedSecurity
{
public:
    explicit CProtectedSecurity(ProtectedKind kind);
    ~CProtectedSecurity();

    CProtectedSecurity(const CProtectedSecurity&) = delete;
    CProtectedSecurity& operator=(const CProtectedSecurity&) = delete;

    // Null when the descriptor could not be built.
    SECURITY_ATTRIBUTES* Attributes()
    {
        return m_attributes.lpSecurityDescriptor ? &m_attributes : nullptr;
    }

private:
    SECURITY_ATTRIBUTES m_attributes = {};
};

// Creates path with the protected list. An existing folder is kept only
// when IsProtectedFolder holds; false for any other.
bool CreateProtectedFolder(const wchar_t* path);

// True when path is a folder (not a junction or link) that IsProtectedDescriptor
// accepts, read back from the folder itself.
bool IsProtectedFolder(const wchar_t* path);

// Owned by Administrators, SYSTEM or self, and every entry that grants
// access on the object itself names one of them. A missing list grants
// everyone everything and fails.
bool IsProtectedDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID self);
// The same with self the account this process runs as.
bool IsProtectedDescriptor(PSECURITY_DESCRIPTOR descriptor);
