// What the records' own deletion flags say about the sizes. Every record
// begins with its flag, ' ' or '*', at HeaderSize + k x RecordSize; a wrong
// header size or record size puts other bytes there. A slot that holds no
// record (TailScan.h) witnesses nothing either way.
#pragma once

#include "DbfHeader.h"
#include "TailScan.h"

#include <cstdint>

// As it stands before anything is looked at: nothing witnessed either way.
struct TWitness {
    bool Read = true;              // false: a read failed, nothing is known
    std::int64_t Confirmed = 0;    // slots holding data whose flag is ' ' or '*'
    std::int64_t ZeroFlags = 0;    // slots holding data whose flag is 0x00
    std::int64_t Denied = -1;      // the first slot holding data under any other flag; -1 when none
    bool EndMarkAhead = false;     // the slot at the header's count begins with 0x1A, and data follows it
};

// Looks at the first and last few slots inside the header's count (or every
// one of them, when everySlot), and at every slot the repair would add, up to
// newCount, but those in holes.
TWitness WitnessFlags(const TDbfHeader& header, std::int64_t fileSize, std::int64_t newCount,
                      const TTableReader& reader, bool zerosAreValues, bool everySlot);
