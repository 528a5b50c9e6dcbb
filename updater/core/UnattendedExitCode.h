// The exit codes of an unattended run, stable for the scripts that branch
// on them (docs/administrators.md lists them).
#pragma once

#include "RunEndRules.h"

enum UnattendedExitCode : int
{
    kExitDone = 0,                // nothing failed (or nothing to do)
    kExitItemFailed = 1,          // at least one item failed, or the run was stopped
    kExitIndexFailed = 2,         // no update information fetched, verified or trusted
    kExitAnotherUpdater = 3,      // another updater is running
    kExitUpdatesApplicable = 10,  // /SCAN: something would be installed
    kExitBadCommandLine = 87,     // ERROR_INVALID_PARAMETER
    kExitRestarting = 1641,       // ERROR_SUCCESS_REBOOT_INITIATED
    kExitRestartNeeded = 3010,    // ERROR_SUCCESS_REBOOT_REQUIRED (/NOREBOOT)
};

// The code for how the run ended. bApplicable: /SCAN found something to
// install (or work already waiting); bAnyFailed: an item failed. An index
// failure outranks everything, a restart outranks failed items (the report
// names them), and a run stopped before its end counts as failed.
int DecideUnattendedExitCode(RunOutcome outcome, bool bApplicable, bool bAnyFailed,
                             bool bNoReboot);
