// On a mismatch the table is opened once more, before the report is written:
// slots beyond the header's count may hold no record (the report must not count
// them), and the field list and the records' flags must confirm the sizes a
// repair would trust.
#include "Check.h"

#include "Banner.h"
#include "Console.h"
#include "Notices.h"
#include "Outcome.h"
#include "Repair.h"
#include "Report.h"
#include "TableFile.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/Plan.h"
#include "../table/Verdict.h"

// Reads the header, the tail and the flags. When it cannot, the report's facts
// go to the console, then the notice that says why no verdict was reached.
static bool Inspect(const std::string& path, const std::string& facts, TTableLook& look)
{
    TTableAccess access = taWrite;
    TLook result = lkFailed;
    if (OpenTable(path, access)) {
        result = LookAtTable(look, lmCheck);
        OsCloseTable();
    }
    if (result == lkSame)
        return true;
    Out(facts);
    TableOutcome = result == lkChanged ? ocNotCorrected : ocNotOpened;
    ReportMessage(result == lkChanged ? "File changed since the check, nothing corrected" : "File read error",
                  dkError);
    return false;
}

void CheckTable(const std::string& path, TTableAccess access)
{
    std::string shown = ShownFileName(path, OsPathSeparators());
    TVerdict verdict = JudgeTable(Header, FileSize);
    if (verdict.Consistent) {
        Report = BuildReport(shown, Header, FileSize, verdict);
        std::string success = "  Ok, no errors detected";
        TableOutcome = ocSound;
        Out(BuildReport(OsNameForOutput(shown), Header, FileSize, verdict) + success + LineEnd);
        if (!ForceFix)
            OsShowDialog(Report + success + LineEnd + LineEnd + "  " + WebMark, dkInformation, dbOk);
        return;
    }
    TTableLook look = {};
    if (HasUnvouchedSlots(Header, FileSize) || RefusalBySize(Header, FileSize) == rfNone) {
        TVerdict facts = verdict;
        facts.Consistent = true;   // lines 1 to 8 only
        if (!Inspect(path, BuildReport(OsNameForOutput(shown), Header, FileSize, facts), look))
            return;
    }
    verdict = JudgeTable(Header, FileSize, look.Tail.EmptySlots);
    Report = BuildReport(shown, Header, FileSize, verdict);
    Out(BuildReport(OsNameForOutput(shown), Header, FileSize, verdict) + LineEnd);
    TRepairPlan plan = PlanRepair(Header, FileSize, look.Tail.EmptySlots, look.Evidence, access != taReadOnly,
                                  access != taNoLock);
    RepairHeader(path, plan, look);
}
