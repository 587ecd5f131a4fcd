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
    rfNoLock,
};

// What the table's own bytes say beyond its first 12.
struct TEvidence {
    TFieldList Fields;
    bool HeaderSizeFits = false; // HeaderSizeFits() of Fields
    TWitness Flags;
};

struct TRepairPlan {
    TRefusal Refusal;
    std::int32_t NewCount;       // whole slots after the header, less the empty ones at the end
    std::int64_t MarkerOffset;   // where the end-of-file byte goes; the file ends after it
    // For the refusal's notice: where the fields end, or what they add up to
    // (Detail2: read with long character fields), the slot without a flag,
    // the end mark's offset.
    std::int64_t Detail, Detail2;
};

// The refusals that the header and the length decide before anything is read.
TRefusal RefusalBySize(const TDbfHeader& header, std::int64_t fileSize);

// lockable: false where the system has no lock to give; a repair then could
// not keep other writers out.
TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize, std::int64_t emptySlots,
                       const TEvidence& evidence, bool writable, bool lockable);
