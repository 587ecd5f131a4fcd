// Every byte after the header counts toward the slots, an old end-of-file byte
// too: a partial record keeps its slot only when it is whole, and the marker is
// written anew after the last record kept. Slots that hold no record (TailScan.h)
// go with the partial record.
//
// Nothing is written that the table's own bytes do not confirm: a field list
// that puts both sizes where real writers put them, or, where no list can be
// read, at least three records whose flags stand where the sizes say. A flag
// of 0x00 confirms nothing by itself (two corpus tables write it for live
// records, and a lost write leaves it): it passes only beside a field list.
#include "Plan.h"
#include "Verdict.h"

#include <limits>

namespace {

// Records whose flags alone must show a table with no field list to say so.
const std::int64_t FlagsForATable = 3;

TRefusal RefusalByEvidence(const TDbfHeader& header, std::int64_t fileSize, std::int64_t newCount,
                           const TEvidence& evidence, TRepairPlan& plan)
{
    const TFieldList& fields = evidence.Fields;
    const TWitness& flags = evidence.Flags;
    if (!fields.Found) {
        if (flags.Denied >= 0 || flags.ZeroFlags > 0 || flags.Confirmed < FlagsForATable)
            return rfNotATable;
    } else if (!evidence.HeaderSizeFits) {
        plan.Detail = static_cast<std::int64_t>(fields.End);
        return rfHeaderSizeDenied;
    } else {
        TRecordSizeFit fit = RecordSizeFits(fields, header.RecordSize);
        // A size the fields do not settle: every flag in its place, and a
        // count lowered only where the length ends after a whole record and
        // its end-of-file byte. A wrong size leaves a partial record instead.
        bool strict = flags.ZeroFlags == 0 && flags.Denied < 0;
        std::int64_t left = fileSize - header.HeaderSize - WholeSlots(header, fileSize) * header.RecordSize;
        bool confirmed = fit == rsEqual ||
                         (fit == rsEitherReading && strict && (newCount >= header.RecordCount || left <= 1)) ||
                         (fit == rsLarger && strict && flags.Confirmed > 0 && newCount >= header.RecordCount);
        if (!confirmed) {
            plan.Detail = fields.Length;
            plan.Detail2 = fields.LongLength;
            return rfRecordSizeDenied;
        }
    }
    if (flags.EndMarkAhead) {
        plan.Detail = header.HeaderSize + std::int64_t(header.RecordCount) * header.RecordSize;
        return rfDataAfterEndMark;
    }
    if (flags.Denied >= 0) {
        plan.Detail = flags.Denied;
        return rfFlagDenied;
    }
    return rfNone;
}

} // namespace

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
    TRepairPlan plan = {RefusalBySize(header, fileSize), 0, 0, 0, 0};
    std::int64_t count = WholeSlots(header, fileSize) - emptySlots;
    if (plan.Refusal == rfNone && count > std::numeric_limits<std::int32_t>::max())
        plan.Refusal = rfTooManyRecords;
    if (plan.Refusal == rfNone)
        plan.Refusal = RefusalByEvidence(header, fileSize, count, evidence, plan);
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
