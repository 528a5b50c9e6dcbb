// The product version, for the version resources of the programs.
#pragma once

#define KESTREL_VERSION_MAJOR 2
#define KESTREL_VERSION_MINOR 1
#define KESTREL_VERSION_PATCH 0
#define KESTREL_VERSION_BUILD 0
#define KESTREL_VERSION_TEXT "2.1.0.0"

// What the build checks, for the file description and the first trace line:
// a build without the maker's key takes any catalogue and must say so.
#if defined(KESTREL_UNSIGNED_CATALOGUES)
#define KESTREL_UPDATER_DESCRIPTION "Vexa Kestrel updater, unsigned catalogues"
#elif defined(KESTREL_TEST_BUILD)
#define KESTREL_UPDATER_DESCRIPTION "Vexa Kestrel updater, test build"
#else
#define KESTREL_UPDATER_DESCRIPTION "Vexa Kestrel updater"
#endif
