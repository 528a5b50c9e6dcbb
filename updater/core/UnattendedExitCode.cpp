/*
 * Maps how a run ended onto one exit code. The outcome is tested first, so an index failure or a
 * restart ignores bAnyFailed, and only Scanned looks at bApplicable.
 */
#include "UnattendedExitCode.h"

int DecideUnattendedExitCode(RunOutcome outcome, bool bApplicable, bool bAnyFailed,
                             bool bNoReboot)
{
    switch (outcome)
    {
    case RunOutcome::IndexFailed:
        return kExitIndexFailed;
    case RunOutcome::Scanned:
        return bApplicable ? kExitUpdatesApplicable : kExitDone;
    case RunOutcome::Restart:
        return bNoReboot ? kExitRestartNeeded : kExitRestarting;
    case RunOutcome::Cancelled:
    case RunOutcome::Refused:
        return kExitItemFailed;
    case RunOutcome::Finished:
    case RunOutcome::NothingToDo:
    case RunOutcome::HandedOver:
    default:
        return bAnyFailed ? kExitItemFailed : kExitDone;
    }
}
