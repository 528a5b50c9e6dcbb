/*
 * Reads and writes values of one HKEY_LOCAL_MACHINE key shared with other programs. The key is
 * opened per call with the narrowest access it needs, and CRegKey closes it on return. Strings are
 * stored without a terminating zero and read back through fixed byte-size buffers, so a longer
 * value reads as absent. The self-update hand-over (SelfUpdating, Source, Path, Mode) and the
 * pending BIOS flash (BIOS, BIOSSrc) are small protocols: one start writes the values and a later
 * start reads them, and Mode is deleted once read.
 */
#include "SharedSettings.h"

#include <ctime>
#include <vector>

#include "UniqueHandle.h"
#include "UpdateItem.h"
#include "WideText.h"

namespace {

constexpr size_t kBiosPendingUnits = 100;  // "%s%%%s", at most 99 characters
constexpr DWORD kSubkeyNameUnits = 256;

// The open's error code is discarded. On failure the returned CRegKey is empty, so every caller
// tests it before use.
CRegKey OpenSharedKey(REGSAM access)
{
    CRegKey key;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedSettingsKey, 0, access, key.Put());
    return key;
}

// Reads a string value through a buffer of cbRead bytes, as stored: the
// value need not end in a zero. FALSE for a missing value, another type or
// a value longer than the buffer.
BOOL QueryString(HKEY hKey, const wchar_t* pszName, DWORD cbRead, wchar_t* pszText, size_t cchText)
{
    // The buffer has one unit more than cbRead holds, so the terminating zero added below always
    // fits, even when the value fills cbRead exactly. Example: cbRead 200 gives 101 units.
    std::vector<wchar_t> buffer(cbRead / sizeof(wchar_t) + 1, L'\0');
    DWORD dwType = 0;
    // A value larger than cbData makes RegQueryValueExW fail with ERROR_MORE_DATA, which is how an
    // over-long value reads as FALSE.
    DWORD cbData = cbRead;
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(buffer.data()),
                         &cbData) != ERROR_SUCCESS ||
        dwType != REG_SZ)
        return FALSE;
    // The zero goes right after the bytes actually read, because the stored string carries none.
    // An odd byte count rounds down to whole units, so 7 bytes end at unit 3.
    buffer[cbData / sizeof(wchar_t)] = L'\0';
    CopyBounded(pszText, cchText, buffer.data());
    return TRUE;
}

LONG SetString(HKEY hKey, const wchar_t* pszName, const wchar_t* pszText)
{
    // A null text is stored as an empty value rather than failing.
    if (!pszText)
        pszText = L"";
    // The byte count leaves out the terminator, matching what QueryString expects.
    DWORD cbData = static_cast<DWORD>(lstrlenW(pszText)) * sizeof(wchar_t);
    return RegSetValueExW(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText), cbData);
}

LONG SetDword(HKEY hKey, const wchar_t* pszName, DWORD dwValue)
{
    return RegSetValueExW(hKey, pszName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue),
                          sizeof(dwValue));
}

BOOL QueryDword(HKEY hKey, const wchar_t* pszName, DWORD& dwValue)
{
    DWORD dwType = 0;
    DWORD dwData = 0;
    DWORD cbData = sizeof(dwData);
    if (RegQueryValueExW(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwData),
                         &cbData) != ERROR_SUCCESS ||
        dwType != REG_DWORD)
        return FALSE;
    dwValue = dwData;
    return TRUE;
}

}  // namespace

// Opens its own handle instead of using OpenSharedKey, so the open's error can be returned. The
// seconds are stored as a DWORD, and the write's own result is not checked.
LONG CSharedSettings::WriteLastUpdateTime()
{
    HKEY hKey = nullptr;
    LONG lResult = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSharedSettingsKey, 0, KEY_SET_VALUE, &hKey);
    if (lResult != ERROR_SUCCESS)
        return lResult;
    SetDword(hKey, L"LastUpdateTime", static_cast<DWORD>(time(nullptr)));
    return RegCloseKey(hKey);
}

BOOL CSharedSettings::ReadSelfUpdateState(wchar_t* pszLastVersion, size_t cchLastVersion,
                                          wchar_t* pszSource, size_t cchSource, wchar_t* pszPath,
                                          size_t cchPath, int& nRunMode)
{
    CRegKey key = OpenSharedKey(KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key)
        return FALSE;
    // The self-updater may have written the values a moment ago.
    RegFlushKey(key.Get());

    BOOL bPending = FALSE;
    wchar_t szSelfUpdating[kSelfUpdatingBytes / sizeof(wchar_t) + 1];
    // A hand-over counts as pending only with "V" followed by a digit. A missing, empty or other
    // value leaves pszLastVersion untouched. The && order ensures index 1 is read only after index
    // 0 matched.
    if (QueryString(key.Get(), L"SelfUpdating", kSelfUpdatingBytes, szSelfUpdating,
                    ARRAYSIZE(szSelfUpdating)) &&
        szSelfUpdating[0] == L'V' && szSelfUpdating[1] >= L'0' && szSelfUpdating[1] <= L'9')
    {
        CopyBounded(pszLastVersion, cchLastVersion, szSelfUpdating);
        bPending = TRUE;
    }

    // Failures are ignored here, and QueryString writes only on success, so the output buffers
    // keep what they held.
    QueryString(key.Get(), L"Source", kSourceBytes, pszSource, cchSource);
    QueryString(key.Get(), L"Path", kPathBytes, pszPath, cchPath);

    DWORD dwMode = 0;
    // Mode can raise nRunMode to 1 but never lower it. It is deleted whatever it held, so it takes
    // effect for only one read.
    if (QueryDword(key.Get(), L"Mode", dwMode) && dwMode == 1)
        nRunMode = 1;
    RegDeleteValueW(key.Get(), L"Mode");
    return bPending;
}

void CSharedSettings::WriteSelfUpdateState(const wchar_t* pszSelfUpdating, const wchar_t* pszSource,
                                           int nRunMode)
{
    CRegKey key = OpenSharedKey(KEY_SET_VALUE);
    if (!key)
        return;
    // SetString writes a null source as an empty string, and the branch below treats null and
    // empty alike as no hand-over.
    SetString(key.Get(), L"SelfUpdating", pszSelfUpdating);
    SetString(key.Get(), L"Source", pszSource);
    if (pszSource && pszSource[0])
    {
        if (nRunMode == 1)
            SetDword(key.Get(), L"Mode", 1);
    }
    else
    {
        // No hand-over: nothing may carry debug mode into the next start.
        RegDeleteValueW(key.Get(), L"Mode");
    }
    // Path is dropped on every write, so no earlier path survives a new state.
    RegDeleteValueW(key.Get(), L"Path");
}

void CSharedSettings::WriteBiosPending(const UpdateItem* pItem, const wchar_t* pszCurrentBiosVersion)
{
    CRegKey key = OpenSharedKey(KEY_SET_VALUE);
    if (!key)
        return;
    if (pItem)
    {
        wchar_t szBios[kBiosPendingUnits];
        // Old and new versions are joined by a "%". Example: current "1.02" and item version
        // "1.05" give "1.02%1.05". A null current version gives "%1.05", which still reads as
        // pending.
        FormatBounded(szBios, kBiosPendingUnits, L"%s%%%s",
                      pszCurrentBiosVersion ? pszCurrentBiosVersion : L"", pItem->szVersion);
        SetString(key.Get(), L"BIOS", szBios);
        SetString(key.Get(), L"BIOSSrc", pItem->szZipPath);
    }
    else
    {
        // BIOS is emptied rather than deleted. Lacking a "%", it reads as not pending.
        SetString(key.Get(), L"BIOS", L"");
        RegDeleteValueW(key.Get(), L"BIOSSrc");
    }
}

BOOL CSharedSettings::ReadBiosPending(wchar_t* pszOldVersion, size_t cchOldVersion,
                                      wchar_t* pszNewVersion, size_t cchNewVersion,
                                      wchar_t* pszBiosSrc, size_t cchBiosSrc)
{
    CRegKey key = OpenSharedKey(KEY_QUERY_VALUE);
    if (!key)
        return FALSE;

    BOOL bPending = FALSE;
    wchar_t szBios[kBiosBytes / sizeof(wchar_t) + 1];
    if (QueryString(key.Get(), L"BIOS", kBiosBytes, szBios, ARRAYSIZE(szBios)))
    {
        // Splits at the first "%": the text before it is the old version and the text after it is
        // the new one. BIOS text without a "%" returns FALSE.
        if (wchar_t* pPercent = wcschr(szBios, L'%'))
        {
            *pPercent = L'\0';
            CopyBounded(pszOldVersion, cchOldVersion, szBios);
            CopyBounded(pszNewVersion, cchNewVersion, pPercent + 1);
            bPending = TRUE;
        }
    }
    QueryString(key.Get(), L"BIOSSrc", kBiosSrcBytes, pszBiosSrc, cchBiosSrc);
    return bPending;
}

void CSharedSettings::GetProductVersion(wchar_t* pszVersion, size_t cchVersion)
{
    CRegKey key = OpenSharedKey(KEY_ENUMERATE_SUB_KEYS);
    if (!key)
        return;
    // The default is written only after the key has opened.
    CopyBounded(pszVersion, cchVersion, L"V0.0");
    for (DWORD dwIndex = 0;; ++dwIndex)
    {
        wchar_t szName[kSubkeyNameUnits];
        // cchName is reset on each pass because RegEnumKeyExW overwrites it with the name's
        // length. Any error, including the end of the subkeys, stops the walk.
        DWORD cchName = kSubkeyNameUnits;
        if (RegEnumKeyExW(key.Get(), dwIndex, szName, &cchName, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        // Compares against the current best without its leading "V". lstrcmpW compares the names
        // as text, so of "2.1" and "10.0" the result is "V2.1".
        if (lstrcmpW(szName, pszVersion + 1) > 0)
            FormatBounded(pszVersion, cchVersion, L"V%s", szName);
    }
}

BOOL CSharedSettings::ReadString(const wchar_t* pszName, DWORD cbRead, wchar_t* pszText,
                                 size_t cchText)
{
    CRegKey key = OpenSharedKey(KEY_QUERY_VALUE);
    // The && keeps QueryString from running on an empty handle.
    return key && QueryString(key.Get(), pszName, cbRead, pszText, cchText);
}

BOOL CSharedSettings::ReadDword(const wchar_t* pszName, DWORD& dwValue)
{
    CRegKey key = OpenSharedKey(KEY_QUERY_VALUE);
    return key && QueryDword(key.Get(), pszName, dwValue);
}

LONG CSharedSettings::WriteString(const wchar_t* pszName, const wchar_t* pszText)
{
    CRegKey key = OpenSharedKey(KEY_SET_VALUE);
    // ERROR_FILE_NOT_FOUND stands for any failed open, whatever error RegOpenKeyExW gave. The same
    // applies to the two methods below.
    return key ? SetString(key.Get(), pszName, pszText) : ERROR_FILE_NOT_FOUND;
}

LONG CSharedSettings::WriteDword(const wchar_t* pszName, DWORD dwValue)
{
    CRegKey key = OpenSharedKey(KEY_SET_VALUE);
    return key ? SetDword(key.Get(), pszName, dwValue) : ERROR_FILE_NOT_FOUND;
}

LONG CSharedSettings::DeleteValue(const wchar_t* pszName)
{
    CRegKey key = OpenSharedKey(KEY_SET_VALUE);
    return key ? RegDeleteValueW(key.Get(), pszName) : ERROR_FILE_NOT_FOUND;
}
