// The unattended run's pure parts: its command line, the rules that stand in
// for the user's choice, the exit code and the report.
#include "UnattendedOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunReport.h"
#include "TestFiles.h"
#include "TestItems.h"
#include "UnattendedChoice.h"
#include "UnattendedExitCode.h"
#include "UnattendedRun.h"
#include "WideText.h"

namespace {

// Each type set is a bit mask with bit n set for item type n, so sets combine with | and a parsed
// /TYPES list can be compared with one integer.
constexpr ItemTypeSet kBios = 1u << kItemTypeBios;
constexpr ItemTypeSet kDriver = 1u << kItemTypeDriver;
constexpr ItemTypeSet kAp = 1u << kItemTypeAP;
constexpr ItemTypeSet kHotfix = 1u << kItemTypeHotfix;

// Each line must parse to Attended, Unattended or Invalid. Only Unattended rows have their options
// checked, so Attended and Invalid rows carry zeros that are never read. Switch names match in any
// letter case, a repeated type inside one list collapses (ap,ap gives kAp), and a quote may wrap
// either the value or the whole switch.
TEST(UnattendedCommandLine, GoodAndBadLines)
{
    struct Case
    {
        const wchar_t* pszLine;
        CommandLineKind kind;
        bool bScan;
        bool bNoReboot;
        bool bDebug;
        ItemTypeSet types;
        const wchar_t* pszReport;
    };
    // The type set an unattended line must yield when it carries no /TYPES switch; it lacks kBios.
    const ItemTypeSet kDefault = kDriver | kAp | kHotfix;
    const CommandLineKind A = CommandLineKind::Attended;
    const CommandLineKind U = CommandLineKind::Unattended;
    const CommandLineKind X = CommandLineKind::Invalid;
    const Case cases[] = {
        // The old switches keep their meaning without /UNATTENDED.
        {L"Kestupdt.exe", A, false, false, false, kDefault, L""},
        {L"Kestupdt.exe /SCHEDULE /T", A, false, false, false, kDefault, L""},
        {L"\"C:\\Program Files\\Vexa\\Kestupdt.exe\" /H", A, false, false, false, kDefault, L""},
        {L"Kestupdt.exe /UNATTENDED", U, false, false, false, kDefault, L""},
        {L"\"C:\\Program Files\\Vexa\\Kestupdt.exe\"   /unattended", U, false, false, false,
         kDefault, L""},
        {L"Kestupdt.exe /Unattended /scan /TYPES:BIOS,hotfix /noreboot /t", U, true, true, true,
         kBios | kHotfix, L""},
        {L"Kestupdt.exe /UNATTENDED /TYPES:ap,ap", U, false, false, false, kAp, L""},
        {L"Kestupdt.exe /UNATTENDED /REPORT:\"C:\\My Reports\\run.xml\"", U, false, false, false,
         kDefault, L"C:\\My Reports\\run.xml"},
        {L"Kestupdt.exe /UNATTENDED \"/REPORT:C:\\My Reports\\run.xml\"", U, false, false, false,
         kDefault, L"C:\\My Reports\\run.xml"},
        // A path with slashes is a value, not the history switch.
        {L"Kestupdt.exe /report:Z:/home/admin/r.xml /UNATTENDED", U, false, false, false, kDefault,
         L"Z:/home/admin/r.xml"},
        // Unknown, malformed, repeated and excluded switches.
        {L"Kestupdt.exe /UNATTENDED /TYPES:foo", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /TYPES:", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /TYPES:bios,,driver", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /TYPES:bios, driver", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /TYPES", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /REPORT:", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /REPORT:\"\"", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /SCAN /SCAN", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /TYPES:ap /TYPES:bios", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /UNATTENDED", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /H", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /SCHEDULE", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED /QUIET", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED scan", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDED:yes", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /UNATTENDEDX", X, false, false, false, 0, L""},
        // The run's switches without the run: a mistake, not an attended run.
        {L"Kestupdt.exe /SCAN", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /T /TYPES:bios", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /TYPES", X, false, false, false, 0, L""},
        {L"Kestupdt.exe /noreboot /report:r.xml", X, false, false, false, 0, L""},
    };
    // The rows run in one loop, so the first row whose kind is wrong stops the whole test through
    // ASSERT_EQ and the rows after it are not checked.
    for (const Case& c : cases)
    {
        // The wide line is narrowed because SCOPED_TRACE needs a narrow message, and it tells
        // which row failed.
        SCOPED_TRACE(Narrow(c.pszLine));
        UnattendedOptions options;
        ASSERT_EQ(ParseUnattendedCommandLine(c.pszLine, options), c.kind);
        // An attended or invalid line is judged by its kind alone; its options are left unread.
        if (c.kind != U)
            continue;
        EXPECT_EQ(options.bScan, c.bScan);
        EXPECT_EQ(options.bNoReboot, c.bNoReboot);
        EXPECT_EQ(options.bDebug, c.bDebug);
        EXPECT_EQ(options.types, c.types);
        // The expected path has its quotes removed whether the quote wrapped the value or the
        // whole /REPORT switch, and forward slashes stay as they are.
        EXPECT_EQ(options.strReportPath, c.pszReport);
    }
}

// ChooseUnattendedItems returns one UnattendedSkip per item in array order, None meaning the item
// is installed. Dependencies are followed by nIndex: Display names 4 (Runtime), which names 5
// (KB7). With kDriver only, Display is chosen by type, takes Runtime along, Runtime takes KB7, and
// the rest stay TypeNotChosen, giving {t, t, o, o, o, t}.
TEST(UnattendedChoice, RulesAnswerTheList)
{
    using S = UnattendedSkip;
    const S o = S::None;
    const S t = S::TypeNotChosen;
    CTestItems items({{L"BIOS 0703", kItemTypeBios, 1, {}},
                    {L"Romtool", kItemTypeAP, 2, {}},
                    {L"Display", kItemTypeDriver, 3, {4}},
                    {L"Runtime", kItemTypeAP, 4, {5}},
                    {L"KB7", kItemTypeHotfix, 5, {}},
                    {L"Notes", kItemTypeAP, 6, {}}});
    struct Case
    {
        const char* what;
        ItemTypeSet types;
        bool bCanFlash;
        bool bApplicationsKnown;
        std::vector<S> expected;
    };
    // With kBios and applications unknown, the BIOS is chosen and takes the flash utility item
    // along although kAp is off. When bCanFlash is false the BIOS gets OnBattery and takes
    // nothing, so the utility stays TypeNotChosen unless kAp chooses it by its own type.
    const Case cases[] = {
        {"default types: no BIOS, no Romtool", kDriver | kAp | kHotfix, true, true,
         {t, o, o, o, o, o}},
        // A driver takes its dependency along, and that one its own.
        {"drivers only", kDriver, true, true, {t, t, o, o, o, t}},
        {"hotfixes only", kHotfix, true, true, {t, t, t, t, o, t}},
        {"a BIOS takes Romtool along", kBios, true, false, {o, o, t, t, t, t}},
        {"on battery the BIOS and what it would take stay", kBios, false, false,
         {S::OnBattery, t, t, t, t, t}},
        {"on battery, Romtool named itself", kBios | kAp, false, true,
         {S::OnBattery, o, t, o, o, o}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Comparing whole vectors reports both lists on a mismatch, which shows every item's
        // answer at once.
        EXPECT_EQ(ChooseUnattendedItems(items.m_aItem, c.types, c.bCanFlash, c.bApplicationsKnown),
                  c.expected);
    }

    // Without Romtool offered, a BIOS needs an installed application
    // inventory, as the attended confirmation asks.
    CTestItems bare({{L"BIOS 0703", kItemTypeBios, 1, {}}, {L"Notes", kItemTypeAP, 2, {}}});
    // With no flash utility item in the list, a BIOS is skipped as NoFlashUtility when the
    // application inventory is not known, and chosen when it is.
    EXPECT_EQ(ChooseUnattendedItems(bare.m_aItem, kBios, true, false),
              (std::vector<S>{S::NoFlashUtility, t}));
    EXPECT_EQ(ChooseUnattendedItems(bare.m_aItem, kBios, true, true), (std::vector<S>{o, t}));
}

// Traces of DecideUnattendedExitCode: Finished gives 0, or 1 when an item failed; Scanned gives 10
// only when something is applicable; Restart gives 1641 whether or not an item failed, but 3010
// once bNoReboot is set; Refused gives 1 even with bNoReboot.
TEST(UnattendedExitCode, OneCodePerEnding)
{
    struct Case
    {
        RunOutcome outcome;
        bool bApplicable;
        bool bAnyFailed;
        bool bNoReboot;
        int nExpected;
    };
    const Case cases[] = {
        {RunOutcome::NothingToDo, false, false, false, 0},
        {RunOutcome::Finished, false, false, false, 0},
        {RunOutcome::Finished, false, true, false, 1},
        {RunOutcome::HandedOver, false, false, false, 0},
        {RunOutcome::Cancelled, false, false, false, 1},
        {RunOutcome::Refused, false, false, true, 1},
        {RunOutcome::IndexFailed, false, false, false, 2},
        {RunOutcome::Scanned, true, false, false, 10},
        {RunOutcome::Scanned, false, false, false, 0},
        {RunOutcome::Restart, false, false, false, 1641},
        {RunOutcome::Restart, false, true, false, 1641},
        {RunOutcome::Restart, false, true, true, 3010},
    };
    for (const Case& c : cases)
    {
        // The outcome is a scoped enum, so it is cast to int to be printed in the trace.
        SCOPED_TRACE(static_cast<int>(c.outcome));
        EXPECT_EQ(DecideUnattendedExitCode(c.outcome, c.bApplicable, c.bAnyFailed, c.bNoReboot),
                  c.nExpected);
    }
}

// FormatRunReport returns the XML as UTF-8 bytes in a std::string, with CRLF line ends and two
// spaces of indent per level.
TEST(RunReport, DocumentCarriesTheRunEscapedInUtf8)
{
    RunReport report;
    // Of the eight fields, the third and the last, both zero here, are absent from the expected
    // timestamp; the rest give year, month, day (the fourth field), hour, minute and second,
    // written as UTC.
    report.start = {2026, 12, 0, 13, 9, 30, 5, 0};
    report.end = {2026, 12, 0, 13, 9, 41, 0, 0};
    report.nExitCode = 1;
    report.strModel = L"Pellar D22";
    report.strFamily = L"Pellar";
    report.strBoard = L"Q7KM2-RTS";
    report.strBiosVersion = L"0602";
    report.strSystemName = L"DESK-7";
    // The ampersand in the URL must come out as &amp;.
    report.strIndexUrl = L"http://127.0.0.1/pub/a&b.idx";
    report.strIndexSerial = L"42";
    ReportItem item;
    item.bType = kItemTypeAP;
    item.strName = L"Notes";
    // The angle brackets must come out as &lt; and &gt;, and the accented letter as its two UTF-8
    // bytes.
    item.strTitle = L"Notes <caf\u00e9>";
    item.strOfferedVersion = L"2.0";
    item.strInstalledVersion = L"1.0";
    item.result = ReportResult::Failed;
    item.strText = L"Update failed!";
    report.items.push_back(item);

    // No field set here names a mode, and the expected document says install.
    EXPECT_EQ(FormatRunReport(report),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<updateReport>\r\n"
              "  <mode>install</mode>\r\n"
              "  <start>2026-12-13T09:30:05Z</start>\r\n"
              "  <end>2026-12-13T09:41:00Z</end>\r\n"
              "  <exitCode>1</exitCode>\r\n"
              "  <machine>\r\n"
              "    <model>Pellar D22</model>\r\n"
              "    <family>Pellar</family>\r\n"
              "    <boardProduct>Q7KM2-RTS</boardProduct>\r\n"
              "    <biosVersion>0602</biosVersion>\r\n"
              "    <systemName>DESK-7</systemName>\r\n"
              "  </machine>\r\n"
              "  <index>\r\n"
              "    <url>http://127.0.0.1/pub/a&amp;b.idx</url>\r\n"
              "    <serial>42</serial>\r\n"
              "  </index>\r\n"
              "  <items>\r\n"
              "    <item>\r\n"
              "      <type>ap</type>\r\n"
              "      <name>Notes</name>\r\n"
              "      <title>Notes &lt;caf\xc3\xa9&gt;</title>\r\n"
              "      <offeredVersion>2.0</offeredVersion>\r\n"
              "      <installedVersion>1.0</installedVersion>\r\n"
              "      <result>failed</result>\r\n"
              "      <text>Update failed!</text>\r\n"
              "    </item>\r\n"
              "  </items>\r\n"
              "</updateReport>\r\n");

    // A run that ended early: a message, no serial, no items.
    RunReport early;
    // Only the exit code and message are set. The expected text keeps an empty url element and an
    // empty items element but writes no serial line.
    early.nExitCode = 2;
    early.strMessage = L"Fail to connect";
    const std::string text = FormatRunReport(early);
    EXPECT_NE(text.find("  <message>Fail to connect</message>\r\n"), std::string::npos);
    EXPECT_NE(text.find("  <index>\r\n    <url></url>\r\n  </index>\r\n"), std::string::npos);
    EXPECT_NE(text.find("  <items>\r\n  </items>\r\n"), std::string::npos);
}

// WriteRunReport must replace an existing file's contents whole, leave no .tmp file next to it,
// and fail without creating folders when the target's folder is missing.
TEST(RunReport, ReplacesTheOldReportWholeAndLeavesNoTemporaryFile)
{
    CTempFolder folder;
    const std::wstring path = folder.WriteBytes(L"report.xml", "old report");
    RunReport report;
    report.nExitCode = 3010;
    ASSERT_TRUE(WriteRunReport(path, report));
    EXPECT_EQ(ReadFileBytes(path), FormatRunReport(report));
    WIN32_FIND_DATAW found;
    // A wildcard search catches a leftover temporary file of any name in the folder.
    HANDLE search = FindFirstFileW(folder.File(L"*.tmp").c_str(), &found);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE);
    if (search != INVALID_HANDLE_VALUE)
        FindClose(search);

    // The folder named missing does not exist, so the write must fail and must not create it.
    EXPECT_FALSE(WriteRunReport(folder.File(L"missing\\report.xml"), report));
    EXPECT_FALSE(PathExists(folder.File(L"missing")));
}

// CUnattendedRun collects offered items and their results, and Finish writes the report to
// strReportPath and returns the exit code. KB7 is offered but given no result, so it must take the
// run's ending: pending-restart for a restart, skipped for a cancel.
TEST(UnattendedRun, ItemsNotReachedTakeTheRunsEnding)
{
    CTempFolder folder;
    CTestItems items({{L"Display", kItemTypeDriver, 1, {}},
                    {L"Notes", kItemTypeAP, 2, {}},
                    {L"KB7", kItemTypeHotfix, 3, {}}});
    struct Case
    {
        RunOutcome outcome;
        bool bNoReboot;
        int nExitCode;
        const char* pszUnreached;
    };
    const Case cases[] = {
        {RunOutcome::Restart, true, 3010, "pending-restart"},
        {RunOutcome::Restart, false, 1641, "pending-restart"},
        {RunOutcome::Cancelled, false, 1, "skipped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        UnattendedOptions options;
        options.bNoReboot = c.bNoReboot;
        // Every row writes the same run.xml, so each read sees only that row's report.
        options.strReportPath = folder.File(L"run.xml");
        CUnattendedRun run(options);
        for (const UpdateItem* item : items.m_aItem)
            run.Offer(*item, L"1.0");
        run.SetResult(*items.m_aItem[0], ReportResult::Installed, L"Display has been updated.");
        run.SetResult(*items.m_aItem[1], ReportResult::Failed, L"Update failed!");
        // The expected codes match the DecideUnattendedExitCode rows with a failed item, since
        // Notes is marked Failed.
        EXPECT_EQ(run.Finish(c.outcome), c.nExitCode);
        const std::string text = ReadFileBytes(options.strReportPath);
        // The search includes the CRLF and six-space indent so it matches only a result followed
        // directly by its own text inside one item.
        EXPECT_NE(text.find("<result>installed</result>\r\n      <text>Display has been updated."),
                  std::string::npos);
        EXPECT_NE(text.find("<result>failed</result>\r\n      <text>Update failed!"),
                  std::string::npos);
        EXPECT_NE(text.find("<name>KB7</name>"), std::string::npos);
        EXPECT_NE(text.find(std::string("<result>") + c.pszUnreached + "</result>"),
                  std::string::npos);
        EXPECT_NE(text.find("<exitCode>" + std::to_string(c.nExitCode) + "</exitCode>"),
                  std::string::npos);
    }
}

}  // namespace
