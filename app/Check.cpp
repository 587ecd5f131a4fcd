// On a mismatch the table, still open from the first read, is read further
// before the report is written: slots beyond the header's count may hold no
// record or an unfinished one (the report must not count them), and the
// field list and the records must confirm the sizes a repair would trust.
#include "Check.h"

#include "Banner.h"
#include "Console.h"
#include "JsonLines.h"
#include "Notices.h"
#include "Outcome.h"
#include "Repair.h"
#include "Report.h"
#include "ScanRun.h"
#include "TableFile.h"
#include "Tables.h"
#include "../platform/Platform.h"
#include "../table/Plan.h"
#include "../table/Verdict.h"

std::string FactsLines(const std::string& shownOut)
{
    TVerdict facts = JudgeTable(Header, FileSize);
    facts.Consistent = true;
    return BuildReport(shownOut, Header, FileSize, facts);
}

// Reads the header, the tail and the records. When it cannot, the report's
// facts go to the console, then the notice that says why no verdict was
// reached.
static bool Inspect(TTable& table, const std::string& shownOut, bool endOnly = false)
{
    TTableState result = LookAtTable(table, endOnly);
    if (result == tsSame)
        return true;
    std::string why = OsErrorText();
    CloseTable(table);
    Out(FactsLines(shownOut));
    TableOutcome = result == tsChanged ? ocNotCorrected : ocNotOpened;
    if (result == tsChanged)
        NoteNotCorrected(ncChanged);
    else
        TellWhy("read", table.Path, why);
    ReportMessage(result == tsChanged ? "File changed since the check, nothing corrected" : "File read error",
                  dkError);
    return false;
}

static void ReportSound(TTable& table, const std::string& shown, const std::string& shownOut,
                        const TVerdict& verdict)
{
    CloseTable(table);
    NoteVerdict(verdict);
    const char* success = "  Ok, no errors detected";
    TableOutcome = ocSound;
    // A folder run writes this for every sound table: one string, built once.
    std::string lines = BuildReport(shownOut, Header, FileSize, verdict);
    std::size_t reportEnd = lines.size();
    lines += success;
    lines += LineEnd;
    Out(lines);
    if (NoticeDialogShown(dkInformation)) {
        Report = shown == shownOut ? lines.substr(0, reportEnd) : BuildReport(shown, Header, FileSize, verdict);
        OutDialog(Report + success + LineEnd + LineEnd + "  " + WebMark, dkInformation, dbOk);
    }
}

// A length that agrees with the count is no proof: a writer that raised the
// count and lengthened the file before the data reached the disk leaves
// just that. Its last slot and the end byte are read; only where they do
// not show a whole end does the judge read the table.
void CheckTable(TTable& table)
{
    std::string shown = ShownFileName(table.Path, OsPathSeparators());
    std::string shownOut = ShownFileName(OsNameForOutput(table.Path), OsPathSeparators());
    TVerdict verdict = JudgeTable(Header, FileSize);
    if (verdict.Consistent) {
        TTableState end = LookAtEnd(table);
        if (end == tsFailed) {
            CloseTable(table);
            Out(FactsLines(shownOut));
            TableOutcome = ocNotOpened;
            ReportMessage("File read error", dkError);
            return;
        }
        // The end judged under the last records' model first: a sound table
        // stays a few reads, whatever its size.
        bool sound = end == tsSame;
        if (!sound) {
            if (!Inspect(table, shownOut, true))
                return;
            sound = !EndInDoubt(table.Evidence.Records, Header);
        }
        if (sound) {
            if (!ScanIfAsked(table, shownOut))
                return;
            if (!ScanFoundDamage()) {
                ReportSound(table, shown, shownOut, verdict);
                return;
            }
            CloseTable(table);
            NoteVerdict(verdict);
            Report = BuildReport(shown, Header, FileSize, verdict) + ScanLines(Facts.Scan);
            TableOutcome = ocSound;
            Out(BuildReport(shownOut, Header, FileSize, verdict) + ScanLines(Facts.Scan));
            EndWithFindings();
            return;
        }
    }
    if (!Inspect(table, shownOut) || !ScanIfAsked(table, shownOut))
        return;
    const TJudgement& judged = table.Evidence.Records;
    bool agreed = verdict.Consistent;
    verdict = JudgeTable(Header, FileSize, judged.Dropped, judged.TornFlag);
    if (agreed && !EndInDoubt(judged, Header)) {
        ReportSound(table, shown, shownOut, verdict);
        return;
    }
    // The length agrees, and what the end shows is refused: the report
    // shows the mismatch's lines all the same, and the refusal says why.
    verdict.Consistent = false;
    NoteVerdict(verdict);
    // The findings stand in the question too: the user answers knowing them.
    Report = BuildReport(shown, Header, FileSize, verdict) + ScanLines(Facts.Scan);
    Out(BuildReport(shownOut, Header, FileSize, verdict) + ScanLines(Facts.Scan) + LineEnd);
    TRepairPlan plan = PlanRepair(Header, FileSize, table.Evidence, table.Access != taReadOnly,
                                  table.Access != taNoLock);
    if (plan.Refusal.Kind == rfNone)
        Facts.Dropped = DroppedNote(table.Evidence.Records, Header);
    RepairHeader(table, plan);
    EndWithFindings();
}
