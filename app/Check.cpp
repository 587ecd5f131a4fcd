// The table is assessed once, on the open the first read made; then the
// report is written, and on a mismatch the repair takes over. Where the
// assessment could not read what it needed, the report's facts go to the
// console, then the notice that says why no verdict was reached. Past the
// assessment, every step here works from the table's result alone.
#include "Check.h"

#include "Banner.h"
#include "Console.h"
#include "Notices.h"
#include "Repair.h"
#include "Report.h"
#include "ScanRun.h"
#include "../platform/Platform.h"

// why: the system's words where a read failed.
static void NoVerdict(TTableRun& run, TLookFailure failure, const std::string& why)
{
    if (failure == lfScan) {
        // The check went well and the scan's read failed: the report's first
        // lines and why.
        TellWhy(run, "read", why);
        Out(ReportOf(run.Result, true));
        ReportMessage(run, pbReadError);
        return;
    }
    Out(ReportOf(run.Result, true));
    TProblem problem = failure == lfChanged ? pbChanged : pbReadError;
    // Before the line on standard error, which flushes the report and may fail.
    run.Result.Outcome = Problem(problem).Outcome;
    if (problem == pbChanged)
        run.Result.NotCorrected = ncChanged;
    else if (failure == lfRead)
        TellWhy(run, "read", why);
    ReportMessage(run, problem);
}

static void ReportSound(TTableRun& run)
{
    TTableResult& result = run.Result;
    result.Judged = true;
    result.Outcome = Problem(pbSound).Outcome;
    std::string success = NoticeLine(Problem(pbSound).Words);
    // A folder run writes this for every sound table: one string, built once.
    std::string lines = ReportOf(result, true);
    std::size_t reportEnd = lines.size();
    lines += success;
    Out(lines);
    if (HowShown(run, pbSound) == shDialog) {
        result.Report = result.Shown == result.ShownOut ? lines.substr(0, reportEnd) : ReportOf(result, false);
        OutDialog(run.Result.Report + success + LineEnd + "  " + WebMark, Problem(pbSound).Kind, dbOk);
    }
}

// The report with the scan's findings, on the console and for the dialogs:
// the user answers the question knowing them.
static void ReportFindings(TTableRun& run, const char* after)
{
    TTableResult& result = run.Result;
    result.Judged = true;
    std::string findings = ScanLines(result.Scan);
    result.Report = ReportOf(result, false) + findings;
    Out(ReportOf(result, true) + findings + after);
}

void CheckTable(TTableRun& run, TTable& table)
{
    // Only a correction without a question keeps the table's lock past its
    // assessment.
    bool correctsNow = !run.Options.CheckOnly && HowShown(run, pbMismatch) == shLine;
    const TAssessment& assessed =
        AssessTable(table, run.Options.ScanAsked, ScanProgress(run.Options), correctsNow);
    if (run.Options.ScanAsked)
        OutProgressEnd();
    TTableResult& result = run.Result;
    if (assessed.Failure != lfNone) {
        NoVerdict(run, assessed.Failure, table.LookFailure);
        return;
    }
    result.Verdict = assessed.Verdict;
    result.Scanned = assessed.Scanned;
    result.Scan = assessed.Scan;
    if (assessed.Sound && !ScanFoundDamage(result)) {
        ReportSound(run);
        return;
    }
    if (assessed.Sound) {
        result.Outcome = Problem(pbSound).Outcome;
        ReportFindings(run, "");
        EndWithFindings(run);
        return;
    }
    ReportFindings(run, LineEnd);
    RepairHeader(run, table);
    EndWithFindings(run);
}
