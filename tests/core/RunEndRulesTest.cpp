/*
 * Tables the decisions RunEndRules makes during and at the end of an update run. DecideCancel maps
 * the current activity to how a cancel request is honoured. DecideAfterItem picks what follows one
 * item from its result and the restart, cancel and shutdown flags. DescribeRunEnd turns a run's
 * outcome, and whether it resumed pending work, into what happens to Temp, the pending-work file,
 * the last update time and the dialog result. ItemFolderName names each item's folder below Temp.
 * Every table row is traced, so a failure names its case.
 */
#include "RunEndRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RunEndRulesTest, CancelDecidesFromWhatRunsNow)
{
    // Only an idle run ends at once. Fetching, downloading and unpacking stop at the next check,
    // an installer may finish first, and flashing refuses the cancel outright.
    EXPECT_EQ(DecideCancel(ActivityIdle), CancelAction::EndNow);
    EXPECT_EQ(DecideCancel(ActivityFetching), CancelAction::StopAtNextCheck);
    EXPECT_EQ(DecideCancel(ActivityDownloading), CancelAction::StopAtNextCheck);
    EXPECT_EQ(DecideCancel(ActivityUnpacking), CancelAction::StopAtNextCheck);
    EXPECT_EQ(DecideCancel(ActivityInstalling), CancelAction::StopAfterInstaller);
    EXPECT_EQ(DecideCancel(ActivityFlashing), CancelAction::Refuse);
}

TEST(RunEndRulesTest, AfterTheItemTable)
{
    struct Case
    {
        const char* what;
        bool bSucceeded;
        bool bNeedsRestart;
        bool bCancelled;
        bool bShutdownSeen;
        AfterItem expected;
    };
    // A cancel outranks a restart request unless Windows is ending the session. In that case only
    // a successful item leads to a restart, and a failed item never does.
    const Case cases[] = {
        {"installed", true, false, false, false, AfterItem::Next},
        {"failed", false, false, false, false, AfterItem::Next},
        {"installed, needs a restart", true, true, false, false, AfterItem::Restart},
        {"failed, would have needed a restart", false, true, false, false, AfterItem::Next},
        {"cancelled by the user", true, false, true, false, AfterItem::Stop},
        {"cancelled, the item asked for a restart", true, true, true, false, AfterItem::Stop},
        {"failed, then cancelled", false, false, true, false, AfterItem::Stop},
        {"installed while Windows wanted to end the session", true, true, true, true,
         AfterItem::Restart},
        {"failed while Windows wanted to end the session", false, true, true, true,
         AfterItem::Stop},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecideAfterItem(c.bSucceeded, c.bNeedsRestart, c.bCancelled, c.bShutdownSeen),
                  c.expected);
    }
}

TEST(RunEndRulesTest, EndOfRunTable)
{
    const TempAction kAll = TempAction::RemoveAll;
    const TempAction kKeep = TempAction::KeepPackages;
    const PendingWorkAction kDelete = PendingWorkAction::Delete;
    const PendingWorkAction kKept = PendingWorkAction::Keep;
    struct Case
    {
        const char* what;
        RunOutcome outcome;
        bool bResumed;
        bool bTime;
        TempAction temp;
        PendingWorkAction pendingWork;
        int nResult;
    };
    // A resumed cancel, a restart or a hand-over keeps packages and pending work for the next
    // start. A refusal keeps packages but deletes pending work. Only finished, nothing-to-do and
    // handed-over runs record the update time.
    const Case cases[] = {
        {"finished", RunOutcome::Finished, false, true, kAll, kDelete, IDOK},
        {"finished, resumed", RunOutcome::Finished, true, true, kAll, kDelete, IDOK},
        {"nothing to do", RunOutcome::NothingToDo, false, true, kAll, kDelete, IDOK},
        {"index failed", RunOutcome::IndexFailed, false, false, kAll, kDelete, IDOK},
        {"cancelled", RunOutcome::Cancelled, false, false, kAll, kDelete, IDCANCEL},
        {"cancelled, resumed", RunOutcome::Cancelled, true, false, kKeep, kKept, IDCANCEL},
        {"restart", RunOutcome::Restart, false, false, kKeep, kKept, 0},
        {"restart, resumed", RunOutcome::Restart, true, false, kKeep, kKept, 0},
        {"handed over", RunOutcome::HandedOver, false, true, kKeep, kKept, IDCANCEL},
        {"refused", RunOutcome::Refused, false, false, kKeep, kDelete, IDCANCEL},
        {"refused, resumed", RunOutcome::Refused, true, false, kKeep, kDelete, IDCANCEL},
        {"scanned", RunOutcome::Scanned, false, false, kAll, kKept, IDOK},
        {"scanned, pending work", RunOutcome::Scanned, true, false, kKeep, kKept, IDOK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const RunEnding ending = DescribeRunEnd(c.outcome, c.bResumed);
        EXPECT_EQ(ending.bWriteLastUpdateTime, c.bTime);
        EXPECT_EQ(ending.temp, c.temp);
        EXPECT_EQ(ending.pendingWork, c.pendingWork);
        EXPECT_EQ(ending.nDialogResult, c.nResult);
    }
}

TEST(RunEndRulesTest, EveryItemHasAFolderOfItsOwn)
{
    std::vector<UpdateItem> storage(5);
    // Items sharing an index get a suffix counting their occurrence. The third item, the second
    // with index 3, becomes 3_2, and the fifth becomes 3_3. The first of each index keeps the bare
    // number.
    const LONG indexes[] = {3, 0, 3, 0, 3};
    UpdateItemArray items;
    for (size_t i = 0; i < storage.size(); ++i)
    {
        storage[i].nIndex = indexes[i];
        items.push_back(&storage[i]);
    }
    std::vector<std::wstring> names;
    for (size_t i = 0; i < items.size(); ++i)
        names.push_back(ItemFolderName(items, i));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"3", L"0", L"3_2", L"0_2", L"3_3"}));
}

}  // namespace
