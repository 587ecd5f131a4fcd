// The scan reads the table once more, in its own pass, as part of the
// assessment: the check's reads stop where they have learned enough, the
// scan's never do. Over 64 MiB a terminal shows how far it has come, on a
// line that is taken away again, so that the report reads the same on the
// screen and in a file.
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

// Where the scan has to read more than ProgressFrom.
static void ShowProgress(std::int64_t done, std::int64_t total)
{
    if (total > ProgressFrom)
        OutProgress("Reading every record", static_cast<int>(done * 100 / std::max<std::int64_t>(total, 1)));
}

TScanProgress ScanProgress(const TRunOptions& options)
{
    return options.ScanAsked && !options.Json && OsOutputIsTerminal() ? ShowProgress : nullptr;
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
