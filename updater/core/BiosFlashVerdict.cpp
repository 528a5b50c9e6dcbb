#include "BiosFlashVerdict.h"

#include <windows.h>

#include "InstallRules.h"
#include "SystemBitness.h"
#include "TraceLog.h"
#include "UniqueHandle.h"

namespace
{
const wchar_t kBiosFlashKey[] = L"SOFTWARE\\VEXA\\PELM60\\BIOSFLASH";
const wchar_t kErrorCodeValue[] = L"Error Code";
}  // namespace

void ClearBiosFlashVerdict()
{
    for (REGSAM view : MachineRegistryViews())
    {
        CRegKey key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBiosFlashKey, 0, KEY_SET_VALUE | view, key.Put()) ==
            ERROR_SUCCESS)
            RegDeleteValueW(key.Get(), kErrorCodeValue);
    }
}

bool ReadBiosFlashVerdict()
{
    // A 64-bit utility writes the 64-bit view, a 32-bit one the 32-bit view;
    // both were cleared before the flash, so the first view holding a value
    // holds this flash's verdict.
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    for (REGSAM view : MachineRegistryViews())
    {
        CRegKey key;
        status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kBiosFlashKey, 0, KEY_QUERY_VALUE | view,
                               key.Put());
        if (status != ERROR_SUCCESS)
            continue;
        size = sizeof(value);
        status = RegQueryValueExW(key.Get(), kErrorCodeValue, nullptr, &type,
                                  reinterpret_cast<BYTE*>(&value), &size);
        if (status != ERROR_FILE_NOT_FOUND)
            break;
    }
    TraceLog(L"InstallItem - BIOS flash result %ld, type %lu, Error Code %lu", status, type, value);
    return IsBiosFlashSucceeded(status, type, size, value);
}
