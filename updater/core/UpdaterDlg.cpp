/*
 * The main updater window. It owns the item catalogue, the installed inventory, the runner and an
 * optional unattended reporter, and it drives the run through RunStep values whose first one comes
 * from the pending-work file. Cancels from the close button, WM_CLOSE and session end all set
 * m_lCancel, which ReadCancel reads atomically so running work can stop at its next check.
 * DecideCancel, given the current activity, refuses a cancel, ends the run at once or lets the
 * work stop by itself. Scheduled and unattended runs stay hidden and start themselves by posting
 * IDOK when the window would first be shown.
 */
#include "UpdaterDlg.h"

#include "DownloadFile.h"
#include "HistoryLog.h"
#include "HttpDownload.h"
#include "IndexTrust.h"
#include "InformationBox.h"
#include "MessagePump.h"
#include "PendingWork.h"
#include "ProcessFlags.h"
#include "ProductList.h"
#include "ProgramFolder.h"
#include "ServerSettings.h"
#include "SharedSettings.h"
#include "StringTable.h"
#include "TraceLog.h"
#include "UnattendedRun.h"
#include "WebSite.h"
#include "WideText.h"
#include "resource.h"

namespace {

constexpr wchar_t kProductName[] = L"Vexa Kestrel";
constexpr wchar_t kBiosRecordName[] = L"BIOS";
constexpr DWORD kIdleWaitMs = 100;

}  // namespace

// The runner receives *this, so the dialog serves as its host for the run.
CUpdaterDlg::CUpdaterDlg(HWND hParent, int nRunMode, const wchar_t* pszBiosVersion,
                         const wchar_t* pszModelName, const wchar_t* pszSkinName,
                         const wchar_t* pszFamilyName, CUnattendedRun* pUnattended)
    : CMainSkinDialog(IDD_UPDATER_DIALOG, hParent, pszSkinName),
      m_nRunMode(nRunMode),
      m_strBiosVersion(pszBiosVersion),
      m_strModelName(pszModelName),
      m_strFamilyName(pszFamilyName),
      m_runner(*this, GetProgramFolder()),
      m_pUnattended(pUnattended)
{
    // The catalogue gets the mode before the pending-work load, which may replace it.
    m_catalogue.m_nRunMode = nRunMode;
}

CUpdaterDlg::~CUpdaterDlg()
{
    // Messages are pumped until the list is idle before the item arrays are cleared. The download
    // dialog owner is reset so later dialogs do not use this window.
    WaitUntilListIdle();
    SetDownloadDialogOwner(nullptr);
    m_catalogue.ClearUpdateItemArray();
    m_inventory.ClearInstalledDeviceArray();
    m_inventory.ClearInstalledAPArray();
    m_inventory.ClearInstalledItemArray();
}

BOOL CUpdaterDlg::OnInitDialog()
{
    CMainSkinDialog::OnInitDialog();
    SetWindowTextW(m_hWnd, kProductName);
    TraceLog(L"GetUserDefaultLangID: %d.\n", m_catalogue.m_wUserLangId);
    GetLogChangedMessage();
    // A server that asks for a password shows the system's dialog over this
    // window.
    SetDownloadDialogOwner(m_hWnd);
    SetDlgItemTextW(m_hWnd, IDC_MODEL_NAME, m_strModelName.c_str());
    SetDlgItemTextW(m_hWnd, IDC_CHECK_ALL_LABEL, LoadTranslatedString(IDS_CHECK_ALL).c_str());
    SetDlgItemTextW(m_hWnd, IDC_UNCHECK_ALL_LABEL, LoadTranslatedString(IDS_UNCHECK_ALL).c_str());
    CreateUpdateList();
    ShowCheckAllControls(false);

    m_inventory.EnumerateInstalledAP();
    // The return value tells whether pending items were loaded. m_bPendingWorkFound tells whether
    // the file was found at all.
    m_bPendingWorkItems = LoadPendingWork(GetProgramFolder().c_str(), m_strModelName.c_str(),
                                          m_catalogue, m_bPendingWorkFound);
    // The pending-work file carries the mode of the run it continues.
    m_nRunMode = m_catalogue.m_nRunMode;
    // ReportFinishedWork reads the self-update state for m_nRunMode, so it must run after the mode
    // is copied from the file.
    ReportFinishedWork();
    m_catalogue.m_nRunMode = m_nRunMode;

    // Pending items lead to StepResume. A file found without items leads to StepFinished. Anything
    // else leads to StepConnect.
    m_nRunStep = FirstRunStep(m_bPendingWorkFound, m_bPendingWorkItems);
    switch (m_nRunStep)
    {
    case StepResume:
        m_bResumed = true;
        // The resumed run keeps the window busy from the start, so the
        // dialog would never go idle and show itself; a scheduled start
        // shows it too, since only step 0 runs unseen. An unattended run
        // never shows it.
        m_bScheduledStartDone = true;
        if (!m_pUnattended)
        {
            m_bScheduledWindowShown = true;
            ShowWindow(m_hWnd, SW_SHOW);
        }
        // The posted IDOK runs OnOK after initialization returns, which continues the resumed
        // work.
        PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        break;
    case StepFinished:
        SetStatusText(IDS_UPDATE_COMPLETED, nullptr);
        break;
    default:
        SetStatusText(IDS_PRESS_OK_TO_CONNECT, nullptr);
        break;
    }
    return TRUE;
}

// The results of work that spanned the last restart or the product's own
// reinstall: read back, written to the history, and cleared.
void CUpdaterDlg::ReportFinishedWork()
{
    CSharedSettings settings;
    wchar_t szLastVersion[kSelfUpdatingBytes / sizeof(wchar_t)] = {};
    wchar_t szSource[kSourceBytes / sizeof(wchar_t)] = {};
    wchar_t szPath[kPathBytes / sizeof(wchar_t)] = {};
    if (settings.ReadSelfUpdateState(szLastVersion, ARRAYSIZE(szLastVersion), szSource,
                                     ARRAYSIZE(szSource), szPath, ARRAYSIZE(szPath), m_nRunMode))
    {
        TraceLog(L"Last Version : %s, Source : %s, Path : %s", szLastVersion, szSource, szPath);
        // A path still stored means the self-update did not complete, so a failure is recorded.
        // Otherwise the installed version is looked up for the record.
        if (szPath[0])
        {
            AppendHistoryLog(FALSE, LoadTranslatedString(IDS_UPDATE_FAILED).c_str(), kItemTypeAP,
                             kProductName);
        }
        else
        {
            TakeInstalledItemInventory();
            // The version falls back to kUnknownProductVersion when no inventory entry matches.
            // With several matches, the last one wins.
            const wchar_t* installedVersion = kUnknownProductVersion;
            for (const InstalledItem& installed : m_inventory.m_aInstalledItem)
                if (EqualsNoCase(installed.szName, kProductName))
                    installedVersion = installed.szVersion;
            std::wstring text = FormatRecordText(LoadTranslatedString(IDS_UPDATED_FROM_TO),
                                                 kProductName, szLastVersion, installedVersion);
            AppendHistoryLog(TRUE, text.c_str(), kItemTypeAP, kProductName);
            if (m_nRunMode == 1)
                RecordInstalledPackage(GetProgramFolder().c_str(), m_strModelName.c_str(),
                                       szSource);
        }
    }
    // The state is cleared whether or not it was read, so each result is reported only once.
    settings.WriteSelfUpdateState(L"", L"", m_nRunMode);

    wchar_t szOldBios[kBiosBytes / sizeof(wchar_t)] = {};
    wchar_t szNewBios[kBiosBytes / sizeof(wchar_t)] = {};
    wchar_t szBiosSrc[kBiosSrcBytes / sizeof(wchar_t)] = {};
    if (settings.ReadBiosPending(szOldBios, ARRAYSIZE(szOldBios), szNewBios, ARRAYSIZE(szNewBios),
                                 szBiosSrc, ARRAYSIZE(szBiosSrc)))
    {
        TraceLog(L"BIOS update, %s to %s", szOldBios, szNewBios);
        // The running BIOS version is compared with the version the pending flash aimed at. Any
        // mismatch counts as a failure.
        if (m_strBiosVersion != szNewBios)
        {
            AppendHistoryLog(FALSE, LoadTranslatedString(IDS_UPDATE_FAILED).c_str(),
                             kItemTypeBios, kBiosRecordName);
        }
        else
        {
            std::wstring text = FormatRecordText(LoadTranslatedString(IDS_UPDATED_FROM_TO),
                                                 kBiosRecordName, szOldBios, szNewBios);
            AppendHistoryLog(TRUE, text.c_str(), kItemTypeBios, kBiosRecordName);
            if (m_nRunMode == 1)
                RecordInstalledPackage(GetProgramFolder().c_str(), m_strModelName.c_str(),
                                       szBiosSrc);
        }
        // The pending BIOS record is rewritten with the current version once it has been reported.
        settings.WriteBiosPending(nullptr, m_strBiosVersion.c_str());
    }
}

void CUpdaterDlg::TakeInstalledItemInventory()
{
    // The product version is limited to this 100-character buffer.
    wchar_t szProductVersion[100] = {};
    CSharedSettings().GetProductVersion(szProductVersion, ARRAYSIZE(szProductVersion));
    m_inventory.ClearInstalledItemArray();
    m_inventory.EnumerateInstalledItem(m_strModelName.c_str(), szProductVersion,
                                       DownloadServerFile());
}

ServerFileDownload CUpdaterDlg::DownloadServerFile()
{
    // The lambda captures this, so it must not be called after the dialog is destroyed. The server
    // path is appended to the update server's base.
    return [this](const wchar_t* serverPath, const wchar_t* localPath) -> DWORD {
        DownloadLocation file{GetUpdateServer() + serverPath, localPath};
        return static_cast<DWORD>(DownloadSignedFile(*this, file));
    };
}

BOOL CUpdaterDlg::OnCommand(WORD id, WORD code)
{
    switch (id)
    {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
    case IDC_CLOSE_BUTTON:
        OnCancel();
        return TRUE;
    case IDC_WEB_SITE:
        OpenWebSite(m_hWnd);
        return TRUE;
    default:
        if (OnListCommand(id, code))
            return TRUE;
        return CMainSkinDialog::OnCommand(id, code);
    }
}

INT_PTR CUpdaterDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    INT_PTR result = 0;
    if (OnListMessage(message, wParam, lParam, result))
        return result;

    switch (message)
    {
    case WM_QUERYENDSESSION:
        // Windows does not end the session while an update runs; the run
        // stops at its next check instead.
        InterlockedExchange(&m_lCancel, 1);
        m_bShutdownSeen = TRUE;
        // For a dialog, the real reply goes through DWLP_MSGRESULT; the TRUE returned only marks
        // the message as handled.
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, FALSE);
        return TRUE;
    case WM_DOWNLOAD_PROGRESS:
        // The progress value arrives in wParam.
        m_wndUpdateTree.SetItemProgress(100, static_cast<int>(wParam));
        return TRUE;
    case WM_CLOSE:
        // A refused close shows the reason and swallows the message. Otherwise the cancel flag is
        // set and default handling closes the window.
        if (DecideCancel(ReadActivity()) == CancelAction::Refuse)
        {
            ShowInformation(LoadText(IDS_FLASH_CANNOT_STOP).c_str());
            return TRUE;
        }
        InterlockedExchange(&m_lCancel, 1);
        break;
    case WM_WINDOWPOSCHANGING:
        // A scheduled run stays unseen until it has found updates, an
        // unattended one to its end.
        if (StartsUnseen() && !m_bScheduledWindowShown)
            reinterpret_cast<WINDOWPOS*>(lParam)->flags &= ~SWP_SHOWWINDOW;
        break;
    case WM_SHOWWINDOW:
        // The first show starts the run automatically. The flag keeps the posted IDOK to one.
        if (wParam && StartsUnseen() && !m_bScheduledStartDone)
        {
            m_bScheduledStartDone = true;
            PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        break;
    default:
        break;
    }
    return CMainSkinDialog::OnMessage(message, wParam, lParam);
}

bool CUpdaterDlg::StartsUnseen() const
{
    return g_bScheduled || m_pUnattended;
}

void CUpdaterDlg::ShowScheduledWindow()
{
    m_bScheduledWindowShown = true;
    ShowWindow(m_hWnd, SW_SHOW);
}

void CUpdaterDlg::OnCancel()
{
    if (m_bRunEnded)
        return;
    // Confirmation is asked only before a self-update has started and while no cancel is pending.
    // Otherwise the cancel goes ahead without asking.
    if (!m_bSelfUpdateStarted && !ReadCancel())
    {
        if (DecideCancel(ReadActivity()) == CancelAction::Refuse)
        {
            ShowInformation(LoadText(IDS_FLASH_CANNOT_STOP).c_str());
            return;
        }
        MessageBeep(0);
        std::wstring question = LoadTranslatedString(IDS_CONFIRM_EXIT);
        if (MessageBoxW(m_hWnd, question.c_str(), kProductName, MB_YESNO | MB_ICONEXCLAMATION) !=
            IDYES)
            return;
    }
    // Decided from what runs now, which may have changed during the question.
    const CancelAction action = DecideCancel(ReadActivity());
    if (action == CancelAction::Refuse)
    {
        ShowInformation(LoadText(IDS_FLASH_CANNOT_STOP).c_str());
        return;
    }
    InterlockedExchange(&m_lCancel, 1);
    switch (action)
    {
    case CancelAction::EndNow:
        // In the finished step the run keeps its finished outcome instead of being marked
        // cancelled.
        EndRun(m_nRunStep == StepFinished ? m_finishOutcome : RunOutcome::Cancelled);
        break;
    case CancelAction::StopAfterInstaller:
        // The installer cannot be stopped; its files stay until it ends.
        SetStatusText(-1, LoadText(IDS_STOPPING).c_str());
        break;
    default:
        // The transfer or the unpacking stops at its next check, and the
        // step that runs it ends the run.
        break;
    }
}

void CUpdaterDlg::WaitUntilListIdle()
{
    // The loop polls every 100 ms and pumps messages in between, so the list can reach its idle
    // state.
    while (!m_wndUpdateTree.IsIdle())
    {
        DispatchWaitingMessages();
        Sleep(kIdleWaitMs);
    }
}

LONG CUpdaterDlg::ReadCancel()
{
    // Comparing and exchanging with the same values reads the flag atomically without changing it.
    return InterlockedCompareExchange(&m_lCancel, 0, 0);
}

HWND CUpdaterDlg::GetProgressWindow()
{
    return m_hWnd;
}

std::wstring CUpdaterDlg::LoadText(UINT nStringId)
{
    return LoadTranslatedString(nStringId);
}

void CUpdaterDlg::AppendHistoryLog(BOOL bStatus, const wchar_t* pszText, int nType,
                                   const wchar_t* pszName)
{
    ::AppendHistoryLog(bStatus, pszText, nType, pszName);
    // The report tells an item's end with the history's own words.
    if (m_pUnattended && m_pCurrentItem && nType != kHistoryNoItem)
        m_pUnattended->SetResult(*m_pCurrentItem,
                                 bStatus ? ReportResult::Installed : ReportResult::Failed,
                                 pszText ? pszText : L"");
}

HWND CUpdaterDlg::GetOwnerWindow()
{
    return m_hWnd;
}

void CUpdaterDlg::ShowInformation(const wchar_t* text)
{
    // Nobody is there to read it: the status, the history and the report
    // carry what it says.
    if (m_pUnattended)
    {
        TraceLog(L"ShowInformation - %s", text);
        return;
    }
    ShowInformationBox(m_hWnd, text);
}

const wchar_t* CUpdaterDlg::GetInstalledVersion(const UpdateItem& item)
{
    // Hotfixes are looked up separately from other items.
    const InstalledItem* installed = item.bType == kItemTypeHotfix
                                         ? m_inventory.GetInstalledHotfix(item)
                                         : m_inventory.GetInstalledItem(item);
    // Null means the item is not installed.
    return installed ? installed->szVersion : nullptr;
}

void CUpdaterDlg::WriteSelfUpdateState(const wchar_t* lastVersion, const wchar_t* source)
{
    CSharedSettings().WriteSelfUpdateState(lastVersion, source, m_nRunMode);
}

void CUpdaterDlg::SetSelfUpdateStarted()
{
    m_bSelfUpdateStarted = TRUE;
}

void CUpdaterDlg::EndDialog(int result)
{
    ::EndDialog(m_hWnd, result);
}
