// The header repair: the record count that the file's length holds goes into
// the header, and the table ends in one end-of-file byte after its last whole
// record. The only code that ever writes to the table.
#pragma once

#include "DbfHeader.h"

#include <cstdint>

enum TRefusal { rfNone, rfNoRecordSize, rfSmallHeader, rfShortFile, rfTooManyRecords };

struct TRepairPlan {
    TRefusal Refusal;
    std::int32_t NewCount;       // whole records after the header
    std::int64_t MarkerOffset;   // where the end-of-file byte goes; the file ends after it
};

TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize);

const char* RefusalText(TRefusal refusal);

void RepairHeader();
