// The scan reads the table once more, in its own pass: the check's reads
// stop where they have learned enough, the scan's never do. Over 64 MiB a
// terminal shows how far it has come, on a line that is taken away again,
// so that the report reads the same on the screen and in a file.
#include "ScanRun.h"

#include "Console.h"
#include "Notices.h"
#include "Report.h"
#include "Status.h"
#include "../platform/Platform.h"
#include "../table/Verdict.h"

#include <algorithm>

// Lines of runs in the report; the rest are counted.
static const std::size_t ShownRuns = 10;
static const std::int64_t ProgressFrom = 64 * 1024 * 1024;
// The progress line on the console: what it shows now, -1 where none stands.
static int ShownPercent = -1;

static void ShowProgress(std::int64_t done, std::int64_t total)
{
    int percent = static_cast<int>(done * 100 / std::max<std::int64_t>(total, 1));
    if (percent == ShownPercent)
        return;
    ShownPercent = percent;
    OutProgress("\r  Reading every record: " + std::to_string(percent) + "%");
}

static void EndProgress()
{
    if (ShownPercent >= 0)
        OutProgress("\r" + std::string(40, ' ') + "\r");
    ShownPercent = -1;
}

// The field list, from the check's look where it read the records, from
// the open's first read where it did not, or read here: a sound table's check
// of more than 64 KiB reads the header's first bytes and its end. False when
// the read failed.
static bool FieldsOf(const TTable& table, TFieldList& fields)
{
    const TAssessment& look = table.Assessment;
    if (!look.Prefix.empty()) {
        fields = look.Evidence.Fields;
        return true;
    }
    std::size_t wanted = PrefixBytes(table.Size);
    if (table.Start.size() >= wanted) {
        fields = FindFieldList(table.Start.data(), wanted, table.Header.HeaderSize);
        return true;
    }
    std::vector<unsigned char> bytes(wanted);
    long got = OsReadTable(table.File.Get(), 0, bytes.data(), bytes.size());
    if (got < 0)
        return false;
    fields = FindFieldList(bytes.data(), static_cast<std::size_t>(got), table.Header.HeaderSize);
    return true;
}

bool ScanIfAsked(TTableRun& run, TTable& table)
{
    if (!run.Options.ScanAsked)
        return true;
    const TTableReader Reader = OsTableReader(table.File.Get());
    const TDbfHeader& header = table.Header;
    TTableResult& result = run.Result;
    std::int64_t slots = ScannedSlots(header, table.Size);
    // The records a correction keeps, where the check judged them.
    const TAssessment& look = table.Assessment;
    if (!look.Prefix.empty() && look.Evidence.Records.Read)
        slots = std::min(slots, look.Evidence.Records.Kept);
    bool progress = !run.Options.Json && OsOutputIsTerminal() && slots * header.RecordSize > ProgressFrom;
    TFieldList fields;
    if (FieldsOf(table, fields)) {
        result.Scan = ScanRecords(header, fields, Reader, slots, progress ? ShowProgress : nullptr);
        EndProgress();
    } else {
        result.Scan.Read = false;
    }
    if (result.Scan.Read) {
        result.Scanned = true;
        return true;
    }
    result.Scan = TScanResult();
    TellWhy(run, "read", table.Path, TableErrorText(table));
    // The lock goes back before the notice, whose dialog may wait.
    GiveBack(table);
    Out(FactsLines(table.ShownOut, header, table.Size));
    result.Outcome = ocNotOpened;
    ReportMessage(run, "File read error", dkError);
    return false;
}

std::string ScanLines(const TScanResult& scan)
{
    if (scan.Runs.empty())
        return std::string();
    std::string lines;
    for (std::size_t n = 0; n < scan.Runs.size() && n < ShownRuns; n++)
        lines += "  " + ScanRunText(scan.Runs[n]) + LineEnd;
    std::int64_t more = scan.RunsLeftOut + static_cast<std::int64_t>(scan.Runs.size() - std::min(scan.Runs.size(), ShownRuns));
    if (more > 0)
        lines += "  and " + std::to_string(more) + (more == 1 ? " more run" : " more runs") + " of damaged records" +
                 LineEnd;
    return lines + LineEnd;
}

bool ScanFoundDamage(const TTableResult& result)
{
    return result.Scanned && !result.Scan.Runs.empty();
}

void EndWithFindings(TTableRun& run)
{
    TTableOutcome& outcome = run.Result.Outcome;
    if (!ScanFoundDamage(run.Result) || (outcome != ocSound && outcome != ocCorrected))
        return;
    // The end was corrected all the same: the status tells that too.
    if (outcome == ocCorrected)
        run.Run.Bits |= OutcomeBits(ocCorrected);
    outcome = ocNotCorrected;
    const std::string words =
        "Not corrected: records inside the table are damaged (above), and nothing can mend them";
    Out(NoticeLine(words));
    // The dialog shows the report with the findings, as the question does.
    if (NoticeDialogShown(run, dkWarning))
        OutDialog(run.Result.Report + NoticeLine(words), dkWarning, dbOk);
    Out(LineEnd);
}
