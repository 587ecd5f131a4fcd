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

// Reads the header, the tail and the records. When it cannot, the report's
// facts go to the console, then the notice that says why no verdict was
// reached.
static bool Inspect(TTable& table, const std::string& facts)
{
    TTableState result = LookAtTable(table);
    if (result == tsSame)
        return true;
    CloseTable(table);
    Out(facts);
    TableOutcome = result == tsChanged ? ocNotCorrected : ocNotOpened;
    ReportMessage(result == tsChanged ? "File changed since the check, nothing corrected" : "File read error",
                  dkError);
    return false;
}

void CheckTable(TTable& table)
{
    std::string shown = ShownFileName(table.Path, OsPathSeparators());
    TVerdict verdict = JudgeTable(Header, FileSize);
    if (verdict.Consistent) {
        if (!ScanIfAsked(table, BuildReport(OsNameForOutput(shown), Header, FileSize, verdict)))
            return;
        CloseTable(table);
        NoteVerdict(verdict);
        Report = BuildReport(shown, Header, FileSize, verdict);
        if (ScanFoundDamage()) {
            TableOutcome = ocSound;
            Report += ScanLines(Facts.Scan);
            Out(BuildReport(OsNameForOutput(shown), Header, FileSize, verdict) + ScanLines(Facts.Scan));
            EndWithFindings();
            return;
        }
        std::string success = "  Ok, no errors detected";
        TableOutcome = ocSound;
        Out(BuildReport(OsNameForOutput(shown), Header, FileSize, verdict) + success + LineEnd);
        if (NoticeDialogShown(dkInformation))
            OsShowDialog(Report + success + LineEnd + LineEnd + "  " + WebMark, dkInformation, dbOk);
        return;
    }
    TVerdict facts = verdict;
    facts.Consistent = true;   // lines 1 to 8 only
    if (!Inspect(table, BuildReport(OsNameForOutput(shown), Header, FileSize, facts)) ||
        !ScanIfAsked(table, BuildReport(OsNameForOutput(shown), Header, FileSize, facts)))
        return;
    verdict = JudgeTable(Header, FileSize, table.Evidence.Records.Dropped);
    NoteVerdict(verdict);
    // The findings stand in the question too: the user answers knowing them.
    Report = BuildReport(shown, Header, FileSize, verdict) + ScanLines(Facts.Scan);
    Out(BuildReport(OsNameForOutput(shown), Header, FileSize, verdict) + ScanLines(Facts.Scan) + LineEnd);
    TRepairPlan plan = PlanRepair(Header, FileSize, table.Evidence, table.Access != taReadOnly,
                                  table.Access != taNoLock);
    RepairHeader(table, plan);
    EndWithFindings();
}
