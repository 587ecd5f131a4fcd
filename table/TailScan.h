// Slots that hold no record. A crash or a power cut leaves a file's new length
// with its newest bytes never written (they read back as zeros); copy tools pad
// a file with 0x1A or zeros to a block. A whole slot beyond the header's count
// whose bytes after the deletion flag are all 0x00 or 0x1A has every field
// empty: counting it as a record would invent a record, dropping it loses no
// value. Such slots are dropped from the end only, never below the header's
// count, and never one that stands before a slot holding data.
#pragma once

#include "DbfHeader.h"

#include "../platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// How the scan reaches the table: the platform's reads, or a test's bytes.
struct TTableReader {
    // Bytes read at offset (fewer at the end of the file), -1 on failure.
    long (*ReadAt)(std::int64_t offset, void* buffer, std::size_t count);
    // The parts of [from, to) that may hold data, in order; the rest read as zeros.
    bool (*DataRanges)(std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges);
};

struct TTailScan {
    bool Read = true;              // false: a read failed, nothing is known
    std::int64_t EmptySlots = 0;   // trailing slots beyond the header's count that hold no record
};

// True when the slot's bytes after its first one are all 0x00 or 0x1A; a slot
// of one byte, when that byte is 0x00 or 0x1A. Where
// zeros are values (Fields.h: binary number fields), a slot whose first byte is
// a real deletion flag (a blank or '*') is a record whatever follows it.
bool SlotHoldsNoRecord(const unsigned char* slot, std::size_t recordSize, bool zerosAreValues = false);

// Reads backward from the last whole slot and stops at the first that holds
// data; reads nothing unless the length holds slots beyond the header's count.
TTailScan ScanTail(const TDbfHeader& header, std::int64_t fileSize, const TTableReader& reader,
                   bool zerosAreValues = false);
