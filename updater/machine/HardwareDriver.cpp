/*
 * Installs, starts, opens and removes the kestupio kernel-driver service, and asks the opened
 * device to map and unmap physical memory. InitializeDriver first deletes any service of that
 * name. It then calls DetectSystem64Bit, which sets g_bIsWow64 for BuildDriverImagePath, and
 * creates the service from that path. Mapping works only while m_hDriver holds the device.
 * UninitializeDriver closes the device, then stops and deletes the service.
 */
#include "HardwareDriver.h"

#include <cstdio>

#include "ProcessFlags.h"
#include "SystemBitness.h"
#include "TraceLog.h"
#include "WideText.h"

BOOL DetectSystem64Bit()
{
    g_bIsWow64 = IsSystem64Bit() ? TRUE : FALSE;
    return g_bIsWow64;
}

void BuildDriverImagePath(wchar_t* pszPath, size_t cchPath)
{
    wchar_t szModule[kDriverImagePathUnits] = L"";
    GetModuleFileNameW(nullptr, szModule, kDriverImagePathUnits);
    if (wchar_t* pLastSlash = wcsrchr(szModule, L'\\'))
        pLastSlash[1] = L'\0';
    FormatBounded(pszPath, cchPath, L"%s%s%s%s", szModule, g_bIsWow64 ? L"SYS64\\" : L"SYS\\",
                  kDriverServiceName, L".sys");
}

int CHardwareDriver::RemoveDriverService()
{
    // Any failure returns 0, including the usual case where no service of that name exists.
    CServiceHandle hManager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!hManager)
        return 0;
    CServiceHandle hService(OpenServiceW(hManager.Get(), kDriverServiceName, DELETE));
    if (!hService)
    {
        printf("OpenService failed (%d)\n", static_cast<int>(GetLastError()));
        return 0;
    }
    if (!DeleteService(hService.Get()))
    {
        printf("DeleteService failed (%d)\n", static_cast<int>(GetLastError()));
        return 0;
    }
    printf("DeleteService succeeded\n");
    return 1;
}

int CHardwareDriver::InitializeDriver()
{
    RemoveDriverService();

    CServiceHandle hManager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!hManager)
        return 0;

    if (DetectSystem64Bit())
        TraceLog(L"InitializeDriver - 64bit OS..");

    wchar_t szImagePath[kDriverImagePathUnits];
    BuildDriverImagePath(szImagePath, kDriverImagePathUnits);
    CServiceHandle hCreated(CreateServiceW(hManager.Get(), kDriverServiceName, kDriverServiceName,
                                           SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                           SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, szImagePath,
                                           nullptr, nullptr, nullptr, nullptr, nullptr));
    // A service that already exists counts as installed; either way it is reopened by name below.
    if (!hCreated && GetLastError() != ERROR_SERVICE_EXISTS)
    {
        TraceLog(L"Unable to install kernel mode driver");
        return 0;
    }
    hCreated.Reset();

    CServiceHandle hService(OpenServiceW(hManager.Get(), kDriverServiceName, SERVICE_ALL_ACCESS));
    if (!hService)
    {
        TraceLog(L"Unable to open kernel mode driver");
        return 0;
    }

    // When the service was already running, bStarted stays false. The device is then opened but
    // released again, and 0 is returned.
    bool bStarted = StartServiceW(hService.Get(), 0, nullptr) != FALSE;
    if (!bStarted && GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
    {
        TraceLog(L"Unable to start kernel mode driver %s", szImagePath);
        return 0;
    }

    m_hDriver.Reset(CreateFileW(kDriverDeviceName, GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    // A device that will not open still yields 1 when the service started; callers see this
    // through IsDeviceOpen.
    if (!m_hDriver)
        TraceLog(L"Unable to open Kernel Mode Driver");

    // A driver found already running belongs to someone else's run: the
    // device is not kept.
    if (!bStarted)
    {
        m_hDriver.Reset();
        return 0;
    }
    return 1;
}

int CHardwareDriver::UninitializeDriver()
{
    m_hDriver.Reset();

    CServiceHandle hManager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    if (!hManager)
        return 0;
    CServiceHandle hService(OpenServiceW(hManager.Get(), kDriverServiceName, SERVICE_ALL_ACCESS));
    if (!hService)
        return 0;
    SERVICE_STATUS status = {};
    // A failed stop returns 0 and leaves the service undeleted.
    if (!ControlService(hService.Get(), SERVICE_CONTROL_STOP, &status))
        return 0;
    return DeleteService(hService.Get()) ? 1 : 0;
}

BYTE* CHardwareDriver::MapPhysicalMemory(DWORD dwPhysicalAddress, DWORD dwLength)
{
    if (!m_hDriver)
        return nullptr;
    // The request is the 32-bit physical address followed by the length; the answer is one 32-bit
    // view address.
    DWORD adwRequest[2] = {dwPhysicalAddress, dwLength};
    DWORD dwView = 0;
    DWORD dwReturned = 0;
    if (!DeviceIoControl(m_hDriver.Get(), IOCTL_MAP_PHYSICAL_MEMORY, adwRequest, sizeof(adwRequest),
                         &dwView, sizeof(dwView), &dwReturned, nullptr))
        return nullptr;
    // The driver answers with a 32-bit address in this process.
    return reinterpret_cast<BYTE*>(static_cast<ULONG_PTR>(dwView));
}

void CHardwareDriver::UnmapPhysicalMemory(BYTE* pView)
{
    if (!pView || !m_hDriver)
        return;
    // The view is narrowed back to the 32-bit value the driver returned from MapPhysicalMemory.
    DWORD dwView = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(pView));
    DWORD dwReturned = 0;
    DeviceIoControl(m_hDriver.Get(), IOCTL_UNMAP_PHYSICAL_MEMORY, &dwView, sizeof(dwView), nullptr,
                    0, &dwReturned, nullptr);
}
