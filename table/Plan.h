// What a repair will write: the record count that the file's length holds, and
// one end-of-file byte after the last record kept, where the file then ends.
// Or why no repair can be made at all.
#pragma once

#include "DbfHeader.h"
#include "Fields.h"

#include <cstdint>

enum TRefusal {
    rfNone, rfNoRecordSize, rfSmallHeader, rfShortFile, rfTooManyRecords,
    rfRecordSizeDenied, rfHeaderSizeDenied, rfNotWritable,
};

struct TRepairPlan {
    TRefusal Refusal;
    std::int32_t NewCount;       // whole slots after the header, less the empty ones at the end
    std::int64_t MarkerOffset;   // where the end-of-file byte goes; the file ends after it
};

// The refusals that the header and the length decide before anything is read.
TRefusal RefusalBySize(const TDbfHeader& header, std::int64_t fileSize);

TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize, std::int64_t emptySlots,
                       TFieldsVerdict fields, bool writable);
