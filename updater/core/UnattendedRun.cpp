/*
 * Keeps the report of an unattended run. Offer adds one entry per item, SetResult and Skip fill in
 * its result, and Finish or FinishEarly stamp the end, set the exit code and write the file when a
 * path was given. Entries are matched by type, name, title and offered version, so SetResult on an
 * item never offered changes nothing.
 */
#include "UnattendedRun.h"

#include "TraceLog.h"
#include "UnattendedExitCode.h"
#include "WideText.h"

namespace {

bool IsSameItem(const ReportItem& entry, const UpdateItem& item)
{
    return entry.bType == item.bType && entry.strName == FieldText(item.szName) &&
           entry.strTitle == FieldText(item.szTitle) &&
           entry.strOfferedVersion == FieldText(item.szVersion);
}

// An item the run never reached takes its result from how the run ended.
void MarkUnreached(ReportItem& entry, RunOutcome outcome)
{
    // A restart or a self-update hand-over leaves unreached items as PendingRestart, which Finish
    // then counts as applicable; any other outcome marks them skipped.
    switch (outcome)
    {
    case RunOutcome::Restart:
        entry.result = ReportResult::PendingRestart;
        entry.strText = L"Installed after the restart.";
        break;
    case RunOutcome::HandedOver:
        entry.result = ReportResult::PendingRestart;
        entry.strText = L"Installed when the updater starts again after its own update.";
        break;
    default:
        entry.result = ReportResult::Skipped;
        entry.strText = L"The run ended before this item.";
        break;
    }
}

}  // namespace

CUnattendedRun::CUnattendedRun(const UnattendedOptions& options) : m_options(options)
{
    GetSystemTime(&m_report.start);
    m_report.bScan = options.bScan;
    // Later changes of the current folder do not move the report.
    if (!options.strReportPath.empty())
    {
        wchar_t full[MAX_PATH];
        const DWORD length =
            GetFullPathNameW(options.strReportPath.c_str(), ARRAYSIZE(full), full, nullptr);
        // A result of zero is a failure, and one of ARRAYSIZE(full) or more is the buffer size
        // needed; in both cases the path stays as given.
        if (length > 0 && length < ARRAYSIZE(full))
            m_options.strReportPath = full;
    }
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = ARRAYSIZE(name);
    if (GetComputerNameW(name, &size))
        m_report.strSystemName = name;
}

void CUnattendedRun::SetMachine(const std::wstring& model, const std::wstring& family,
                                const std::wstring& board, const std::wstring& biosVersion)
{
    m_report.strModel = model;
    m_report.strFamily = family;
    m_report.strBoard = board;
    m_report.strBiosVersion = biosVersion;
}

void CUnattendedRun::SetIndex(const std::wstring& url, const std::wstring& serial)
{
    m_report.strIndexUrl = url;
    m_report.strIndexSerial = serial;
}

void CUnattendedRun::SetMessage(const std::wstring& text)
{
    m_report.strMessage = text;
}

void CUnattendedRun::Offer(const UpdateItem& item, const std::wstring& installedVersion)
{
    ReportItem entry;
    entry.bType = item.bType;
    entry.strName = FieldText(item.szName);
    entry.strTitle = FieldText(item.szTitle);
    entry.strOfferedVersion = FieldText(item.szVersion);
    entry.strInstalledVersion = installedVersion;
    m_report.items.push_back(entry);
}

void CUnattendedRun::SetResult(const UpdateItem& item, ReportResult result,
                               const std::wstring& text)
{
    for (ReportItem& entry : m_report.items)
    {
        // Only the first matching entry changes, so two items alike in all four fields share it; a
        // later call overwrites result and text.
        if (IsSameItem(entry, item))
        {
            entry.result = result;
            entry.strText = text;
            return;
        }
    }
}

void CUnattendedRun::Skip(const UpdateItem& item, UnattendedSkip skip)
{
    SetResult(item, ReportResult::Skipped, DescribeUnattendedSkip(skip));
}

int CUnattendedRun::Finish(RunOutcome outcome)
{
    bool bApplicable = false;
    bool bAnyFailed = false;
    for (ReportItem& entry : m_report.items)
    {
        if (entry.result == ReportResult::None)
            MarkUnreached(entry, outcome);
        bApplicable = bApplicable || entry.result == ReportResult::Offered ||
                      entry.result == ReportResult::PendingRestart;
        bAnyFailed = bAnyFailed || entry.result == ReportResult::Failed;
    }
    // For a Scanned outcome, the Offered entries that ChooseUnattended sets turn exit code 0 into
    // kExitUpdatesApplicable.
    WriteReport(DecideUnattendedExitCode(outcome, bApplicable, bAnyFailed, m_options.bNoReboot));
    return m_report.nExitCode;
}

// Bypasses the outcome rule: entries keep whatever result they have, None included.
int CUnattendedRun::FinishEarly(int nExitCode)
{
    WriteReport(nExitCode);
    return nExitCode;
}

void CUnattendedRun::WriteReport(int nExitCode)
{
    // m_bFinished is set before the write, so IsFinished is true even when the report file could
    // not be written.
    m_bFinished = true;
    m_report.nExitCode = nExitCode;
    GetSystemTime(&m_report.end);
    TraceLog(L"Unattended run - exit code %d", nExitCode);
    // Without a report path only the trace line is written. A failed write is traced with
    // GetLastError, and the exit code is unchanged.
    if (!m_options.strReportPath.empty() && !WriteRunReport(m_options.strReportPath, m_report))
        TraceLog(L"Unattended run - the report %s could not be written (%lu)",
                 m_options.strReportPath.c_str(), GetLastError());
}
