// Unpacking a downloaded package once its check has passed, without
// freezing the window that waits for it.
#pragma once

#include <windows.h>

struct UpdateItem;

// Hashes and judges the item's package (see CheckDownloadedPackage) and
// unpacks it, both on a worker thread that reads through one handle, while
// the calling thread keeps dispatching its messages: the window paints and
// answers while a large package is hashed. Leaves 0 or the install error in
// *plInstallError; *plCancel stops the unpacking.
void UnpackCheckedPackage(const UpdateItem& item, bool bHashRequired,
                          const volatile LONG* plCancel, volatile LONG* plInstallError);
