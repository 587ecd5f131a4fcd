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
    std::string why = TableErrorText(table);
    GiveBack(table);
    Out(FactsLines(table.ShownOut, table.Header, table.Size));
    bool changed = failure == lfChanged;
    run.Result.Outcome = changed ? ocNotCorrected : ocNotOpened;
    if (changed)
        run.Result.NotCorrected = ncChanged;
    else if (failure == lfRead)
        TellWhy(run, "read", table.Path, why);
    ReportMessage(run, changed ? "File changed since the check, nothing corrected" : "File read error", dkError);
}

static void ReportSound(TTableRun& run, TTable& table, const TVerdict& verdict)
{
    GiveBack(table);
    run.Result.Judged = true;
    run.Result.Verdict = verdict;
    run.Result.Outcome = ocSound;
    const char* success = "  Ok, no errors detected";
    // A folder run writes this for every sound table: one string, built once.
    std::string lines = BuildReport(table.ShownOut, table.Header, table.Size, verdict);
    std::size_t reportEnd = lines.size();
    lines += success;
    lines += LineEnd;
    Out(lines);
    if (NoticeDialogShown(run, dkInformation)) {
        run.Result.Report = table.Shown == table.ShownOut ? lines.substr(0, reportEnd)
                                                          : BuildReport(table.Shown, table.Header, table.Size, verdict);
        OutDialog(run.Result.Report + success + LineEnd + LineEnd + "  " + WebMark, dkInformation, dbOk);
    }
}

// The report with the scan's findings, on the console and for the dialogs:
// the user answers the question knowing them.
static void ReportFindings(TTableRun& run, TTable& table, const TVerdict& verdict, const char* after)
{
    run.Result.Judged = true;
    run.Result.Verdict = verdict;
    std::string findings = ScanLines(run.Result.Scan);
    run.Result.Report = BuildReport(table.Shown, table.Header, table.Size, verdict) + findings;
    Out(BuildReport(table.ShownOut, table.Header, table.Size, verdict) + findings + after);
}

void CheckTable(TTableRun& run, TTable& table)
{
    table.Assessment = Assess(table.Header, table.Size, table.Start, TableAccessors(table),
                              table.Access != taReadOnly, table.Access != taNoLock);
    const TAssessment& assessed = table.Assessment;
    if (assessed.Failure != lfNone) {
        NoVerdict(run, table, assessed.Failure);
        return;
    }
    if (!ScanIfAsked(run, table))
        return;
    if (assessed.Sound && !ScanFoundDamage(run.Result)) {
        ReportSound(run, table, assessed.Verdict);
        return;
    }
    if (assessed.Sound) {
        GiveBack(table);
        run.Result.Outcome = ocSound;
        ReportFindings(run, table, assessed.Verdict, "");
        EndWithFindings(run);
        return;
    }
    ReportFindings(run, table, assessed.Verdict, LineEnd);
    if (assessed.Plan.Refusal.Kind == rfNone)
        run.Result.Dropped = DroppedNote(assessed.Evidence.Records, table.Header);
    RepairHeader(run, table);
    EndWithFindings(run);
}
