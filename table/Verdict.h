// Does the header's record count agree with the file's length, and how many
// records does the length really hold? Pure arithmetic in 64 bits: no table
// length and no header can wrap it.
#pragma once

#include "DbfHeader.h"

#include <cstdint>

// Whole record slots after the header, every byte counted (an end-of-file byte
// too); 0 when there is no record size or the file is shorter than its header.
std::int64_t WholeSlots(const TDbfHeader& header, std::int64_t fileSize);

// Slots the header vouches for: max(RecordCount, 0), and none where records
// are one byte long. Only the slots beyond may turn out to hold no record, or
// an unfinished one (Judge.h).
std::int64_t VouchedSlots(const TDbfHeader& header);

struct TVerdict {
    std::int64_t Expected;    // header + records + one end-of-file byte
    bool Consistent;
    bool Countable;           // false when RecordSize is 0: nothing to divide by
    std::int64_t RealCount;   // the records a repair keeps: whole slots less the dropped ones at the end
    std::int64_t Remainder;   // bytes left over but one end-of-file byte, signed like the dividend
};

// dropped: whole slots at the end that hold no record or an unfinished one
// (Judge.h); they are not counted, and their bytes join the remainder.
// tornFlag: the byte after the last record is a flag, not the end mark.
// Either makes a table whose length agrees with its count inconsistent.
TVerdict JudgeTable(const TDbfHeader& header, std::int64_t fileSize, std::int64_t dropped = 0,
                    bool tornFlag = false);
