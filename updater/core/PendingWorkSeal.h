// What makes the pending-work file trustworthy: an HMAC-SHA256 under a
// per-machine key that only administrators can read. Anyone who could
// write the program folder could otherwise have any command run elevated
// at the next start.
#pragma once

#include <windows.h>

#include <string>

// Under HKEY_LOCAL_MACHINE; the value "Key" holds the secret.
constexpr wchar_t kPendingWorkKeyPath[] = L"SOFTWARE\\Vexa\\Vexa Kestrel Seal";
constexpr DWORD kPendingWorkKeyBytes = 32;

// The HMAC-SHA256 of data under key as 64 lower-case hex digits; empty
// when the platform cannot compute it.
std::string HmacSha256Hex(const std::string& key, const void* data, DWORD bytes);

// The machine's key, made on first use (random bytes, in a key open to
// Administrators and SYSTEM alone). A key found with another owner or
// access list was placed by someone else: it is replaced. Empty when no
// key can be had.
std::string GetPendingWorkKey();
