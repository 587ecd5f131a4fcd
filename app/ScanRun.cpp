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

static void ShowProgress(std::int64_t done, std::int64_t total)
{
    OutProgress("Reading every record", static_cast<int>(done * 100 / std::max<std::int64_t>(total, 1)));
}

// Where the check read nothing of the table's start (the open could not
// read it whole, and the end showed the table sound), the field list's model
// from the start read here. False when the read failed.
static bool ModelOf(const TTable& table, TRecordModel& model)
{
    std::vector<unsigned char> bytes(PrefixBytes(table.Size));
    long got = OsReadTable(table.File.Get(), 0, bytes.data(), bytes.size());
    if (got < 0)
        return false;
    model = ModelOfStart(bytes.data(), static_cast<std::size_t>(got), table.Header.HeaderSize);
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
    TRecordModel read;
    if (look.Modelled || ModelOf(table, read)) {
        result.Scan = ScanRecords(header, look.Modelled ? look.Model : read, Reader, slots,
                                  progress ? ShowProgress : nullptr);
        OutProgressEnd();
    } else {
        result.Scan.Read = false;
    }
    if (result.Scan.Read) {
        result.Scanned = true;
        return true;
    }
    result.Scan = TScanResult();
    TellWhy(run, "read", TableErrorText(table));
    // The lock goes back before the notice, whose dialog may wait.
    GiveBack(table);
    Out(ReportOf(result, true));
    ReportMessage(run, pbReadError);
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
    outcome = Problem(pbInnerDamage).Outcome;
    std::string line = NoticeLine(Problem(pbInnerDamage).Words);
    Out(line);
    // The dialog shows the report with the findings, as the question does.
    if (HowShown(run, pbInnerDamage) == shDialog)
        OutDialog(run.Result.Report + line, Problem(pbInnerDamage).Kind, dbOk);
    Out(LineEnd);
}
