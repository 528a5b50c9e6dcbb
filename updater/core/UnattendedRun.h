// An unattended run's record: its options, what happened to each offered
// item, the exit code, and the report written at its end.
#pragma once

#include <string>

#include "RunEndRules.h"
#include "RunReport.h"
#include "UnattendedChoice.h"
#include "UnattendedOptions.h"
#include "UpdateItem.h"

class CUnattendedRun
{
public:
    // Takes the start time and the report's full path.
    explicit CUnattendedRun(const UnattendedOptions& options);

    const UnattendedOptions& Options() const { return m_options; }

    void SetMachine(const std::wstring& model, const std::wstring& family,
                    const std::wstring& board, const std::wstring& biosVersion);
    void SetIndex(const std::wstring& url, const std::wstring& serial);
    // Why the run ended before its items (the status line's text).
    void SetMessage(const std::wstring& text);

    // An offered item with the version installed now (empty for none).
    void Offer(const UpdateItem& item, const std::wstring& installedVersion);
    // What became of an offered item; the last word counts.
    void SetResult(const UpdateItem& item, ReportResult result, const std::wstring& text);
    void Skip(const UpdateItem& item, UnattendedSkip skip);

    // Items not reached take their result from how the run ended; then the
    // exit code is decided and the report written. Returns the exit code.
    int Finish(RunOutcome outcome);
    // Ends a run that never came to its window, with this code.
    int FinishEarly(int nExitCode);

    bool IsFinished() const { return m_bFinished; }
    int ExitCode() const { return m_report.nExitCode; }

private:
    void WriteReport(int nExitCode);

    UnattendedOptions m_options;
    RunReport m_report;
    bool m_bFinished = false;
};
