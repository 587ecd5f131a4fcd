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

const char* RefusalText(TRefusal refusal)
{
    switch (refusal) {
    case rfNoRecordSize: return "Cannot correct: the record size is 0";
    case rfSmallHeader: return "Cannot correct: the header size is below 12 bytes";
    case rfShortFile: return "Cannot correct: the file is shorter than its header";
    case rfTooManyRecords: return "Cannot correct: more records than the header can count";
    case rfRecordSizeDenied: return "Cannot correct: the record size disagrees with the table's fields";
    case rfHeaderSizeDenied: return "Cannot correct: the header size disagrees with the table's fields";
    case rfNotWritable: return "Cannot correct: the file cannot be written";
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
// question waited would otherwise be cut off with the old length.
static bool StillAsChecked(std::int64_t emptySlots, const std::vector<unsigned char>& headerBytes)
{
    std::vector<unsigned char> now;
    TTailScan tail = {true, 0};
    TLook look = LookAtTable(now, tail);
    if (look == lkFailed) {
        FailOpen("File read error");
        return false;
    }
    if (look == lkChanged || now != headerBytes || tail.EmptySlots != emptySlots) {
        FailOpen("File changed since the check, nothing corrected");
        return false;
    }
    return true;
}

void RepairHeader(const std::string& path, const TRepairPlan& plan, std::int64_t emptySlots,
                  const std::vector<unsigned char>& headerBytes)
{
    if (plan.Refusal != rfNone) {
        ReportMessage(RefusalText(plan.Refusal), dkError);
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
    if (OsOpenTable(path, true) != toOpened) {
        ReportMessage("Cannot open file", dkError);
        return;
    }
    if (!StillAsChecked(emptySlots, headerBytes))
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
