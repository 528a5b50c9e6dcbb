// The main window's part in an unattended run: the report's items and the
// rules that stand in for the user's choice.
#include "UpdaterDlg.h"

#include "ApplicabilityFilter.h"
#include "DownloadFile.h"
#include "IndexTrust.h"
#include "PowerGuard.h"
#include "UnattendedRun.h"
#include "WideText.h"

void CUpdaterDlg::OfferToReport(CApplicabilityFilter* filter)
{
    for (const UpdateItem* item : m_catalogue.m_aUpdateItem)
    {
        std::wstring installed;
        if (item->bType == kItemTypeBios)
            installed = m_strBiosVersion;
        else if (item->bType == kItemTypeDriver)
            installed = filter ? filter->InstalledDriverVersion(*item) : std::wstring();
        else if (const wchar_t* version = GetInstalledVersion(*item))
            installed = version;
        m_pUnattended->Offer(*item, installed);
    }
}

bool CUpdaterDlg::ChooseUnattended()
{
    const UpdateItemArray& items = m_catalogue.m_aUpdateItem;
    const UnattendedOptions& options = m_pUnattended->Options();
    const std::vector<UnattendedSkip> answers = ChooseUnattendedItems(
        items, options.types, CanFlashBiosNow(), m_inventory.m_bAPInventoryFound != FALSE);
    bool bChosen = false;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const bool bChoose = answers[i] == UnattendedSkip::None;
        m_wndUpdateTree.SetCheckState(items[i]->hListRow, bChoose ? kRowChecked : kRowUnchecked);
        bChosen = bChosen || bChoose;
        if (!bChoose)
            m_pUnattended->Skip(*items[i], answers[i]);
        else if (options.bScan)
            m_pUnattended->SetResult(*items[i], ReportResult::Offered, L"");
    }
    if (options.bScan || !bChosen)
    {
        FinishRun(options.bScan ? RunOutcome::Scanned : RunOutcome::NothingToDo);
        return false;
    }
    // The rules have already checked what the confirmation would.
    m_nRunStep = StepDownload;
    return true;
}

void CUpdaterDlg::ReportPendingWork()
{
    for (const UpdateItem* item : m_catalogue.m_aUpdateItem)
        m_pUnattended->SetResult(*item, ReportResult::PendingRestart,
                                 L"Waiting from an earlier run: installed at the next start of "
                                 L"the updater without /SCAN.");
    EndRun(RunOutcome::Scanned);
}

void CUpdaterDlg::ReportIndexFailure(LONG lStatus)
{
    // The status line tells a server not reached, a cancel and a refused
    // index as they are; for the rest it says that nothing needs updating,
    // which would mislead the report's reader.
    if (lStatus == DL_E_REQUEST || lStatus == DL_E_CANCELLED || lStatus == INDEX_E_SIGNATURE ||
        lStatus == INDEX_E_STALE)
    {
        m_pUnattended->SetMessage(m_szStatusText);
        return;
    }
    std::wstring text = L"The update information could not be fetched";
    if (const UINT nTextId = PackageFailureMessageId(lStatus))
        text += L": " + LoadText(nTextId);
    wchar_t status[32];
    FormatBounded(status, ARRAYSIZE(status), L" (status %08X)", static_cast<unsigned>(lStatus));
    m_pUnattended->SetMessage(text + status);
}
