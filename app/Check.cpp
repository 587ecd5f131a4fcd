// On a mismatch the table, still open from the first read, is read further
// before the report is written: slots beyond the header's count may hold no
// record or an unfinished one (the report must not count them), and the
// field list and the records must confirm the sizes a repair would trust.
#include "Check.h"

#include "Banner.h"
#include "Console.h"
#include "Notices.h"
#include "Repair.h"
#include "Report.h"
#include "ScanRun.h"
#include "../platform/Platform.h"
#include "../table/Plan.h"
#include "../table/Verdict.h"

static void NoteVerdict(TTableResult& result, const TVerdict& verdict)
{
    result.Judged = true;
    result.Verdict = verdict;
}

// Reads the header, the tail and the records. When it cannot, the report's
// facts go to the console, then the notice that says why no verdict was
// reached.
static bool Inspect(TTableRun& run, TTable& table, bool endOnly = false)
{
    TTableState result = LookAtTable(table, endOnly);
    if (result == tsSame)
        return true;
    std::string why = OsErrorText();
    CloseTable(table);
    Out(FactsLines(table.ShownOut, table.Header, table.Size));
    run.Result.Outcome = result == tsChanged ? ocNotCorrected : ocNotOpened;
    if (result == tsChanged)
        run.Result.NotCorrected = ncChanged;
    else
        TellWhy(run, "read", table.Path, why);
    ReportMessage(run, result == tsChanged ? "File changed since the check, nothing corrected" : "File read error",
                  dkError);
    return false;
}

static void ReportSound(TTableRun& run, TTable& table, const TVerdict& verdict)
{
    CloseTable(table);
    NoteVerdict(run.Result, verdict);
    const char* success = "  Ok, no errors detected";
    run.Result.Outcome = ocSound;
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

// A length that agrees with the count is no proof: a writer that raised the
// count and lengthened the file before the data reached the disk leaves
// just that. Its last slot and the end byte are read; only where they do
// not show a whole end does the judge read the table.
void CheckTable(TTableRun& run, TTable& table)
{
    const TDbfHeader& header = table.Header;
    TVerdict verdict = JudgeTable(header, table.Size);
    if (verdict.Consistent) {
        TTableState end = LookAtEnd(table);
        if (end == tsFailed) {
            CloseTable(table);
            Out(FactsLines(table.ShownOut, header, table.Size));
            run.Result.Outcome = ocNotOpened;
            ReportMessage(run, "File read error", dkError);
            return;
        }
        // The end judged under the last records' model first: a sound table
        // stays a few reads, whatever its size.
        bool sound = end == tsSame;
        if (!sound) {
            if (!Inspect(run, table, true))
                return;
            sound = !EndInDoubt(table.Evidence.Records, header);
        }
        if (sound) {
            if (!ScanIfAsked(run, table))
                return;
            if (!ScanFoundDamage(run.Result)) {
                ReportSound(run, table, verdict);
                return;
            }
            CloseTable(table);
            NoteVerdict(run.Result, verdict);
            run.Result.Report = BuildReport(table.Shown, header, table.Size, verdict) + ScanLines(run.Result.Scan);
            run.Result.Outcome = ocSound;
            Out(BuildReport(table.ShownOut, header, table.Size, verdict) + ScanLines(run.Result.Scan));
            EndWithFindings(run);
            return;
        }
    }
    if (!Inspect(run, table) || !ScanIfAsked(run, table))
        return;
    const TJudgement& judged = table.Evidence.Records;
    bool agreed = verdict.Consistent;
    verdict = JudgeTable(header, table.Size, judged.Dropped, judged.TornFlag);
    if (agreed && !EndInDoubt(judged, header)) {
        ReportSound(run, table, verdict);
        return;
    }
    // The length agrees, and what the end shows is refused: the report
    // shows the mismatch's lines all the same, and the refusal says why.
    verdict.Consistent = false;
    NoteVerdict(run.Result, verdict);
    // The findings stand in the question too: the user answers knowing them.
    run.Result.Report = BuildReport(table.Shown, header, table.Size, verdict) + ScanLines(run.Result.Scan);
    Out(BuildReport(table.ShownOut, header, table.Size, verdict) + ScanLines(run.Result.Scan) + LineEnd);
    TRepairPlan plan = PlanRepair(header, table.Size, table.Evidence, table.Access != taReadOnly,
                                  table.Access != taNoLock);
    if (plan.Refusal.Kind == rfNone)
        run.Result.Dropped = DroppedNote(table.Evidence.Records, header);
    RepairHeader(run, table, plan);
    EndWithFindings(run);
}
