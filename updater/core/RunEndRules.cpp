/*
 * Decides how an update run ends, using only enums and flags so that every case can be checked
 * without the window. It covers what a confirmed Cancel does during the current activity and
 * whether the run goes on, restarts or stops after an item. It also sets which of the last-update
 * time, the Temp contents and the pending-work file each outcome keeps. Finally, it gives each
 * item a Temp subfolder name that no other item of the array shares.
 */
#include "RunEndRules.h"

// Idle and any value outside the listed activities fall to EndNow, since nothing is running that
// must finish or be waited for.
CancelAction DecideCancel(RunActivity activity)
{
    switch (activity)
    {
    case ActivityFetching:
    case ActivityDownloading:
    case ActivityUnpacking:
        return CancelAction::StopAtNextCheck;
    case ActivityInstalling:
        return CancelAction::StopAfterInstaller;
    case ActivityFlashing:
        return CancelAction::Refuse;
    default:
        return CancelAction::EndNow;
    }
}

AfterItem DecideAfterItem(bool bSucceeded, bool bNeedsRestart, bool bCancelled,
                          bool bShutdownSeen)
{
    // A cancel wins unless Windows was ending the session and this item succeeded. Example:
    // succeeded, needs restart, cancelled and shutdown seen gives Restart, while the same inputs
    // without the shutdown give Stop. A failed item never leads to Restart.
    if (bCancelled && !(bShutdownSeen && bSucceeded))
        return AfterItem::Stop;
    return bSucceeded && bNeedsRestart ? AfterItem::Restart : AfterItem::Next;
}

RunEnding DescribeRunEnd(RunOutcome outcome, bool bResumed)
{
    switch (outcome)
    {
    case RunOutcome::Finished:
    case RunOutcome::NothingToDo:
        // Only these two outcomes and HandedOver record the run's time.
        return {true, TempAction::RemoveAll, PendingWorkAction::Delete, IDOK};
    case RunOutcome::IndexFailed:
        return {false, TempAction::RemoveAll, PendingWorkAction::Delete, IDOK};
    case RunOutcome::Cancelled:
        // A resumed run keeps its packages and its rewritten file, so the next start continues
        // where this one stopped.
        if (bResumed)
            return {false, TempAction::KeepPackages, PendingWorkAction::Keep, IDCANCEL};
        return {false, TempAction::RemoveAll, PendingWorkAction::Delete, IDCANCEL};
    case RunOutcome::Restart:
        // Dialog result 0, unlike every other outcome. The packages and the file stay for the work
        // after the restart.
        return {false, TempAction::KeepPackages, PendingWorkAction::Keep, 0};
    case RunOutcome::HandedOver:
        return {true, TempAction::KeepPackages, PendingWorkAction::Keep, IDCANCEL};
    case RunOutcome::Scanned:
        // Not an update: the schedule's time and any waiting work stay; a
        // fresh scan fetched nothing but its index.
        return {false, bResumed ? TempAction::KeepPackages : TempAction::RemoveAll,
                PendingWorkAction::Keep, IDOK};
    case RunOutcome::Refused:
    default:
        // A file that could not be rewritten may still list finished items:
        // it goes, so that nothing installed is run again.
        return {false, TempAction::KeepPackages, PendingWorkAction::Delete, IDCANCEL};
    }
}

std::wstring ItemFolderName(const UpdateItemArray& items, size_t position)
{
    // The caller must pass a position below the array's size, because the item is dereferenced
    // unchecked. Example: for indexes 7, 3, 7, 7, position 0 gets "7", position 2 gets "7_2" and
    // position 3 gets "7_3".
    const LONG nIndex = items[position]->nIndex;
    int nSameIndex = 0;
    for (size_t i = 0; i < position; ++i)
        if (items[i]->nIndex == nIndex)
            ++nSameIndex;
    std::wstring name = std::to_wstring(nIndex);
    if (nSameIndex > 0)
        name += L"_" + std::to_wstring(nSameIndex + 1);
    return name;
}
