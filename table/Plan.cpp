// Every byte after the header counts toward the slots, an old end-of-file byte
// too: the bytes after the last whole slot are always cut, and the marker is
// written anew after the last record kept. The judge (Judge.h) decides which
// whole slots at the end go with them.
//
// Nothing is written that the table's own bytes do not confirm: a field list
// that puts both sizes where real writers put them, and every record kept
// where those sizes put it; or, where no list can be read, at least
// RecordsToBelieve records whose flags stand where the sizes say and nowhere
// else. Records out of place would be cut, or counted at the wrong offsets:
// refused.
#include "Plan.h"
#include "Verdict.h"

#include <algorithm>
#include <limits>

namespace {

// In the sound tables of the corpus two values in a million lack their form,
// and no table has more than one such: a table may keep a little junk (one
// value where three or more were looked at, and one in 1024), but never a
// slot most of whose values fail.
bool FormsConfirm(const TFormEvidence& forms)
{
    std::int64_t junk = (forms.Values >= 3 ? 1 : 0) + forms.Values / 1024;
    return forms.Failures <= junk && forms.FirstDenied < 0;
}

// The plan's rule of the flag convention (the others: Model.h): one kind
// of flag in every slot that holds data, whichever it is.
bool OneFlagConvention(const TFlagEvidence& flags)
{
    return flags.Denied < 0 && (flags.Confirmed == 0 || flags.ZeroFlags == 0) && flags.FirstOtherFlag < 0;
}

// A refusal about a slot: where it begins and its number.
TRefusalReason AtSlot(TRefusal kind, const TDbfHeader& header, std::int64_t slot)
{
    TRefusalReason reason;
    reason.Kind = kind;
    reason.Offset = SlotOffset(header, slot);
    reason.Record = slot + 1;
    return reason;
}

TRefusalReason RefusalBySizeFit(const TDbfHeader& header, std::int64_t newCount, const TEvidence& evidence)
{
    const TFieldList& fields = evidence.Fields;
    TRefusalReason reason;
    if (evidence.HeaderFit == hfDenied) {
        reason.Kind = rfHeaderSizeDenied;
        reason.FieldsEnd = fields.End;
        return reason;
    }
    TRecordSizeFit fit = RecordSizeFits(fields, header.RecordSize);
    // A size the fields do not settle: every flag in its place, in
    // RecordsToBelieve slots at least. A larger size never lowers the count: a
    // partial record is what a size too large leaves of whole records.
    bool flags = FlagsConfirmSize(evidence.Records);
    bool confirmed = fit == rsEqual || (fit == rsEitherReading && flags) ||
                     (fit == rsLarger && flags && newCount >= header.RecordCount);
    if (!confirmed) {
        reason.Kind = rfRecordSizeDenied;
        reason.FieldsLength = fields.Length;
        reason.LongFieldsLength = fields.LongLength;
        reason.OtherSize = OtherReading(fields, header.RecordSize);
        reason.Other = evidence.Other;
    }
    return reason;
}

TRefusalReason RefusalByRecords(const TDbfHeader& header, std::int64_t newCount, const TEvidence& evidence)
{
    const TJudgement& records = evidence.Records;
    const TFlagEvidence& flags = records.Flags;
    if (!evidence.Fields.Found) {
        if (flags.Denied >= 0 || flags.ZeroFlags > 0 || flags.Confirmed < RecordsToBelieve) {
            TRefusalReason reason;
            reason.Kind = rfNotATable;
            return reason;
        }
        // Flags that would stand as well one byte away confirm no size.
        if (flags.FlagLikeColumn >= 0) {
            TRefusalReason reason = AtSlot(rfFlagsEitherWay, header, 0);
            reason.Offset += flags.FlagLikeColumn;
            return reason;
        }
    } else {
        TRefusalReason reason = RefusalBySizeFit(header, newCount, evidence);
        if (reason.Kind != rfNone)
            return reason;
    }
    if (records.EndMarkAhead)
        return AtSlot(rfDataAfterEndMark, header, VouchedSlots(header));
    if (flags.Denied >= 0)
        return AtSlot(rfFlagDenied, header, flags.Denied);
    // One convention for the whole table. A header one byte short of its
    // padding byte reads as a first record flagged 0x00: the records after it
    // then show blanks.
    bool zerosOnly = evidence.HeaderFit != hfIfZeroFlags || flags.Confirmed == 0;
    if (!OneFlagConvention(flags) || !zerosOnly)
        return AtSlot(rfNoRecordThere, header, flags.FirstOtherFlag >= 0 ? flags.FirstOtherFlag : flags.FirstConfirmed);
    // Flags of 0x00 throughout: a writer's convention (octave-io), or a table
    // shifted onto bytes that are zero in every record, its real flags in
    // another column. Only octave-io's layout, the header ending at the
    // terminator, may have a column of blanks (right-aligned text).
    bool octaveLayout = evidence.HeaderFit == hfIfZeroFlags;
    if (flags.ZeroFlags > 0 && (flags.ZeroColumn >= 0 || (flags.BlankColumn >= 0 && !octaveLayout))) {
        TRefusalReason reason;
        reason.Kind = rfZeroFlagsUnconfirmed;
        return reason;
    }
    if (records.Records.Kind != rfNone)
        return records.Records;
    if (!FormsConfirm(records.Forms)) {
        const TFormEvidence& forms = records.Forms;
        return AtSlot(rfFieldsOutOfForm, header, forms.FirstDenied >= 0 ? forms.FirstDenied : forms.FirstFailure);
    }
    return TRefusalReason();
}

} // namespace

unsigned OtherReading(const TFieldList& fields, unsigned recordSize)
{
    if (!fields.Found || fields.Length == fields.LongLength)
        return 0;
    if (recordSize == fields.Length)
        return fields.LongLength;
    return recordSize == fields.LongLength ? fields.Length : 0;
}

bool FlagsConfirmSize(const TJudgement& records)
{
    const TFlagEvidence& flags = records.Flags;
    return OneFlagConvention(flags) && flags.Confirmed + flags.ZeroFlags >= RecordsToBelieve &&
           FormsConfirm(records.Forms);
}

TRefusal RefusalBySize(const TDbfHeader& header, std::int64_t fileSize)
{
    if (header.RecordSize == 0)
        return rfNoRecordSize;
    // The 12 bytes we rewrite must lie inside the header, never over a record.
    if (header.HeaderSize < DbfHeaderBytes)
        return rfSmallHeader;
    if (fileSize < header.HeaderSize)
        return rfShortFile;
    return rfNone;
}

TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize, const TEvidence& evidence, bool writable,
                       bool lockable)
{
    TRepairPlan plan;
    EncodeHeader(header, plan.HeaderBefore);
    plan.Refusal.Kind = RefusalBySize(header, fileSize);
    // A file that shows no field list is first of all no table: that is what
    // its bytes say, whatever sizes its first 12 bytes happen to give.
    if (plan.Refusal.Kind != rfNone && !evidence.Fields.Found)
        plan.Refusal.Kind = rfNotATable;
    std::int64_t count = evidence.Records.Kept;
    if (plan.Refusal.Kind == rfNone && count > std::numeric_limits<std::int32_t>::max())
        plan.Refusal.Kind = rfTooManyRecords;
    if (plan.Refusal.Kind == rfNone)
        plan.Refusal = RefusalByRecords(header, count, evidence);
    if (plan.Refusal.Kind == rfNone && !writable)
        plan.Refusal.Kind = rfNotWritable;
    if (plan.Refusal.Kind == rfNone && !lockable)
        plan.Refusal.Kind = rfNoLock;
    if (plan.Refusal.Kind != rfNone)
        return plan;
    plan.NewCount = static_cast<std::int32_t>(count);
    plan.MarkerOffset = SlotOffset(header, count);
    plan.CutFrom = plan.MarkerOffset + 1;
    plan.CutTo = fileSize;
    TDbfHeader after = header;
    after.RecordCount = plan.NewCount;
    EncodeHeader(after, plan.HeaderAfter);
    const TJudgement& records = evidence.Records;
    if (records.Unfinished >= 0)
        plan.DroppedAt = SlotOffset(header, records.Unfinished);
    else if (records.TornFlag)
        plan.DroppedAt = SlotOffset(header, records.Kept);
    return plan;
}
