// Access lists read back from files, folders and registry keys, to check
// what a standard user could do with them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The owner and access list of path as the platform reports them, in the
// platform's text form ("O:...D:..."); empty when they cannot be read.
std::wstring ReadAccessText(const std::wstring& path);

// The accounts (as SID texts) other than Administrators, SYSTEM and the
// test's own account that may write, delete or change the access list of
// path, or own it. Empty when nobody else can.
std::vector<std::wstring> OtherWriters(const std::wstring& path);

// Whether this platform gives back an access list as it was set. Wine keeps
// only what Unix permissions can say (the owner's and the world's rights),
// so exact read-backs are checked only where the answer is yes.
bool PlatformStoresAccessLists();
