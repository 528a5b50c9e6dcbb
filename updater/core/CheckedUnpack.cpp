/*
 * Builds an unpack job whose check callback turns the package check's verdict into 0 or
 * PACKAGE_E_CHANGED, starts the worker, and pumps messages until its thread handle signals.
 */
#include "CheckedUnpack.h"

#include "MessagePump.h"
#include "PackageCheck.h"
#include "UnpackPackage.h"
#include "UpdateItem.h"

void UnpackCheckedPackage(const UpdateItem& item, bool bHashRequired,
                          const volatile LONG* plCancel, volatile LONG* plInstallError)
{
    UnpackJob job;
    job.strArchivePath = item.szPath;
    job.plCancel = plCancel;
    job.plInstallError = plInstallError;
    // Checked through the handle the unpack reads: nothing unverified is
    // ever unpacked.
    job.checkPackage = [&item, bHashRequired](HANDLE hPackage) {
        return IsPackageAccepted(CheckDownloadedPackage(item, hPackage, bHashRequired))
                   ? 0
                   : PACKAGE_E_CHANGED;
    };
    CHandle thread = StartUnpackWorker(job);
    if (!thread)
    {
        InterlockedExchange(plInstallError, UNPACK_E_FILE);
        return;
    }
    DispatchUntilSignalled(thread.Get());
}
