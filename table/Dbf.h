// A DBF table, byte by byte: its first 12 bytes, the marks in its records and
// the bytes that are no data, where each record slot lies, and the numbers
// every look at those bytes shares. The byte order of the 12 bytes is
// DbfHeader.h's.
#pragma once

#include <cstdint>
#include <cstring>

struct TDbfHeader {
    std::uint8_t Version;
    std::uint8_t Year;
    std::uint8_t Month;
    std::uint8_t Day;
    std::int32_t RecordCount;
    std::uint16_t HeaderSize;
    std::uint16_t RecordSize;
};
// The fields fall on their natural alignment, so the record is as packed as it
// lies in the file; the bytes themselves always go through Decode/Encode.
static_assert(sizeof(TDbfHeader) == 12, "TDbfHeader must be the 12 bytes of the file");

const int DbfHeaderBytes = 12;

// What the writer puts after its last record (copy tools may pad with more).
const unsigned char EndMark = 0x1A;
// A record's first byte: in use, or deleted. octave-io flags every record
// 0x00: a convention the judge learns from the table, never a flag here.
const unsigned char LiveFlag = ' ', DeletedFlag = '*';

// The flag of every record where a writer flags them so (octave-io): what
// the judge learns from the table, never a flag by itself.
const unsigned char ZeroFlag = 0x00;

inline bool RealFlag(unsigned char flag)
{
    return flag == LiveFlag || flag == DeletedFlag;
}

// Field lengths the format fixes: a date is YYYYMMDD, a logical value one
// byte, a memo's block number ten digits (dBASE III to V; B and G fields of
// that length are memo pointers too).
const unsigned DateLength = 8, LogicalLength = 1, MemoPointerLength = 10;

// What stands where data never came: zeros, or end marks a copy tool padded.
inline bool Filler(unsigned char byte)
{
    return byte == 0x00 || byte == EndMark;
}

// Runs of zeros, the common case of a table's end and of a lost sector, go
// by ZeroStep bytes at a time.
const std::int64_t ZeroStep = 64;
inline bool AllZero(const unsigned char* bytes, std::int64_t length)
{
    std::int64_t at = 0;
    std::uint64_t any = 0;
    for (; at + ZeroStep <= length && any == 0; at += ZeroStep) {
        std::uint64_t words[ZeroStep / 8];
        std::memcpy(words, bytes + at, sizeof words);
        for (std::uint64_t word : words)
            any |= word;
    }
    for (; at < length && any == 0; at++)
        any |= bytes[at];
    return any == 0;
}

// Where record slot `slot` (from 0) begins: the records follow the header
// back to back. In 64 bits, so that no count or size can wrap it.
inline std::int64_t SlotOffset(const TDbfHeader& header, std::int64_t slot)
{
    return std::int64_t(header.HeaderSize) + slot * header.RecordSize;
}

// The boundary a lost sector begins at: disks write 512 bytes at the least.
const std::int64_t SectorBytes = 512;

// The first sector boundary at or after offset (not negative).
inline std::int64_t SectorBoundaryFrom(std::int64_t offset)
{
    return (offset + SectorBytes - 1) / SectorBytes * SectorBytes;
}

// Records it takes to believe what the flags alone say where a repair acts
// on it: a table with no field list, a record size its fields do not settle,
// a column that holds flags as well as the flag's own. The first slot's flag
// stands where the header ends whatever the record size, so only the slots
// after it test the size: two of them, as for any habit. Only records a
// repair keeps confirm: the bytes it would cut may deny, never confirm.
const std::int64_t RecordsToBelieve = 3;
// Records it takes to show a habit of the table's records that only holds a
// repair back or names damage: a column of zeros behind flags of 0x00, a
// part of a record that never holds zeros where a block of them is taken for
// lost data. One record is an accident, two are a habit; a doubt asks less
// than a write.
const std::int64_t RecordsForAHabit = 2;

// The largest read: 1 MiB is judged while it is still in the processor's cache,
// and a long run of zeros is read at the disk's speed.
const std::int64_t LargestRead = 1024 * 1024;
// The first read back from a table's end, each later one twice as long up to
// LargestRead: most tables hold data in their last few slots.
const std::int64_t FirstRead = 64 * 1024;
// The scan's reads: it looks at each twice (its blocks, its flags) while it
// is still in the processor's cache, which LargestRead outgrows.
const std::int64_t ScanRead = 256 * 1024;
// The look at a table's end mark: its last two records, and a few sectors of
// the end marks a copy tool padded after them.
inline std::int64_t EndMarkRead(std::int64_t recordSize)
{
    return 2 * recordSize + 4096;
}
