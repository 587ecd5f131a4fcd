// A correction is told, asked about, confirmed on the table as it stands
// then, kept in an undo file and written; only after all of them does the
// user hear "Ok". Each failure is reported where it happens.
#include "Repair.h"

#include "Console.h"
#include "Notices.h"
#include "Report.h"
#include "Say.h"
#include "TableFile.h"
#include "Tables.h"
#include "Undo.h"
#include "../platform/Platform.h"

// Which refusal this is, of the problems' words: some reasons have two forms.
static TProblem RefusalProblem(const TRefusalReason& reason)
{
    if (reason.Kind == rfRecordSizeDenied && reason.Other == orConfirmed)
        return pbRecordSizeReadingConfirmed;
    if (reason.Kind == rfRecordSizeDenied && reason.Other == orDenied)
        return pbRecordSizeReadingDenied;
    bool longFields = reason.FieldsLength != reason.LongFieldsLength;
    switch (reason.Kind) {
    case rfNoRecordSize: return pbNoRecordSize;
    case rfSmallHeader: return pbSmallHeader;
    case rfShortFile: return pbShortFile;
    case rfTooManyRecords: return pbTooManyRecords;
    case rfRecordSizeDenied: return longFields ? pbRecordSizeDeniedLong : pbRecordSizeDenied;
    case rfNoRecordThere: return pbNoRecordThere;
    case rfZeroFlagsUnconfirmed: return pbZeroFlagsUnconfirmed;
    case rfFieldsOutOfForm: return pbFieldsOutOfForm;
    case rfEndMarkInsideRecord: return pbEndMarkInsideRecord;
    case rfTailNotABeginning: return reason.Field.empty() ? pbTailNotABeginning : pbTailFieldNotABeginning;
    case rfEmptyBeforeRecords: return pbEmptyBeforeRecords;
    case rfUnfinishedBeforeRecords: return pbUnfinishedBeforeRecords;
    case rfRecordOrUnfinished: return pbRecordOrUnfinished;
    case rfMarkOrUnfinished: return pbMarkOrUnfinished;
    case rfEndMarkEitherWay: return pbEndMarkEitherWay;
    case rfTailEitherWay: return pbTailEitherWay;
    case rfRepeatedRows: return pbRepeatedRows;
    case rfRecordsMoved: return pbRecordsMoved;
    case rfFlagsEitherWay: return pbFlagsEitherWay;
    case rfHeaderSizeDenied: return pbHeaderSizeDenied;
    case rfFlagDenied: return pbFlagDenied;
    case rfNotATable: return pbNotATable;
    case rfDataAfterEndMark: return pbDataAfterEndMark;
    case rfNotWritable: return pbNotWritable;
    case rfNoLock: return pbNoLock;
    case rfNone: break;
    }
    return pbNotATable;
}

// The facts a refusal's words name.
static TSaid RefusalFacts(const TRefusalReason& reason, const TDbfHeader& header)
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
    return said;
}

std::string RefusalText(const TRefusalReason& reason, const TDbfHeader& header)
{
    if (reason.Kind == rfNone)
        return std::string();
    return SayProblem(RefusalProblem(reason), RefusalFacts(reason, header));
}

// The note for whole slots holding data that the plan drops: a record never
// finished, rows a PACK left behind; empty where there are none.
static std::string DroppedNote(const TJudgement& judgement, const TRepairPlan& plan)
{
    if (judgement.Unfinished >= 0) {
        TSaid said;
        said.Numbers[0] = plan.DroppedAt;
        said.Numbers[1] = judgement.Unfinished + 1;
        said.Numbers[2] = judgement.UnfinishedFrom;
        return SayProblem(pbNeverFinished, said);
    }
    if (judgement.TornFlag) {
        TSaid said;
        said.Numbers[0] = plan.DroppedAt;
        return SayProblem(pbTornFlag, said);
    }
    return "";
}

// Where a look or a write failed, or the table changed, the notice comes while
// the table is still open and locked: it is closed only when its scope ends,
// after the notice, so that nothing else writes to it before the user has
// read what state it was left in. Where a line on standard error comes first,
// the outcome is set before it: that line flushes the held report, and a
// failed console write ends the run with the outcome the table has then.
static void Changed(TTableRun& run)
{
    run.Result.NotCorrected = ncChanged;
    ReportMessage(run, pbChanged);
}

// After a question the file under the table's name must be the one checked,
// with the same plan; then, and without a question too, every byte about to
// be cut is read, holes too.
static bool StillAsChecked(TTableRun& run, TTable& table, bool asked)
{
    std::string why;
    switch (ConfirmBeforeCut(table, asked, why)) {
    case cfSame:
        return true;
    case cfChanged:
        Changed(run);
        break;
    case cfNotOpened:
        // An open that succeeded without its lock has no system error to tell.
        run.Result.Outcome = Problem(pbCannotOpen).Outcome;
        TellWhy(run, "open", why.empty() ? "it cannot be locked any more" : why);
        ReportMessage(run, pbCannotOpen);
        break;
    case cfNotRead:
        run.Result.Outcome = Problem(pbReadError).Outcome;
        TellWhy(run, "read", why);
        ReportMessage(run, pbReadError);
        break;
    }
    return false;
}

// The question. False when the answer was not Yes.
static bool Asked(TTableRun& run)
{
    // With a pager on the same terminal, Enter or Space meant for it must
    // not answer Yes.
    TDialogButtons buttons = OsKeysMayBeShared() ? dbYesNoNoFirst : dbYesNo;
    // "All" answers Yes here and for every table after it, as /F would.
    if (run.Run.TablesLeft > 0)
        buttons = buttons == dbYesNo ? dbYesNoAll : dbYesNoAllNoFirst;
    TDialogAnswer answer = OutDialog(run.Result.Report + "  " + Problem(pbMismatch).Words, Problem(pbMismatch).Kind,
                                     buttons);
    if (answer == daAll) {
        run.Run.All = true;
        answer = daYes;
    }
    if (answer != daYes)
        NotCorrected(run, answer == daNone);
    return answer == daYes;
}

void RepairHeader(TTableRun& run, TTable& table)
{
    TTableResult& result = run.Result;
    const TRepairPlan& plan = table.Assessment.Plan;
    if (plan.Refusal.Kind != rfNone) {
        TProblem refusal = RefusalProblem(plan.Refusal);
        TSaid facts = RefusalFacts(plan.Refusal, table.Header);
        // Kept before the notice: a console write that fails still leaves
        // the JSON and the run's end knowing why.
        result.Refusal = SayProblem(refusal, facts);
        ReportMessage(run, refusal, facts);
        return;
    }
    result.Dropped = DroppedNote(table.Assessment.Evidence.Records, plan);
    if (run.Options.CheckOnly) {
        OnlyChecked(run);
        return;
    }
    bool asked = HowShown(run, pbMismatch) == shQuestion;
    if (asked && !Asked(run))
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
    result.Outcome = Problem(pbWriteError).Outcome;
    TWriteFailure failure = WriteCorrection(table, plan);
    if (failure != wfNone) {
        ReportMessage(run, failure == wfLength ? pbTruncateError : pbWriteError);
        return;
    }
    result.Change = tcCorrected;
    ReportMessage(run, pbCorrected);
    Out(LineEnd);
}
