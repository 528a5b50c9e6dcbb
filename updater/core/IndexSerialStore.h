// The highest index serial this machine has accepted, per channel and model.
// It lies under HKEY_LOCAL_MACHINE, where only administrators write, beside
// the shared key rather than in it: the self-updater deletes and restores
// the shared key, and a lost serial would let an old index back in.
#pragma once

#include <windows.h>

// Under HKEY_LOCAL_MACHINE: one subkey per channel, one REG_QWORD value per
// model (value names ignore case, as the model check does).
constexpr wchar_t kIndexSerialKey[] = L"SOFTWARE\\Vexa\\Vexa Kestrel Catalogue";

// 0 when nothing was accepted yet for them (or the value is unreadable).
ULONGLONG ReadHighestIndexSerial(const wchar_t* pszChannel, const wchar_t* pszModel);

// Records serial for them when it is higher than the one stored; false
// when it could not be written.
bool RaiseHighestIndexSerial(const wchar_t* pszChannel, const wchar_t* pszModel, ULONGLONG serial);
