/*
 * Keeps the replay floor in the registry as one REG_QWORD per channel subkey and model value.
 * RaiseHighestIndexSerial reads the stored value first and writes only a larger serial, so the
 * stored value never goes down.
 */
#include "IndexSerialStore.h"

#include <string>

#include "UniqueHandle.h"

namespace {

std::wstring ChannelKey(const wchar_t* pszChannel)
{
    return std::wstring(kIndexSerialKey) + L"\\" + pszChannel;
}

}  // namespace

ULONGLONG ReadHighestIndexSerial(const wchar_t* pszChannel, const wchar_t* pszModel)
{
    CRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ChannelKey(pszChannel).c_str(), 0, KEY_QUERY_VALUE,
                      key.Put()) != ERROR_SUCCESS)
        return 0;
    ULONGLONG serial = 0;
    DWORD dwType = 0;
    DWORD cbData = sizeof(serial);
    // A value of another type or length reads as 0 rather than being reinterpreted as a serial.
    if (RegQueryValueExW(key.Get(), pszModel, nullptr, &dwType, reinterpret_cast<BYTE*>(&serial),
                         &cbData) != ERROR_SUCCESS ||
        dwType != REG_QWORD || cbData != sizeof(serial))
        return 0;
    return serial;
}

bool RaiseHighestIndexSerial(const wchar_t* pszChannel, const wchar_t* pszModel, ULONGLONG serial)
{
    // An equal or lower serial needs no write, and that counts as success.
    if (serial <= ReadHighestIndexSerial(pszChannel, pszModel))
        return true;
    CRegKey key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ChannelKey(pszChannel).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, key.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    return RegSetValueExW(key.Get(), pszModel, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&serial),
                          sizeof(serial)) == ERROR_SUCCESS;
}
