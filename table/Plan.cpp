// Every byte after the header counts toward the slots, an old end-of-file byte
// too: a partial record keeps its slot only when it is whole, and the marker is
// written anew after the last record kept. Slots that hold no record (TailScan.h)
// go with the partial record.
#include "Plan.h"
#include "Verdict.h"

#include <limits>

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
                       TFieldsVerdict fields, bool writable)
{
    TRepairPlan plan = {RefusalBySize(header, fileSize), 0, 0};
    if (plan.Refusal == rfNone && fields == fvRecordSizeDenied)
        plan.Refusal = rfRecordSizeDenied;
    if (plan.Refusal == rfNone && fields == fvHeaderSizeDenied)
        plan.Refusal = rfHeaderSizeDenied;
    if (plan.Refusal == rfNone && !writable)
        plan.Refusal = rfNotWritable;
    if (plan.Refusal != rfNone)
        return plan;
    std::int64_t count = WholeSlots(header, fileSize) - emptySlots;
    if (count > std::numeric_limits<std::int32_t>::max()) {
        plan.Refusal = rfTooManyRecords;
        return plan;
    }
    plan.NewCount = static_cast<std::int32_t>(count);
    plan.MarkerOffset = header.HeaderSize + count * header.RecordSize;
    return plan;
}
