// Order of the changes: the 12 header bytes, the end-of-file byte after the last
// record kept, the new length, then a flush to stable storage. Only after all of
// them does the user hear "Ok". Nothing is retried or rolled back: each failure
// is reported where it happens, and the next check shows what the file holds.
#include "Repair.h"

#include "Console.h"
#include "Notices.h"
#include "Report.h"
#include "Say.h"
#include "TableFile.h"
#include "Tables.h"
#include "Undo.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/Verdict.h"

// The words of each refusal, whole, as the man page lists them; %1 to %4
// stand for numbers, %0 for a field's name.
static const char* RefusalWords(const TRefusalReason& reason)
{
    // A size that is one of the fields' two readings: never "N disagrees
    // ... N"; say what the records' flags confirm instead.
    if (reason.Kind == rfRecordSizeDenied && reason.Other == orConfirmed)
        return "Cannot correct: the record size %1 is one reading of the table's fields (%2, or %3 with long "
               "character fields), and the records stand where %4 puts them";
    if (reason.Kind == rfRecordSizeDenied && reason.Other == orDenied)
        return "Cannot correct: the record size %1 is one reading of the table's fields (%2, or %3 with long "
               "character fields), and the records' flags confirm neither";
    bool longFields = reason.FieldsLength != reason.LongFieldsLength;
    switch (reason.Kind) {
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
    case rfTailNotABeginning:
        return reason.Field.empty()
                   ? "Cannot correct: the %3 bytes at offset %1, after the last record kept, do not begin as the "
                     "table's records do (their first byte is not the records' flag): a cut could take the end of a "
                     "record"
                   : "Cannot correct: the %3 bytes at offset %1, after the last record kept, do not begin as the "
                     "table's records do (field %0 holds what it never holds in them): a cut could take the end of "
                     "a record";
    case rfEmptyBeforeRecords:
        return "Cannot correct: past the header's count, record %2 at offset %1 holds nothing but zeros, and "
               "records follow it";
    case rfUnfinishedBeforeRecords:
        return "Cannot correct: past the header's count, record %2 at offset %1 was never finished (only zeros from "
               "offset %3, where the table's records hold data), and records follow it";
    case rfRecordOrUnfinished:
        return "Cannot correct: record %2 at offset %1, at the table's end, reads two ways: a complete record "
               "whose zeros from offset %3 are values, or one never finished whose bytes from there never reached "
               "the disk";
    case rfMarkOrUnfinished:
        return "Cannot correct: past the header's count, record %2 at offset %1 reads two ways: a complete record "
               "whose last byte is 0x1A, with no end-of-file byte after it, or one never finished, the end mark "
               "over its last byte";
    case rfEndMarkEitherWay:
        return "Cannot correct: the last record, at offset %2, reads two ways: a record whose last byte is 0x1A, "
               "with the table's end-of-file byte missing, or a record that bytes lost in it or before it moved, "
               "with the end mark at offset %1 after it";
    case rfTailEitherWay:
        return "Cannot correct: the %3 bytes at offset %1, after the last whole record, read two ways: a record's "
               "beginning cut short, or the end of the last record, moved by bytes lost before it (a record then "
               "starts at offset %4): a cut could take a record";
    case rfRepeatedRows:
        return "Cannot correct: past the header's count, the records from offset %1 repeat the last records it "
               "counts: rows a PACK left behind, or records appended twice";
    case rfRecordsMoved:
        return "Cannot correct: from record %2 on (offset %1), field %0 begins with a blank, which it never does in "
               "the records before: the records may have moved";
    case rfFlagsEitherWay:
        return "Cannot correct: the table's field list cannot be read, and its records' flags would stand as well "
               "one byte away (at offset %1): nothing confirms where the records start";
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

std::string RefusalText(const TRefusalReason& reason, const TDbfHeader& header)
{
    TSaid said{reason.Field, {reason.Offset, reason.Record, reason.From, 0}, ""};
    std::int64_t* numbers = said.Numbers;
    switch (reason.Kind) {
    case rfRecordSizeDenied:
        numbers[0] = header.RecordSize;
        numbers[1] = reason.FieldsLength;
        numbers[2] = reason.LongFieldsLength;
        numbers[3] = reason.OtherSize;
        break;
    case rfHeaderSizeDenied:
        numbers[0] = header.HeaderSize;
        numbers[1] = static_cast<std::int64_t>(reason.FieldsEnd);
        break;
    case rfTailNotABeginning:
        numbers[2] = reason.Length;
        break;
    case rfEndMarkEitherWay:
        numbers[1] = reason.From;
        break;
    case rfTailEitherWay:
        numbers[2] = reason.Length;
        numbers[3] = reason.From;
        break;
    default:
        break;
    }
    return Say(RefusalWords(reason), said);
}

std::string DroppedNote(const TJudgement& judgement, const TDbfHeader& header)
{
    if (judgement.Unfinished >= 0) {
        TSaid said;
        said.Numbers[0] = SlotOffset(header, judgement.Unfinished);
        said.Numbers[1] = judgement.Unfinished + 1;
        said.Numbers[2] = judgement.UnfinishedFrom;
        return Say("Note: record %2, at offset %1, was never finished: its bytes from offset %3 never reached "
                   "the disk; the correction drops it", said);
    }
    if (judgement.TornFlag) {
        TSaid said;
        said.Numbers[0] = SlotOffset(header, judgement.Kept);
        return Say("Note: the byte at offset %1, after the last record, is a record's flag where the end mark "
                   "belongs, an append torn after its first byte; the correction writes the end mark back",
                   said);
    }
    return "";
}

// The notice comes while the table is still open and locked: it is closed
// only when its scope ends, after the notice, so that nothing else writes
// to it before the user has read what state it was left in.
static void FailOpen(TTableRun& run, const char* message)
{
    ReportMessage(run, message, dkError);
}

static void Changed(TTableRun& run)
{
    run.Result.Outcome = ocNotCorrected;
    run.Result.NotCorrected = ncChanged;
    FailOpen(run, "File changed since the check, nothing corrected");
}

// After a question the file under the table's name must be the one checked,
// and its bytes must confirm the same plan again: a record appended while
// the question waited would otherwise be cut off with the old length. Then,
// and without a question too, every byte about to be cut is read, holes too.
static bool StillAsChecked(TTableRun& run, TTable& table, bool reopened)
{
    TTableState state = reopened ? AssessAgain(table) : tsSame;
    if (state == tsSame)
        state = LookBeforeCut(table);
    if (state == tsFailed) {
        run.Result.Outcome = ocNotOpened;
        TellWhy(run, "read", table.Path, TableErrorText(table));
        FailOpen(run, "File read error");
    } else if (state == tsChanged) {
        Changed(run);
    }
    return state == tsSame;
}

// False when the run goes no further: the answer was not Yes, or the table
// could not be opened again as the same file.
static bool AskAndReopen(TTableRun& run, TTable& table)
{
    // Nobody else may have to wait for the user's answer.
    GiveBack(table);
    // With a pager on the same terminal, Enter or Space meant for it must
    // not answer Yes.
    TDialogButtons buttons = OsKeysMayBeShared() ? dbYesNoNoFirst : dbYesNo;
    // "All" answers Yes here and for every table after it, as /F would.
    if (run.Run.TablesLeft > 0)
        buttons = buttons == dbYesNo ? dbYesNoAll : dbYesNoAllNoFirst;
    TDialogAnswer answer = OutDialog(run.Result.Report + "  Correct this error?", dkWarning, buttons);
    if (answer == daAll) {
        run.Run.All = true;
        answer = daYes;
    }
    if (answer != daYes) {
        NotCorrected(run, answer == daNone);
        return false;
    }
    TTableState reopened = ReopenTable(table);
    if (reopened == tsSame)
        return true;
    if (reopened == tsFailed) {
        // An open that succeeded without its lock has no system error to tell.
        const std::string& why = table.OpenFailure;
        GiveBack(table);
        run.Result.Outcome = ocNotOpened;
        TellWhy(run, "open", table.Path, why.empty() ? "it cannot be locked any more" : why);
        ReportMessage(run, "Cannot open file", dkError);
    } else {
        Changed(run);
    }
    return false;
}

void RepairHeader(TTableRun& run, TTable& table)
{
    TTableResult& result = run.Result;
    const TRepairPlan& plan = table.Assessment.Plan;
    if (plan.Refusal.Kind != rfNone) {
        GiveBack(table);
        result.Outcome = ocRefused;
        result.Refusal = RefusalText(plan.Refusal, table.Header);
        ReportMessage(run, result.Refusal, dkError, table.Path);
        return;
    }
    if (run.Options.CheckOnly) {
        GiveBack(table);
        OnlyChecked(run);
        return;
    }
    bool asked = !run.Forced();
    if (asked && !AskAndReopen(run, table))
        return;
    // A look after a question holds the table to the plan the user answered.
    if (!StillAsChecked(run, table, asked))
        return;
    // The report stands where the user reads it before the first byte is
    // written: should it fail to, the table stays as it was.
    OutFlush();
    if (!KeepUndo(run, table, plan))
        return;
    result.Change = tcStarted;
    result.Outcome = ocWriteFailed;
    TDbfHeader header = table.Header;
    header.RecordCount = plan.NewCount;
    unsigned char bytes[DbfHeaderBytes];
    EncodeHeader(header, bytes);
    TOsFile* file = table.File.Get();
    if (!OsWriteTable(file, 0, bytes, sizeof bytes) || !OsWriteTable(file, plan.MarkerOffset, &EndMark, 1)) {
        FailOpen(run, "File write error");
        return;
    }
    if (!OsSetTableLength(file, plan.MarkerOffset + 1)) {
        FailOpen(run, "Truncate error");
        return;
    }
    if (!OsSyncTable(file)) {
        FailOpen(run, "File write error");
        return;
    }
    // No "Ok" where the close failed either.
    if (!CloseWritten(table)) {
        ReportMessage(run, "File write error", dkError);
        return;
    }
    result.Change = tcCorrected;
    result.Outcome = ocCorrected;
    ReportMessage(run, "Ok, error corrected", dkInformation);
    Out(LineEnd);
}
