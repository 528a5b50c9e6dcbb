// The report of an unattended run: one UTF-8 XML document that a
// deployment tool reads, built from a plain record and written whole.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

enum class ReportResult
{
    None,            // not reached yet
    Offered,         // /SCAN: would be installed
    Installed,
    Failed,          // with the text the history got
    Skipped,         // with the reason
    PendingRestart,  // done after the next start of the machine or the updater
};

struct ReportItem
{
    BYTE bType = 0;
    std::wstring strName;
    std::wstring strTitle;
    std::wstring strOfferedVersion;
    std::wstring strInstalledVersion;  // empty when nothing is installed
    ReportResult result = ReportResult::None;
    std::wstring strText;
};

struct RunReport
{
    SYSTEMTIME start = {};  // UTC
    SYSTEMTIME end = {};    // UTC
    int nExitCode = 0;
    bool bScan = false;
    std::wstring strModel;
    std::wstring strFamily;
    std::wstring strBoard;
    std::wstring strBiosVersion;
    std::wstring strSystemName;
    std::wstring strIndexUrl;     // empty when no index was asked for
    std::wstring strIndexSerial;  // empty when the index carries none
    std::wstring strMessage;      // why the run ended early; empty otherwise
    std::vector<ReportItem> items;
};

// "2026-12-13T09:30:05Z".
std::wstring FormatReportTime(const SYSTEMTIME& time);

// The document, UTF-8 without a byte order mark.
std::string FormatRunReport(const RunReport& report);

// Writes the document to a file of its own beside path first and then puts
// it in place, so that a reader finds either the old report or the whole new
// one. False when it could not be written; nothing is left behind then.
bool WriteRunReport(const std::wstring& path, const RunReport& report);
