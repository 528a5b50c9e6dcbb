// How an update run ends, kept apart from the window so that every ending
// can be checked with plain inputs: what Cancel does for the work in
// progress, what comes after an item, and what each end of the run leaves
// behind (the time of the run, the Temp folder, the pending-work file).
#pragma once

#include <windows.h>

#include <string>

#include "UpdateItem.h"

// What the run does at this moment; read and written interlocked, since the
// message handlers reached from the run's nested pumps decide from it.
enum RunActivity : LONG
{
    ActivityIdle = 0,
    ActivityFetching = 1,     // the index and its signature
    ActivityDownloading = 2,  // a package
    ActivityUnpacking = 3,
    ActivityInstalling = 4,   // an installer or the product's setup runs
    ActivityFlashing = 5,     // the flashing utility writes the BIOS
};

// What a confirmed Cancel (or a close) does.
enum class CancelAction
{
    EndNow,             // nothing runs: the run ends at once
    StopAtNextCheck,    // the transfer or the unpacking stops itself soon
    StopAfterInstaller, // an installer runs: its end is waited for and recorded
    Refuse,             // a flash must not be interrupted
};

CancelAction DecideCancel(RunActivity activity);

// What follows an item of step 4.
enum class AfterItem
{
    Next,     // the next item (or the end of the run when none is left)
    Restart,  // the machine restarts, the rest kept for after it
    Stop,     // the run was cancelled: it ends here
};

// bSucceeded: the item unpacked and installed. bNeedsRestart: see
// ItemNeedsRestart. A cancel stops the run, except that an item installed
// while Windows wanted to end the session still takes its restart.
AfterItem DecideAfterItem(bool bSucceeded, bool bNeedsRestart, bool bCancelled,
                          bool bShutdownSeen);

// Every way a run ends.
enum class RunOutcome
{
    Finished,     // the chosen work is done (or the user closes the finished run)
    NothingToDo,  // the index offered nothing for this machine
    IndexFailed,  // the index could not be fetched or was not trusted
    Cancelled,    // the user or Windows stopped the run early
    Restart,      // an item needs the machine restarted; the rest is pending
    HandedOver,   // the product's own setup took over; the rest is pending
    Refused,      // a restart was due but the pending work could not be saved
    Scanned,      // an unattended /SCAN reported what is offered; nothing changed
};

enum class TempAction
{
    RemoveAll,     // the Temp folder with the index and every package
    KeepPackages,  // only the index and its signature go
};

enum class PendingWorkAction
{
    Delete,  // nothing is left for a later start
    Keep,    // the file holds exactly the work not yet done
};

struct RunEnding
{
    bool bWriteLastUpdateTime;
    TempAction temp;
    PendingWorkAction pendingWork;
    int nDialogResult;
};

// bResumed: the run continues pending work from an earlier start, whose
// file is rewritten after each item. Such a run stopped early keeps its file
// and packages for the next start; a fresh run stopped early keeps nothing.
RunEnding DescribeRunEnd(RunOutcome outcome, bool bResumed);

// The name of the folder below Temp for items[position]: its index in
// decimal, followed by "_2", "_3" ... when earlier items of the array carry
// the same index, so that every item has a folder of its own.
std::wstring ItemFolderName(const UpdateItemArray& items, size_t position);
