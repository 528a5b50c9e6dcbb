/*
 * Works out once whether Windows is 64-bit and turns the answer into the ordered list of HKLM
 * registry views that a machine-wide look-up tries.
 */
#include "SystemBitness.h"

namespace {

bool AskSystem64Bit()
{
#if defined(_WIN64)
    // IsWow64Process answers FALSE for a 64-bit process, which runs on
    // 64-bit Windows only.
    return true;
#else
    using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
    HMODULE hKernel = GetModuleHandleW(L"kernel32");
    if (!hKernel)
        return false;
    // A missing export leaves the pointer null, and that case answers false (32-bit).
    auto pfnIsWow64Process = reinterpret_cast<IsWow64ProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(hKernel, "IsWow64Process")));
    BOOL bWow64 = FALSE;
    return pfnIsWow64Process && pfnIsWow64Process(GetCurrentProcess(), &bWow64) && bWow64;
#endif
}

}  // namespace

bool IsSystem64Bit()
{
    // Function-local static: evaluated on the first call only, with thread-safe initialisation.
    static const bool system64Bit = AskSystem64Bit();
    return system64Bit;
}

std::vector<REGSAM> MachineRegistryViewsFor(bool system64Bit)
{
    if (system64Bit)
        return {KEY_WOW64_64KEY, KEY_WOW64_32KEY};
    // A single zero flag leaves RegOpenKeyEx on the only view there is.
    return {0};
}

std::vector<REGSAM> MachineRegistryViews()
{
    return MachineRegistryViewsFor(IsSystem64Bit());
}
