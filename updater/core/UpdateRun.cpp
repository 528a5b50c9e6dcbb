// The update run: one step of the state machine per OK command.
#include "UpdaterDlg.h"

#include <vector>

#include "ApplicabilityFilter.h"
#include "CheckedUnpack.h"
#include "DownloadFile.h"
#include "HistoryLog.h"
#include "HttpDownload.h"
#include "IndexTrust.h"
#include "PendingWork.h"
#include "PowerGuard.h"
#include "ProcessFlags.h"
#include "ProductList.h"
#include "ProgramFolder.h"
#include "RunEndRules.h"
#include "ServerLocation.h"
#include "SharedSettings.h"
#include "TraceLog.h"
#include "UnpackPackage.h"
#include "WideText.h"
#include "resource.h"

namespace {

constexpr LONG INSTALL_E_FAILED = static_cast<LONG>(0x80010004);
// Image of the "Downloading...", "Unpacking..." and "Updating..." rows.
constexpr int kActivityImage = 6;
constexpr DWORD kUnpackFailurePauseMs = 1000;

void PostCommand(HWND hWnd, WORD id)
{
    PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

}  // namespace

void CUpdaterDlg::OnOK()
{
    TraceLog(L"OnOK - step %d", m_nRunStep);
    switch (m_nRunStep)
    {
    case StepConnect: StepConnectServer(); break;
    case StepResume: StepResumeWork(); break;
    case StepConfirm: StepConfirmChoice(); break;
    case StepDownload: StepDownloadPackages(); break;
    case StepInstall: StepInstallItems(); break;
    case StepFinished: StepFinish(); break;
    default: break;
    }
}

void CUpdaterDlg::EnableOK(bool bEnable)
{
    EnableWindow(GetDlgItem(m_hWnd, IDOK), bEnable);
}

void CUpdaterDlg::StepConnectServer()
{
    EnableOK(false);
    DownloadLocation index =
        GetIndexLocation(m_strModelName.c_str(), m_strFamilyName.c_str(), m_nRunMode);
    // Never resumed: an old copy of the same length would pass as complete,
    // a shorter one would get the new tail.
    m_strIndexPath = index.strLocalPath;
    RemoveIndexFiles(m_strIndexPath);
    SetActivity(ActivityFetching);
    LONG lStatus = DownloadFile(*this, index.strUrl.c_str(), index.strLocalPath.c_str(), FALSE,
                                DownloadLimits{kMaxIndexBytes});
    CComPtr<IXMLDOMDocument> document;
    if (lStatus == DL_COMPLETE)
        lStatus = CheckIndex(*this, index, GetIndexChannel(m_nRunMode), m_strModelName.c_str(),
                             document);
    SetActivity(ActivityIdle);
    if (ReadCancel())
    {
        EndRun(RunOutcome::Cancelled);
        return;
    }
    if (lStatus == DL_COMPLETE)
    {
        SetStatusText(IDS_PARSING_UPDATE_INFO, nullptr);
        m_catalogue.ParsingUpdateItem(document.Get(), m_strModelName.c_str());
        m_nRunMode = m_catalogue.m_nRunMode;

        m_inventory.EnumerateInstalledDevice();
        TakeInstalledItemInventory();
        m_inventory.EnumerateInstalledHotfix();
        CApplicabilityFilter(m_catalogue.m_aUpdateItem, m_inventory, m_strBiosVersion.c_str())
            .Apply();
        m_inventory.ClearInstalledDeviceArray();

        if (m_catalogue.m_aUpdateItem.empty())
        {
            SetStatusText(IDS_NO_NEED_TO_UPDATE, nullptr);
            FinishRun(RunOutcome::NothingToDo);
        }
        else
        {
            ShowCheckAllControls(true);
            FillUpdateList();
            SetStatusText(IDS_CHECK_ITEMS, nullptr);
            m_nRunStep = StepConfirm;
            if (g_bScheduled)
                ShowScheduledWindow();
        }
    }
    else
    {
        if (lStatus == DL_E_REQUEST)
        {
            SetStatusText(IDS_SERVER_UNREACHABLE, nullptr);
            AppendHistoryLog(FALSE, LoadText(IDS_SERVER_UNREACHABLE).c_str(), kHistoryNoItem,
                             nullptr);
        }
        else if (lStatus == DL_E_CANCELLED)
        {
            SetStatusText(IDS_CONNECTION_CANCELLED, nullptr);
        }
        else if (lStatus == INDEX_E_SIGNATURE || lStatus == INDEX_E_STALE)
        {
            const std::wstring text =
                LoadText(lStatus == INDEX_E_STALE ? IDS_INDEX_OUT_OF_DATE : IDS_INDEX_NOT_VERIFIED);
            SetStatusText(-1, text.c_str());
            AppendHistoryLog(FALSE, text.c_str(), kHistoryNoItem, nullptr);
        }
        else
        {
            SetStatusText(IDS_NO_NEED_TO_UPDATE, nullptr);
        }
        FinishRun(RunOutcome::IndexFailed);
    }
    EnableOK(true);
}

// Step 5 waits for OK, except in a scheduled run, which closes unseen.
void CUpdaterDlg::FinishRun(RunOutcome outcome)
{
    m_finishOutcome = outcome;
    m_nRunStep = StepFinished;
    if (g_bScheduled && !m_bScheduledWindowShown)
        EndRun(outcome);
}

void CUpdaterDlg::StepResumeWork()
{
    EnableOK(false);
    SetStatusText(IDS_PARSING_UPDATE_INFO, nullptr);
    FillUpdateList();
    TakeInstalledItemInventory();
    m_nRunStep = StepInstall;
    PostCommand(m_hWnd, IDOK);
}

void CUpdaterDlg::StepConfirmChoice()
{
    EnableOK(false);
    const UpdateItemArray& items = m_catalogue.m_aUpdateItem;
    bool bChecked = false;
    for (UpdateItem* item : items)
    {
        if (m_wndUpdateTree.GetCheckState(item->hListRow) != kRowChecked)
            continue;
        bChecked = true;
        if (item->bType != kItemTypeBios)
            continue;
        UINT nRefusal = 0;
        if (!CanFlashBiosNow())
            nRefusal = IDS_CONNECT_AC_ADAPTER;
        else if (!m_inventory.m_bAPInventoryFound && !IsRomtoolChecked())
            nRefusal = IDS_INSTALL_ROMTOOL_FIRST;
        if (nRefusal)
        {
            ShowInformation(LoadText(nRefusal).c_str());
            m_wndUpdateTree.SetCheckState(item->hListRow, kRowUnchecked);
            EnableOK(true);
            return;
        }
    }
    if (!bChecked)
    {
        EnableOK(true);
        return;
    }
    m_nRunStep = StepDownload;
    PostCommand(m_hWnd, IDOK);
}

bool CUpdaterDlg::IsRomtoolChecked()
{
    for (const UpdateItem* item : m_catalogue.m_aUpdateItem)
        if (EqualsNoCase(item->szName, kRomtoolItemName) &&
            m_wndUpdateTree.GetCheckState(item->hListRow) == kRowChecked)
            return true;
    return false;
}

void CUpdaterDlg::StepDownloadPackages()
{
    ShowCheckAllControls(false);
    UpdateItemArray& items = m_catalogue.m_aUpdateItem;
    for (size_t i = items.size(); i-- > 0 && !ReadCancel();)
    {
        if (m_wndUpdateTree.GetCheckState(items[i]->hListRow) == kRowChecked)
        {
            m_wndUpdateTree.SetCheckState(items[i]->hListRow, kRowNoCheckBox);
            continue;
        }
        m_wndUpdateTree.DeleteItem(items[i]->hListRow);
        RemoveItem(i);
    }
    HideDescriptionTip();

    // Named before any item drops out, so that no two share a folder.
    std::vector<std::wstring> folders;
    for (size_t i = 0; i < items.size(); ++i)
        folders.push_back(ItemFolderName(items, i));

    SetActivity(ActivityDownloading);
    for (size_t i = 0; i < items.size() && !ReadCancel();)
    {
        UpdateItem* item = items[i];
        SetStatusText(IDS_DOWNLOAD, item->szTitle);
        m_pCurrentItem = item;
        StartRowActivity(item->hListRow, IDS_DOWNLOADING, true);
        LONG lStatus = DownloadPackage(*this, *item, folders[i]);
        StopRowActivity(item->hListRow, true);
        if (IsPackageKept(lStatus))
        {
            ++i;
            continue;
        }
        m_wndUpdateTree.DeleteItem(item->hListRow);
        RemoveItem(i);
        folders.erase(folders.begin() + static_cast<std::ptrdiff_t>(i));
    }
    m_pCurrentItem = nullptr;
    SetActivity(ActivityIdle);

    if (ReadCancel())
    {
        EndRun(RunOutcome::Cancelled);
        return;
    }
    m_nRunStep = StepInstall;
    PostCommand(m_hWnd, IDOK);
}

void CUpdaterDlg::StepInstallItems()
{
    UpdateItemArray& items = m_catalogue.m_aUpdateItem;
    while (!items.empty() && !ReadCancel())
    {
        UpdateItem* item = ChooseItem();
        // A copy outlives the product's own item, which the runner frees.
        const UpdateItem chosen = *item;
        const LONG lUnpackError = UnpackChosenItem(*item);
        if (lUnpackError == UNPACK_E_CANCELLED || (lUnpackError == 0 && ReadCancel()))
        {
            // Not begun: the item is still work to do, its package kept.
            StopRowActivity(chosen.hListRow, false);
            items.insert(items.begin(), item);
            m_pCurrentItem = nullptr;
            break;
        }
        DeleteFileW(chosen.szPath);
        bool bRestartAsked = false;
        const bool bInstalled = lUnpackError == 0 && InstallChosenItem(item, bRestartAsked);
        if (m_bSelfUpdateStarted)
        {
            m_wndUpdateTree.StopItemAnimation(false);
            m_pCurrentItem = nullptr;
            // Written even with nothing left: the start after the setup
            // then shows the run as completed.
            if (SavePendingWork(true))
                EndRun(RunOutcome::HandedOver);
            return;
        }
        StopRowActivity(chosen.hListRow, false);
        m_pCurrentItem = nullptr;
        FreeUpdateItem(item);
        if (!AfterTheItem(chosen, bInstalled, bRestartAsked))
            return;
    }
    SetActivity(ActivityIdle);
    if (ReadCancel())
    {
        // A resumed run keeps exactly what is left for its next start.
        if (!m_bResumed || SavePendingWork())
            EndRun(RunOutcome::Cancelled);
        return;
    }
    EnableOK(true);
    SetStatusText(IDS_UPDATE_COMPLETED, nullptr);
    FinishRun(RunOutcome::Finished);
}

UpdateItem* CUpdaterDlg::ChooseItem()
{
    UpdateItemArray& items = m_catalogue.m_aUpdateItem;
    const size_t position = ChooseNextItem(items);
    UpdateItem* item = items[position];
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(position));
    m_pCurrentItem = item;
    return item;
}

// Checks and unpacks the item's package into its folder; the install error
// code of the result (0 when unpacked).
LONG CUpdaterDlg::UnpackChosenItem(UpdateItem& item)
{
    SetStatusText(IDS_UNPACK, item.szTitle);
    SetActivity(ActivityUnpacking);
    StartRowActivity(item.hListRow, IDS_UNPACKING, false);
    InterlockedExchange(&m_nInstallError, 0);
    UnpackItem(item);
    const LONG lError = InterlockedCompareExchange(&m_nInstallError, 0, 0);
    TraceLog(L"UnpackItem - %s : %08X", item.szPath, static_cast<unsigned>(lError));
    if (UINT nTextId = UnpackFailureMessageId(lError))
    {
        std::wstring text = FormatRecordText(LoadText(nTextId), item.szTitle);
        SetStatusText(-1, text.c_str());
        AppendHistoryLog(FALSE, text.c_str(), item.bType, item.szTitle);
        Sleep(kUnpackFailurePauseMs);
    }
    return lError;
}

// Runs the unpacked item's installation and records its result; true when
// it was installed. The product's own item is freed once its setup runs.
bool CUpdaterDlg::InstallChosenItem(UpdateItem*& item, bool& bRestartAsked)
{
    UpdateItem chosen = *item;
    m_wndUpdateTree.SetItemText(m_hActivityRow, 0, LoadText(IDS_UPDATING).c_str());
    SetStatusText(IDS_UPDATE, chosen.szTitle);
    // Looked up before the install changes what is installed.
    const wchar_t* installedVersion = GetInstalledVersion(chosen);
    const std::wstring installed = installedVersion ? installedVersion : L"";
    // The power may have gone since the choice: no flash on battery.
    const bool bPowerRefused = chosen.bType == kItemTypeBios && !CanFlashBiosNow();
    SetActivity(chosen.bType == kItemTypeBios ? ActivityFlashing : ActivityInstalling);
    const bool bInstalled = !bPowerRefused && m_runner.InstallItem(item);
    // Past the flash, a Cancel is taken again; it stops after this item.
    SetActivity(ActivityInstalling);
    bRestartAsked = bInstalled && m_runner.IsRestartRequested();
    if (!bInstalled)
        InterlockedExchange(&m_nInstallError, INSTALL_E_FAILED);
    if (bInstalled && m_bSelfUpdateStarted)
        return true;

    if (bPowerRefused)
    {
        std::wstring text = LoadText(IDS_CONNECT_AC_ADAPTER);
        SetStatusText(-1, text.c_str());
        AppendHistoryLog(FALSE, text.c_str(), chosen.bType, chosen.szTitle);
    }
    else if (chosen.bType == kItemTypeBios && bInstalled)
    {
        CSharedSettings().WriteBiosPending(&chosen, m_strBiosVersion.c_str());
    }
    else
    {
        UINT nTextId = InstallRecordMessageId(bInstalled, installedVersion != nullptr,
                                              m_runner.GetFailureMessageId());
        std::wstring text =
            nTextId == IDS_UPDATED_FROM_TO
                ? FormatRecordText(LoadText(nTextId), chosen.szTitle, installed.c_str(),
                                   chosen.szVersion)
                : FormatRecordText(LoadText(nTextId), chosen.szTitle, chosen.szVersion);
        AppendHistoryLog(bInstalled, text.c_str(), chosen.bType, chosen.szTitle);
        if (bInstalled && m_nRunMode == 1)
            RecordInstalledPackage(GetProgramFolder().c_str(), m_strModelName.c_str(),
                                   chosen.szZipPath);
    }
    if (chosen.bType == kItemTypeAP && bInstalled)
        m_inventory.SetAPVersion(chosen.szName, chosen.szVersion);
    return bInstalled;
}

// The item is done and recorded: the run goes on with the next item (or
// stops, when cancelled), or restarts the machine. False when the run has
// ended.
bool CUpdaterDlg::AfterTheItem(const UpdateItem& item, bool bInstalled, bool bRestartAsked)
{
    const bool bNeedsRestart =
        ItemNeedsRestart(item.bType, item.bReboot, bRestartAsked, m_bShutdownSeen);
    const AfterItem next =
        DecideAfterItem(bInstalled, bNeedsRestart, ReadCancel() != 0, m_bShutdownSeen != FALSE);
    if (next != AfterItem::Stop)
    {
        SetStatusText(IDS_COMPLETE_TO_UPDATE, item.szName);
        m_wndUpdateTree.DeleteItem(item.hListRow);
    }
    RemoveItemFolder(GetProgramFolder().c_str(), item.szPath);
    switch (next)
    {
    case AfterItem::Restart:
        if (!SavePendingWork(true))
            return false;
        m_bBiosRestart = item.bType == kItemTypeBios;
        EndRun(RunOutcome::Restart);
        return false;
    case AfterItem::Stop:
        // The loop ends at its cancel check.
        return true;
    case AfterItem::Next:
    default:
        return !m_bResumed || SavePendingWork();
    }
}

// Brings process.xml to the work not yet done: written with the items left
// (or, with bKeepEmpty, even without any), deleted when none is left. When
// it cannot be written the run ends at once (Refused), with the user told
// and a record, so that no restart or later start loses or repeats work.
bool CUpdaterDlg::SavePendingWork(bool bKeepEmpty)
{
    const std::wstring programFolder = GetProgramFolder();
    if (m_catalogue.m_aUpdateItem.empty() && !bKeepEmpty)
    {
        DeletePendingWork(programFolder.c_str());
        return true;
    }
    m_catalogue.m_nRunMode = m_nRunMode;
    if (WritePendingWork(programFolder.c_str(), m_strModelName.c_str(), m_catalogue))
        return true;
    const std::wstring text = LoadText(IDS_PENDING_WORK_NOT_SAVED);
    SetStatusText(-1, text.c_str());
    AppendHistoryLog(FALSE, text.c_str(), kHistoryNoItem, nullptr);
    ShowInformation(text.c_str());
    EndRun(RunOutcome::Refused);
    return false;
}

void CUpdaterDlg::StepFinish()
{
    EndRun(m_finishOutcome);
}

// The one way a run ends: what the ending leaves behind follows from
// DescribeRunEnd, then the window closes (or the machine restarts).
void CUpdaterDlg::EndRun(RunOutcome outcome)
{
    if (m_bRunEnded)
        return;
    m_bRunEnded = true;
    TraceLog(L"EndRun - %d", static_cast<int>(outcome));
    const RunEnding ending = DescribeRunEnd(outcome, m_bResumed);
    const std::wstring programFolder = GetProgramFolder();
    if (ending.bWriteLastUpdateTime)
        CSharedSettings().WriteLastUpdateTime();
    if (ending.temp == TempAction::RemoveAll)
        RemoveTempFolder(programFolder.c_str());
    else
        RemoveIndexFiles(m_strIndexPath);
    if (ending.pendingWork == PendingWorkAction::Delete)
        DeletePendingWork(programFolder.c_str());
    SetActivity(ActivityIdle);
    if (outcome == RunOutcome::Restart)
        m_runner.RestartComputer(m_bBiosRestart);
    else
        ::EndDialog(m_hWnd, ending.nDialogResult);
}

void CUpdaterDlg::SetActivity(RunActivity activity)
{
    InterlockedExchange(&m_lActivity, activity);
}

RunActivity CUpdaterDlg::ReadActivity()
{
    return static_cast<RunActivity>(InterlockedCompareExchange(&m_lActivity, 0, 0));
}

void CUpdaterDlg::UnpackItem(UpdateItem& item)
{
    // Checked on the worker, after the download or the restart.
    UnpackCheckedPackage(item, kKeyedBuild, &m_lCancel, &m_nInstallError);
}

void CUpdaterDlg::StartRowActivity(HTREEITEM hItemRow, UINT nTextId, bool bWithProgress)
{
    m_hActivityRow = m_wndUpdateTree.AddItem(LoadText(nTextId).c_str(), kActivityImage,
                                             kActivityImage, hItemRow);
    m_wndUpdateTree.SetCheckState(m_hActivityRow, kRowNoCheckBox);
    m_wndUpdateTree.Expand(hItemRow, TVE_EXPAND);
    m_wndUpdateTree.EnsureVisible(m_hActivityRow);
    m_wndUpdateTree.StartItemAnimation(m_hActivityRow, bWithProgress);
}

void CUpdaterDlg::StopRowActivity(HTREEITEM hItemRow, bool bDeleteProgressBrushes)
{
    m_wndUpdateTree.StopItemAnimation(bDeleteProgressBrushes);
    m_wndUpdateTree.Expand(hItemRow, TVE_COLLAPSE);
    m_wndUpdateTree.DeleteItem(m_hActivityRow);
    m_hActivityRow = nullptr;
}

void CUpdaterDlg::RemoveItem(size_t nPosition)
{
    UpdateItemArray& items = m_catalogue.m_aUpdateItem;
    FreeUpdateItem(items[nPosition]);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(nPosition));
}
