/*
 * Makes the startup decisions. The run mode comes from the command line or from the unattended
 * options, and the trace and process flags are set along with it. The file also names the per-mode
 * instance mutex and puts in a model name when the reported one is empty or a placeholder.
 * ParseCommandLine and EnterUnattendedMode set globals from ProcessFlags in addition to returning
 * a mode.
 */
#include "StartupRules.h"

#include <windows.h>

#include "ProcessFlags.h"
#include "TraceLog.h"
#include "Version.h"
#include "WideText.h"

namespace {

constexpr size_t kInstanceNameUnits = 64;

void EnterDebugMode()
{
    // Tracing is switched on before the first TraceLog of debug mode, so its own lines are already
    // recorded.
    g_bDebugTrace = 1;
#if defined(KESTREL_UNSIGNED_CATALOGUES)
    // Anyone reading a trace must see first that nothing was checked.
    TraceLog(L"%s", L"" KESTREL_UPDATER_DESCRIPTION " " KESTREL_VERSION_TEXT);
#endif
    TraceLog(L"Debug mode.");
}

}  // namespace

int ParseCommandLine(const wchar_t* pszCommandLine)
{
    // A null command line is treated as empty. The copy is upper-cased in place so that switches
    // match in any case.
    std::wstring strUpper = pszCommandLine ? pszCommandLine : L"";
    if (!strUpper.empty())
        CharUpperW(&strUpper[0]);

    int nRunMode = kRunModeNormal;
    // /H wins over /T: with both, history mode is chosen and debug tracing stays off. /SCHEDULE is
    // checked on its own and combines with either mode.
    if (Contains(strUpper.c_str(), L"/H"))
    {
        nRunMode = kRunModeHistory;
        TraceLog(L"History mode.");
    }
    else if (Contains(strUpper.c_str(), L"/T"))
    {
        nRunMode = kRunModeDebug;
        EnterDebugMode();
    }
    if (Contains(strUpper.c_str(), L"/SCHEDULE"))
    {
        g_bScheduled = 1;
        TraceLog(L"ScheduleUp mode.");
    }
    return nRunMode;
}

int EnterUnattendedMode(const UnattendedOptions& options)
{
    // The command line plays no part here: only bDebug picks the mode, and g_bUnattended is set in
    // every case.
    int nRunMode = kRunModeNormal;
    if (options.bDebug)
    {
        nRunMode = kRunModeDebug;
        EnterDebugMode();
    }
    g_bUnattended = 1;
    TraceLog(L"Unattended mode.");
    return nRunMode;
}

std::wstring InstanceMutexName(int nRunMode)
{
    wchar_t szInstanceName[kInstanceNameUnits];
    // The run mode is part of the name, so instances in different modes use different mutexes.
    FormatBounded(szInstanceName, kInstanceNameUnits, L"VEXA KESTREL %d BODY : ODEN TARR",
                  nRunMode);
    return szInstanceName;
}

bool SubstituteModelName(std::wstring& strModelName, const std::wstring& strProductName)
{
    struct BoardModel
    {
        const wchar_t* pszProductName;
        const wchar_t* pszModelName;
    };
    static const BoardModel s_aBoardModel[] = {
        {L"Q7KM2-RTS", L"Pellar D22"},
        {L"Q7KL2-RTS", L"Pellar D20"},
    };

    // A real model name is kept. Only an empty name or the placeholder text is replaced, and only
    // when the board's product name matches a table row, ignoring case. The function returns true
    // only when a substitution happened.
    if (!strModelName.empty() && !EqualsNoCase(strModelName.c_str(), L"System product name"))
        return false;
    for (const BoardModel& row : s_aBoardModel)
    {
        if (EqualsNoCase(strProductName.c_str(), row.pszProductName))
        {
            strModelName = row.pszModelName;
            TraceLog(L"Change system name to %s.", row.pszModelName);
            return true;
        }
    }
    return false;
}
