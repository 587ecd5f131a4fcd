// Order of the changes: the 12 header bytes, the end-of-file byte after the last
// record kept, the new length, then a flush to stable storage. Only after all of
// them does the user hear "Ok". Nothing is retried or rolled back: each failure
// is reported where it happens, and the next check shows what the file holds.
#include "Repair.h"

#include "Console.h"
#include "Notices.h"
#include "Outcome.h"
#include "Report.h"
#include "TableFile.h"
#include "Tables.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

// The words of each refusal, whole, as the man page lists them; %1, %2 and
// %3 stand for numbers.
static const char* RefusalWords(TRefusal refusal, bool longFields)
{
    switch (refusal) {
    case rfNoRecordSize: return "Cannot correct: the record size is 0";
    case rfSmallHeader: return "Cannot correct: the header size is below 12 bytes";
    case rfShortFile: return "Cannot correct: the file is shorter than its header";
    case rfTooManyRecords: return "Cannot correct: more records than the header can count";
    case rfRecordSizeDenied:
        return longFields ? "Cannot correct: the record size %1 disagrees with the table's fields, which add up to %2 "
                            "(%3 with long character fields)"
                          : "Cannot correct: the record size %1 disagrees with the table's fields, which add up to %2";
    case rfHeaderSizeDenied:
        return "Cannot correct: the header size %1 disagrees with the table's fields, which end at %2";
    case rfFlagDenied: return "Cannot correct: no deletion flag at offset %1, where the header's sizes put record %2";
    case rfNotATable: return "Cannot correct: the file does not look like a dBASE table";
    case rfDataAfterEndMark: return "Cannot correct: data follows the table's own end-of-file mark at offset %1";
    case rfNotWritable: return "Cannot correct: the file cannot be written";
    case rfNoLock: return "Cannot correct: the file cannot be locked here";
    case rfNone: break;
    }
    return "";
}

std::string RefusalText(const TRepairPlan& plan, const TDbfHeader& header)
{
    std::int64_t numbers[3] = {plan.Detail, plan.Detail2, 0};
    switch (plan.Refusal) {
    case rfRecordSizeDenied:
        numbers[0] = header.RecordSize;
        numbers[1] = plan.Detail;
        numbers[2] = plan.Detail2;
        break;
    case rfHeaderSizeDenied:
        numbers[0] = header.HeaderSize;
        numbers[1] = plan.Detail;
        break;
    case rfFlagDenied:
        numbers[0] = header.HeaderSize + plan.Detail * header.RecordSize;
        numbers[1] = plan.Detail + 1;
        break;
    default:
        break;
    }
    std::string text;
    for (const char* at = RefusalWords(plan.Refusal, plan.Detail2 != plan.Detail); *at; at++) {
        if (at[0] == '%' && at[1] >= '1' && at[1] <= '3')
            text += std::to_string(numbers[*++at - '1']);
        else
            text += *at;
    }
    return text;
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
        TableOutcome = ocNotOpened;
        FailOpen("File read error");
        return false;
    }
    if (look == lkChanged || now.HeaderBytes != checked.HeaderBytes ||
        now.Tail.EmptySlots != checked.Tail.EmptySlots) {
        TableOutcome = ocNotCorrected;
        FailOpen("File changed since the check, nothing corrected");
        return false;
    }
    return true;
}

void RepairHeader(const std::string& path, const TRepairPlan& plan, const TTableLook& checked)
{
    if (plan.Refusal != rfNone) {
        TableOutcome = ocRefused;
        ReportMessage(RefusalText(plan, Header), dkError, path);
        return;
    }
    if (!ForceFix) {
        // With a pager on the same terminal, Enter or Space meant for it must
        // not answer Yes.
        TDialogButtons buttons = OsKeysMayBeShared() ? dbYesNoNoFirst : dbYesNo;
        TDialogAnswer answer = OsShowDialog(Report + "  Correct this error?", dkWarning, buttons);
        if (answer != daYes) {
            NotCorrected(answer == daNone);
            return;
        }
    }
    TTableOpen opened = OsOpenTable(path, true);
    if (opened != toOpened) {
        // Locks gone since the check: nothing would keep others out now.
        if (opened == toUnlocked)
            OsCloseTable();
        TableOutcome = ocNotOpened;
        ReportMessage("Cannot open file", dkError);
        return;
    }
    if (!StillAsChecked(checked))
        return;
    TableChange = tcStarted;
    TableOutcome = ocWriteFailed;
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
    TableOutcome = ocCorrected;
    ReportMessage("Ok, error corrected", dkInformation);
    Out(LineEnd);
}
