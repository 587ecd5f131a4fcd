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
#include "Undo.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

// The words of each refusal, whole, as the man page lists them; %1 to %4
// stand for numbers.
static const char* RefusalWords(TRefusal refusal, bool longFields, TOtherReading other)
{
    // A size that is one of the fields' two readings: never "N disagrees
    // ... N"; say what the records' flags confirm instead.
    if (refusal == rfRecordSizeDenied && other == orConfirmed)
        return "Cannot correct: the record size %1 is one reading of the table's fields (%2, or %3 with long "
               "character fields), and the records stand where %4 puts them";
    if (refusal == rfRecordSizeDenied && other == orDenied)
        return "Cannot correct: the record size %1 is one reading of the table's fields (%2, or %3 with long "
               "character fields), and the records' flags confirm neither";
    switch (refusal) {
    case rfNoRecordSize: return "Cannot correct: the record size is 0";
    case rfSmallHeader: return "Cannot correct: the header size is below 12 bytes";
    case rfShortFile: return "Cannot correct: the file is shorter than its header";
    case rfTooManyRecords: return "Cannot correct: more records than the header can count";
    case rfRecordSizeDenied:
        return longFields ? "Cannot correct: the record size %1 disagrees with the table's fields, which add up to %2 "
                            "(%3 with long character fields)"
                          : "Cannot correct: the record size %1 disagrees with the table's fields, which add up to %2";
    case rfNoRecordThere:
        return "Cannot correct: the records are not where the header's sizes put them (no record starts at offset %1)";
    case rfZeroFlagsUnconfirmed:
        return "Cannot correct: every record's flag is 0x00, and nothing else in the records confirms where they "
               "start";
    case rfFieldsOutOfForm:
        return "Cannot correct: the fields of record %2, at offset %1, do not hold what their types allow; the "
               "records may not be where the header's sizes put them";
    case rfEndMarkInsideRecord:
        return "Cannot correct: the table's own end-of-file mark at offset %1 stands inside a record, not where "
               "one ends";
    case rfPartialIsRecordEnd:
        return "Cannot correct: the bytes after the last whole record, at offset %1, hold a record's last fields, "
               "not its first: a cut would take the end of a record";
    case rfEmptyBeforeRecords:
        return "Cannot correct: past the header's count, record %2 at offset %1 holds nothing but zeros, and "
               "records follow it";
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
    std::int64_t numbers[4] = {plan.Detail, plan.Detail2, 0, 0};
    switch (plan.Refusal) {
    case rfRecordSizeDenied:
        numbers[0] = header.RecordSize;
        numbers[1] = plan.Detail;
        numbers[2] = plan.Detail2;
        numbers[3] = header.RecordSize == plan.Detail ? plan.Detail2 : plan.Detail;
        break;
    case rfHeaderSizeDenied:
        numbers[0] = header.HeaderSize;
        numbers[1] = plan.Detail;
        break;
    case rfFlagDenied:
    case rfNoRecordThere:
    case rfFieldsOutOfForm:
    case rfEmptyBeforeRecords:
        numbers[0] = header.HeaderSize + plan.Detail * header.RecordSize;
        numbers[1] = plan.Detail + 1;
        break;
    default:
        break;
    }
    std::string text;
    for (const char* at = RefusalWords(plan.Refusal, plan.Detail2 != plan.Detail, plan.Other); *at; at++) {
        if (at[0] == '%' && at[1] >= '1' && at[1] <= '4')
            text += std::to_string(numbers[*++at - '1']);
        else
            text += *at;
    }
    return text;
}

// The notice comes while the table is still open and locked, so that nothing
// else writes to it before the user has read what state it was left in.
static void FailOpen(TTable& table, const char* message)
{
    ReportMessage(message, dkError);
    CloseTable(table);
}

static bool SamePlan(const TRepairPlan& a, const TRepairPlan& b)
{
    return a.Refusal == b.Refusal && a.NewCount == b.NewCount && a.MarkerOffset == b.MarkerOffset;
}

// After a question the file under the table's name must be the one checked,
// and its bytes must confirm the same plan again: a record appended while
// the question waited would otherwise be cut off with the old length. Then,
// and without a question too, every byte about to be cut is read, holes too.
static bool StillAsChecked(TTable& table, const TRepairPlan& plan, bool reopened)
{
    const TTable checked = table;
    TLook look = lkSame;
    if (reopened) {
        look = LookAtTable(table, lmCheck);
        TRepairPlan again = PlanRepair(Header, FileSize, table.Tail.EmptySlots, table.Evidence, true, true);
        if (look == lkSame && (table.HeaderBytes != checked.HeaderBytes ||
                               table.Tail.EmptySlots != checked.Tail.EmptySlots || !SamePlan(again, plan)))
            look = lkChanged;
    }
    if (look == lkSame) {
        look = LookAtTable(table, lmBeforeCut);
        if (look == lkSame && (table.HeaderBytes != checked.HeaderBytes ||
                               table.Tail.EmptySlots != checked.Tail.EmptySlots))
            look = lkChanged;
    }
    if (look == lkFailed) {
        TableOutcome = ocNotOpened;
        FailOpen(table, "File read error");
    } else if (look == lkChanged) {
        TableOutcome = ocNotCorrected;
        FailOpen(table, "File changed since the check, nothing corrected");
    }
    return look == lkSame;
}

// False when the run goes no further: the answer was not Yes, or the table
// could not be opened again as the same file.
static bool AskAndReopen(TTable& table)
{
    CloseTable(table);
    // With a pager on the same terminal, Enter or Space meant for it must
    // not answer Yes.
    TDialogButtons buttons = OsKeysMayBeShared() ? dbYesNoNoFirst : dbYesNo;
    TDialogAnswer answer = OsShowDialog(Report + "  Correct this error?", dkWarning, buttons);
    if (answer != daYes) {
        NotCorrected(answer == daNone);
        return false;
    }
    TLook reopened = ReopenTable(table);
    if (reopened == lkSame)
        return true;
    if (reopened == lkFailed) {
        CloseTable(table);
        TableOutcome = ocNotOpened;
        ReportMessage("Cannot open file", dkError);
    } else {
        TableOutcome = ocNotCorrected;
        FailOpen(table, "File changed since the check, nothing corrected");
    }
    return false;
}

void RepairHeader(TTable& table, const TRepairPlan& plan)
{
    if (plan.Refusal != rfNone) {
        CloseTable(table);
        TableOutcome = ocRefused;
        ReportMessage(RefusalText(plan, Header), dkError, table.Path);
        return;
    }
    if (!ForceFix && !AskAndReopen(table))
        return;
    if (!StillAsChecked(table, plan, !ForceFix))
        return;
    if (!KeepUndo(table, plan))
        return;
    TableChange = tcStarted;
    TableOutcome = ocWriteFailed;
    Header.RecordCount = plan.NewCount;
    unsigned char bytes[DbfHeaderBytes];
    EncodeHeader(Header, bytes);
    const unsigned char Marker = 0x1A;
    if (!OsWriteTable(0, bytes, sizeof bytes) || !OsWriteTable(plan.MarkerOffset, &Marker, 1)) {
        FailOpen(table, "File write error");
        return;
    }
    if (!OsSetTableLength(plan.MarkerOffset + 1)) {
        FailOpen(table, "Truncate error");
        return;
    }
    if (!OsSyncTable()) {
        FailOpen(table, "File write error");
        return;
    }
    // A close that fails after a good flush may still have lost data on some
    // file systems (NFS reports write-back errors here): no "Ok" then either.
    if (!CloseTable(table)) {
        ReportMessage("File write error", dkError);
        return;
    }
    TableChange = tcCorrected;
    TableOutcome = ocCorrected;
    ReportMessage("Ok, error corrected", dkInformation);
    Out(LineEnd);
}
