// Order of the changes: the 12 header bytes, the end-of-file byte after the last
// record kept, the new length, then a flush to stable storage. Only after all of
// them does the user hear "Ok". Nothing is retried or rolled back: each failure
// is reported where it happens, and the next check shows what the file holds.
#include "Repair.h"

#include "Console.h"
#include "Notices.h"
#include "Report.h"
#include "TableFile.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

std::string RefusalText(const TRepairPlan& plan, const TDbfHeader& header)
{
    using std::to_string;
    std::string text = "Cannot correct: ";
    switch (plan.Refusal) {
    case rfNoRecordSize: return text + "the record size is 0";
    case rfSmallHeader: return text + "the header size is below 12 bytes";
    case rfShortFile: return text + "the file is shorter than its header";
    case rfTooManyRecords: return text + "more records than the header can count";
    case rfRecordSizeDenied:
        text += "the record size " + to_string(header.RecordSize) + " disagrees with the table's fields, which add up to " +
                to_string(plan.Detail);
        return plan.Detail2 == plan.Detail ? text : text + " (" + to_string(plan.Detail2) + " with long character fields)";
    case rfHeaderSizeDenied:
        return text + "the header size " + to_string(header.HeaderSize) +
               " disagrees with the table's fields, which end at " + to_string(plan.Detail);
    case rfFlagDenied:
        return text + "no deletion flag at offset " +
               to_string(header.HeaderSize + plan.Detail * header.RecordSize) +
               ", where the header's sizes put record " + to_string(plan.Detail + 1);
    case rfNotATable: return text + "the file does not look like a dBASE table";
    case rfDataAfterEndMark:
        return text + "data follows the table's own end-of-file mark at offset " + to_string(plan.Detail);
    case rfNotWritable: return text + "the file cannot be written";
    case rfNoLock: return text + "the file cannot be locked here";
    case rfNone: break;
    }
    return "";
}

// The notice comes while the table is still open and locked, so that nothing
// else writes to it before the user has read what state it was left in.
static void FailOpen(const char* message)
{
    ReportMessage(message, dkError);
    OsCloseTable();
}

// The table must still be what the check saw: a record appended while the
// question waited would otherwise be cut off with the old length. Every byte
// about to be cut is read now, holes too.
static bool StillAsChecked(const TTableLook& checked)
{
    TTableLook now = {};
    TLook look = LookAtTable(now, lmBeforeCut);
    if (look == lkFailed) {
        FailOpen("File read error");
        return false;
    }
    if (look == lkChanged || now.HeaderBytes != checked.HeaderBytes ||
        now.Tail.EmptySlots != checked.Tail.EmptySlots) {
        FailOpen("File changed since the check, nothing corrected");
        return false;
    }
    return true;
}

void RepairHeader(const std::string& path, const TRepairPlan& plan, const TTableLook& checked)
{
    if (plan.Refusal != rfNone) {
        ReportMessage(RefusalText(plan, Header), dkError);
        return;
    }
    if (!ForceFix) {
        // With a pager on the same terminal, Enter or Space meant for it must
        // not answer Yes.
        TDialogButtons buttons = OsKeysMayBeShared() ? dbYesNoNoFirst : dbYesNo;
        if (OsShowDialog(Report + "  Correct this error?", dkWarning, buttons) != daYes) {
            Out(LineEnd);
            return;
        }
    }
    TTableOpen opened = OsOpenTable(path, true);
    if (opened != toOpened) {
        // Locks gone since the check: nothing would keep others out now.
        if (opened == toUnlocked)
            OsCloseTable();
        ReportMessage("Cannot open file", dkError);
        return;
    }
    if (!StillAsChecked(checked))
        return;
    TableChange = tcStarted;
    Header.RecordCount = plan.NewCount;
    unsigned char bytes[DbfHeaderBytes];
    EncodeHeader(Header, bytes);
    const unsigned char Marker = 0x1A;
    if (!OsWriteTable(0, bytes, sizeof bytes) || !OsWriteTable(plan.MarkerOffset, &Marker, 1)) {
        FailOpen("File write error");
        return;
    }
    if (!OsSetTableLength(plan.MarkerOffset + 1)) {
        FailOpen("Truncate error");
        return;
    }
    if (!OsSyncTable()) {
        FailOpen("File write error");
        return;
    }
    // A close that fails after a good flush may still have lost data on some
    // file systems (NFS reports write-back errors here): no "Ok" then either.
    if (!OsCloseTable()) {
        ReportMessage("File write error", dkError);
        return;
    }
    TableChange = tcCorrected;
    ReportMessage("Ok, error corrected", dkInformation);
    Out(LineEnd);
}
