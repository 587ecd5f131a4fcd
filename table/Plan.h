// What a repair will write: the record count that the file's length holds, and
// one end-of-file byte after the last record kept, where the file then ends.
// Or why no repair can be made at all.
#pragma once

#include "DbfHeader.h"
#include "Fields.h"
#include "Witness.h"

#include <cstdint>

enum TRefusal {
    rfNone, rfNoRecordSize, rfSmallHeader, rfShortFile, rfTooManyRecords,
    rfRecordSizeDenied, rfHeaderSizeDenied, rfFlagDenied, rfNotATable, rfDataAfterEndMark, rfNotWritable,
    rfNoLock, rfNoRecordThere, rfFieldsOutOfForm, rfZeroFlagsUnconfirmed, rfEndMarkInsideRecord,
    rfEmptyBeforeRecords, rfPartialIsRecordEnd,
};

// Where the record size is one of the fields' two readings and the flags do
// not confirm it: what the flags say of the other reading.
enum TOtherReading { orNone, orConfirmed, orDenied };

// What the table's own bytes say beyond its first 12.
struct TEvidence {
    TFieldList Fields;
    THeaderFit HeaderFit = hfDenied;
    TWitness Flags;
    TOtherReading Other = orNone;
};

struct TRepairPlan {
    TRefusal Refusal;
    std::int32_t NewCount;       // whole slots after the header, less the empty ones at the end
    std::int64_t MarkerOffset;   // where the end-of-file byte goes; the file ends after it
    // For the refusal's notice: where the fields end, or what they add up to
    // (Detail2: read with long character fields), the slot without a flag or
    // whose fields lack their forms, the end mark's offset.
    std::int64_t Detail, Detail2;
    TOtherReading Other;
};

// The refusals that the header and the length decide before anything is read.
TRefusal RefusalBySize(const TDbfHeader& header, std::int64_t fileSize);

// The record size that the flags must confirm for a repair to trust it: the
// other reading of long character fields, or 0 where there is none.
unsigned OtherReading(const TFieldList& fields, unsigned recordSize);
// Do the flags in `flags` confirm a record size on their own, whatever the
// fields say? At least two slots that hold data, every flag in its place.
bool FlagsConfirmSize(const TWitness& flags);

// lockable: false where the system has no lock to give; a repair then could
// not keep other writers out.
TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize, std::int64_t emptySlots,
                       const TEvidence& evidence, bool writable, bool lockable);
