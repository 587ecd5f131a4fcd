// Every byte after the header counts toward the slots, an old end-of-file byte
// too: a partial record keeps its slot only when it is whole, and the marker is
// written anew after the last record kept. Slots that hold no record (TailScan.h)
// go with the partial record.
//
// Nothing is written that the table's own bytes do not confirm: a field list
// that puts both sizes where real writers put them, and every record kept
// where those sizes put it (Witness.h); or, where no list can be read, at
// least three records whose flags stand where the sizes say. Records out of
// place would be cut, or counted at the wrong offsets: refused.
#include "Plan.h"
#include "Verdict.h"

#include <algorithm>
#include <limits>

namespace {

// Records whose flags alone must show a table with no field list to say so.
const std::int64_t FlagsForATable = 3;

// In the sound tables of the corpus two values in a million lack their form,
// and no table has more than one such: a table may keep a little junk (one
// value where three or more were looked at, and one in 1024), but never a
// slot most of whose values fail.
bool FormsConfirm(const TWitness& flags)
{
    std::int64_t junk = (flags.FormValues >= 3 ? 1 : 0) + flags.FormValues / 1024;
    return flags.FormFailures <= junk && flags.FirstFormDenied < 0;
}

bool OneFlagConvention(const TWitness& flags)
{
    return flags.Denied < 0 && (flags.Confirmed == 0 || flags.ZeroFlags == 0);
}

TRefusal RefusalBySizeFit(const TDbfHeader& header, std::int64_t newCount, const TEvidence& evidence,
                          TRepairPlan& plan)
{
    const TFieldList& fields = evidence.Fields;
    const TWitness& flags = evidence.Flags;
    if (evidence.HeaderFit == hfDenied) {
        plan.Detail = static_cast<std::int64_t>(fields.End);
        return rfHeaderSizeDenied;
    }
    TRecordSizeFit fit = RecordSizeFits(fields, header.RecordSize);
    // A size the fields do not settle: every flag in its place, in two slots
    // at least (the first slot's flag stands wherever the size puts the
    // second). A larger size never lowers the count: a partial record is what
    // a size too large leaves of whole records.
    bool confirmed = fit == rsEqual || (fit == rsEitherReading && FlagsConfirmSize(flags)) ||
                     (fit == rsLarger && FlagsConfirmSize(flags) && newCount >= header.RecordCount);
    if (!confirmed) {
        plan.Detail = fields.Length;
        plan.Detail2 = fields.LongLength;
        plan.Other = evidence.Other;
        return rfRecordSizeDenied;
    }
    return rfNone;
}

TRefusal RefusalByEvidence(const TDbfHeader& header, std::int64_t newCount, const TEvidence& evidence,
                           TRepairPlan& plan)
{
    const TWitness& flags = evidence.Flags;
    if (!evidence.Fields.Found) {
        if (flags.Denied >= 0 || flags.ZeroFlags > 0 || flags.Confirmed < FlagsForATable)
            return rfNotATable;
    } else {
        TRefusal refusal = RefusalBySizeFit(header, newCount, evidence, plan);
        if (refusal != rfNone)
            return refusal;
    }
    if (flags.EndMarkAhead) {
        plan.Detail = header.HeaderSize + std::int64_t(header.RecordCount) * header.RecordSize;
        return rfDataAfterEndMark;
    }
    if (flags.Denied >= 0) {
        plan.Detail = flags.Denied;
        return rfFlagDenied;
    }
    // One convention for the whole table. A header one byte short of its
    // padding byte reads as a first record flagged 0x00: the records after it
    // then show blanks.
    bool zerosOnly = evidence.HeaderFit != hfIfZeroFlags || flags.Confirmed == 0;
    if (!OneFlagConvention(flags) || !zerosOnly) {
        // The first record flagged unlike the first one; with a header one
        // short, the first record flagged with a blank.
        plan.Detail = flags.FirstOtherFlag >= 0 ? flags.FirstOtherFlag : flags.FirstConfirmed;
        return rfNoRecordThere;
    }
    // Flags of 0x00 throughout: a writer's convention (octave-io), or a table
    // shifted onto bytes that are zero in every record, its real flags in
    // another column. Only octave-io's layout, the header ending at the
    // terminator, may have a column of blanks (right-aligned text).
    bool octaveLayout = evidence.HeaderFit == hfIfZeroFlags;
    if (flags.ZeroFlags > 0 && (flags.ZeroColumn >= 0 || (flags.BlankColumn >= 0 && !octaveLayout)))
        return rfZeroFlagsUnconfirmed;
    if (flags.EndMarkInsideRecord >= 0) {
        plan.Detail = flags.EndMarkInsideRecord;
        return rfEndMarkInsideRecord;
    }
    if (flags.PartialIsRecordEnd >= 0) {
        plan.Detail = flags.PartialIsRecordEnd;
        return rfPartialIsRecordEnd;
    }
    // Counted, such a slot would be a record of zeros; dropped, the records
    // after it would move.
    if (flags.EmptyBeforeData >= 0) {
        plan.Detail = flags.EmptyBeforeData;
        return rfEmptyBeforeRecords;
    }
    if (!FormsConfirm(flags)) {
        plan.Detail = flags.FirstFormDenied >= 0 ? flags.FirstFormDenied : flags.FirstFormFailure;
        return rfFieldsOutOfForm;
    }
    return rfNone;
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

bool FlagsConfirmSize(const TWitness& flags)
{
    return OneFlagConvention(flags) && flags.Confirmed + flags.ZeroFlags >= 2 && FormsConfirm(flags);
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

TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize, std::int64_t emptySlots,
                       const TEvidence& evidence, bool writable, bool lockable)
{
    TRepairPlan plan = {RefusalBySize(header, fileSize), 0, 0, 0, 0, orNone};
    // A file that shows no field list is first of all no table: that is what
    // its bytes say, whatever sizes its first 12 bytes happen to give.
    if (plan.Refusal != rfNone && !evidence.Fields.Found)
        plan.Refusal = rfNotATable;
    std::int64_t count = WholeSlots(header, fileSize) - emptySlots;
    if (plan.Refusal == rfNone && count > std::numeric_limits<std::int32_t>::max())
        plan.Refusal = rfTooManyRecords;
    if (plan.Refusal == rfNone)
        plan.Refusal = RefusalByEvidence(header, count, evidence, plan);
    if (plan.Refusal == rfNone && !writable)
        plan.Refusal = rfNotWritable;
    if (plan.Refusal == rfNone && !lockable)
        plan.Refusal = rfNoLock;
    if (plan.Refusal != rfNone)
        return plan;
    plan.NewCount = static_cast<std::int32_t>(count);
    plan.MarkerOffset = header.HeaderSize + count * header.RecordSize;
    return plan;
}
