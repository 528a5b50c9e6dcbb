// The updater runs as administrator: the libraries it loads by name come
// from the system folder only, never from the working folder, the program
// folder or PATH, where someone else may have placed a library of that name.
#pragma once

// Limits the search for libraries loaded by name to the system folder
// (SetDefaultDllDirectories, looked up by name: older systems lack it).
// True when the limit is in place.
bool LimitDllSearchToSystemFolder();
