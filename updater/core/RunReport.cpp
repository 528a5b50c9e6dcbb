/*
 * Turns a RunReport record into indented XML, built as a wide string, converts it to UTF-8 bytes
 * and passes them to ReplaceWholeFile under a per-process temporary name. CReportText accumulates
 * the text. Its Line writes one element with escaped content, and Open and Close bracket nested
 * elements, with two spaces per depth level and CRLF after every line. The message and serial
 * elements are left out when empty, while every other field is written even when its string is
 * empty.
 */
#include "RunReport.h"

#include <cstdint>

#include "UnattendedOptions.h"
#include "WholeFile.h"
#include "WideText.h"
#include "XmlEscape.h"

namespace {

// None and any value outside the enum appear as "none".
const wchar_t* ResultName(ReportResult result)
{
    switch (result)
    {
    case ReportResult::Offered: return L"offered";
    case ReportResult::Installed: return L"installed";
    case ReportResult::Failed: return L"failed";
    case ReportResult::Skipped: return L"skipped";
    case ReportResult::PendingRestart: return L"pending-restart";
    default: return L"none";
    }
}

// Nothing tracks the nesting, so callers must pair each Open with a Close at the same depth
// themselves.
class CReportText
{
public:
    void Line(int nDepth, const wchar_t* pszElement, const std::wstring& value)
    {
        Indent(nDepth);
        m_text += L"<";
        m_text += pszElement;
        m_text += L">";
        // Only the content goes through AppendEscapedXml. Element names are fixed literals and are
        // appended as they stand.
        AppendEscapedXml(m_text, value.c_str(), SIZE_MAX);
        m_text += L"</";
        m_text += pszElement;
        m_text += L">\r\n";
    }
    void Open(int nDepth, const wchar_t* pszElement)
    {
        Indent(nDepth);
        m_text += std::wstring(L"<") + pszElement + L">\r\n";
    }
    void Close(int nDepth, const wchar_t* pszElement)
    {
        Indent(nDepth);
        m_text += std::wstring(L"</") + pszElement + L">\r\n";
    }
    std::wstring m_text;

private:
    void Indent(int nDepth) { m_text.append(static_cast<size_t>(nDepth) * 2, L' '); }
};

// Uses two calls: the first, with no buffer, returns the UTF-8 byte count, and the second fills a
// string of exactly that size. Empty text returns early, because a zero length from the first call
// would mean failure.
std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length,
                        nullptr, nullptr);
    return bytes;
}

}  // namespace

// The fields are printed as given with a trailing Z, so the SYSTEMTIME must already be UTC. The
// year is padded to four digits and every other field to two, so month 3 prints as "03".
std::wstring FormatReportTime(const SYSTEMTIME& time)
{
    wchar_t text[32];
    FormatBounded(text, ARRAYSIZE(text), L"%04u-%02u-%02uT%02u:%02u:%02uZ", time.wYear,
                  time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
    return text;
}

std::string FormatRunReport(const RunReport& report)
{
    CReportText text;
    // The declaration names UTF-8 to match the ToUtf8 conversion at the end. No byte order mark is
    // written.
    text.m_text = L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    text.Open(0, L"updateReport");
    // The mode element is "scan" for an unattended scan and "install" for any other run.
    text.Line(1, L"mode", report.bScan ? L"scan" : L"install");
    text.Line(1, L"start", FormatReportTime(report.start));
    text.Line(1, L"end", FormatReportTime(report.end));
    text.Line(1, L"exitCode", std::to_wstring(report.nExitCode));
    if (!report.strMessage.empty())
        text.Line(1, L"message", report.strMessage);
    text.Open(1, L"machine");
    text.Line(2, L"model", report.strModel);
    text.Line(2, L"family", report.strFamily);
    text.Line(2, L"boardProduct", report.strBoard);
    text.Line(2, L"biosVersion", report.strBiosVersion);
    text.Line(2, L"systemName", report.strSystemName);
    text.Close(1, L"machine");
    text.Open(1, L"index");
    text.Line(2, L"url", report.strIndexUrl);
    if (!report.strIndexSerial.empty())
        text.Line(2, L"serial", report.strIndexSerial);
    text.Close(1, L"index");
    text.Open(1, L"items");
    for (const ReportItem& item : report.items)
    {
        text.Open(2, L"item");
        // The item's type byte is written through ItemTypeSwitchName rather than as a number.
        text.Line(3, L"type", ItemTypeSwitchName(item.bType));
        text.Line(3, L"name", item.strName);
        text.Line(3, L"title", item.strTitle);
        text.Line(3, L"offeredVersion", item.strOfferedVersion);
        text.Line(3, L"installedVersion", item.strInstalledVersion);
        text.Line(3, L"result", ResultName(item.result));
        text.Line(3, L"text", item.strText);
        text.Close(2, L"item");
    }
    text.Close(1, L"items");
    text.Close(0, L"updateReport");
    // The entire document exists in memory before any file is touched.
    return ToUtf8(text.m_text);
}

bool WriteRunReport(const std::wstring& path, const RunReport& report)
{
    // Formatting happens before any file name is built, so only finished bytes ever reach the
    // disk.
    const std::string bytes = FormatRunReport(report);
    // Named after the process, so that two runs given the same path never
    // write into one temporary file.
    const std::wstring temporary = path + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    // The result of ReplaceWholeFile is returned as it is.
    return ReplaceWholeFile(path, temporary, bytes);
}
