// The table is assessed once, on the open the first read made; then the
// report is written, and on a mismatch the repair takes over. Where the
// assessment could not read what it needed, the report's facts go to the
// console, then the notice that says why no verdict was reached.
#include "Check.h"

#include "Banner.h"
#include "Console.h"
#include "Notices.h"
#include "Repair.h"
#include "Report.h"
#include "ScanRun.h"
#include "../platform/Platform.h"

static void NoVerdict(TTableRun& run, TTable& table, TLookFailure failure)
{
    // The lock goes back before the notice, whose dialog may wait.
    std::string why = GiveBackAfterFailure(table);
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

// The check went well and the scan's read failed: the table goes back, with
// the report's first lines and why.
static void ScanFailed(TTableRun& run, TTable& table)
{
    // The lock goes back before the notice, whose dialog may wait.
    TellWhy(run, "read", GiveBackAfterFailure(table));
    Out(ReportOf(run.Result, true));
    ReportMessage(run, pbReadError);
}

static void ReportSound(TTableRun& run, const TVerdict& verdict)
{
    TTableResult& result = run.Result;
    result.Judged = true;
    result.Verdict = verdict;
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
static void ReportFindings(TTableRun& run, const TVerdict& verdict, const char* after)
{
    TTableResult& result = run.Result;
    result.Judged = true;
    result.Verdict = verdict;
    std::string findings = ScanLines(result.Scan);
    result.Report = ReportOf(result, false) + findings;
    Out(ReportOf(result, true) + findings + after);
}

void CheckTable(TTableRun& run, TTable& table)
{
    const TAssessment& assessed = AssessTable(table, run.Options.ScanAsked, ScanProgress(run.Options));
    if (run.Options.ScanAsked)
        OutProgressEnd();
    if (assessed.Failure == lfScan) {
        ScanFailed(run, table);
        return;
    }
    if (assessed.Failure != lfNone) {
        NoVerdict(run, table, assessed.Failure);
        return;
    }
    run.Result.Scanned = assessed.Scanned;
    run.Result.Scan = assessed.Scan;
    // The lock is held only while a correction without a question needs it:
    // every other table goes back before its report, and one that is asked
    // about is opened again after a Yes.
    bool correctsNow = !assessed.Sound && assessed.Plan.Refusal.Kind == rfNone && !run.Options.CheckOnly &&
                       HowShown(run, pbMismatch) == shLine;
    if (!correctsNow)
        GiveBack(table);
    if (assessed.Sound && !ScanFoundDamage(run.Result)) {
        ReportSound(run, assessed.Verdict);
        return;
    }
    if (assessed.Sound) {
        run.Result.Outcome = Problem(pbSound).Outcome;
        ReportFindings(run, assessed.Verdict, "");
        EndWithFindings(run);
        return;
    }
    ReportFindings(run, assessed.Verdict, LineEnd);
    if (assessed.Plan.Refusal.Kind == rfNone)
        run.Result.Dropped = DroppedNote(assessed.Evidence.Records, table.Header);
    RepairHeader(run, table);
    EndWithFindings(run);
}
