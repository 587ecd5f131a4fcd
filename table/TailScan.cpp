// The scan goes backward in large reads that grow from 64 KiB to 1 MiB, so the
// usual damage (records appended, header not updated) costs one small read and
// a long run of zeros is read at the disk's speed. Holes of a sparse file are
// never read: they are zeros, and every slot inside one holds no record.
#include "TailScan.h"
#include "Verdict.h"

#include <algorithm>
#include <cstring>

static bool RealFlag(unsigned char flag)
{
    return flag == ' ' || flag == '*';
}

bool SlotHoldsNoRecord(const unsigned char* slot, std::size_t recordSize, bool zerosAreValues)
{
    // A record without fields is its flag alone: 0x00 or 0x1A there is no flag.
    if (recordSize == 1)
        return slot[0] == 0x00 || slot[0] == 0x1A;
    if (zerosAreValues && RealFlag(slot[0]))
        return false;
    for (std::size_t i = 1; i < recordSize; i++)
        if (slot[i] != 0x00 && slot[i] != 0x1A)
            return false;
    return recordSize > 1;
}

namespace {

// 1 MiB at most: the block is scanned while it is still in the processor's cache.
const std::int64_t FirstRead = 64 * 1024, LargestRead = 1024 * 1024;

struct TScan {
    const TDbfHeader& Header;
    const TTableReader& Reader;
    std::int64_t Slots;        // slots below this one are still to look at
    std::int64_t Empty;
    std::int64_t ReadBytes;    // size of the next read
    bool ZerosAreValues;
    std::vector<unsigned char> Buffer;
};

std::int64_t SlotOffset(const TScan& scan, std::int64_t slot)
{
    return scan.Header.HeaderSize + slot * std::int64_t(scan.Header.RecordSize);
}

// The offset in the buffer of the last byte that makes its slot hold data: not
// a flag byte (unless the flag is the whole record), neither 0x00 nor 0x1A.
// -1 when every slot in it is empty. Runs
// of zeros, the common case, go by 64 bytes at a time.
bool AllZero(const unsigned char* bytes)
{
    std::uint64_t words[8], any = 0;
    std::memcpy(words, bytes, sizeof words);
    for (std::uint64_t word : words)
        any |= word;
    return any == 0;
}

std::int64_t LastDataByte(const unsigned char* bytes, std::int64_t length, std::int64_t recordSize,
                          bool zerosAreValues)
{
    std::int64_t at = length;
    while (at > 0) {
        if (at >= 64 && AllZero(bytes + at - 64)) {
            at -= 64;
            continue;
        }
        at--;
        bool flag = at % recordSize == 0 && recordSize > 1;
        if (flag ? zerosAreValues && RealFlag(bytes[at]) : bytes[at] != 0x00 && bytes[at] != 0x1A)
            return at;
    }
    return -1;
}

// Looks at slots [low, Slots) from the top down. False when a read failed;
// done is set at the first slot that holds data.
bool ScanSlots(TScan& scan, std::int64_t low, bool& done)
{
    const std::int64_t size = scan.Header.RecordSize;
    while (scan.Slots > low) {
        std::int64_t count = std::min(scan.Slots - low, std::max<std::int64_t>(1, scan.ReadBytes / size));
        std::int64_t first = scan.Slots - count;
        scan.Buffer.resize(static_cast<std::size_t>(count * size));
        long got = scan.Reader.ReadAt(SlotOffset(scan, first), scan.Buffer.data(), scan.Buffer.size());
        if (got != static_cast<long>(scan.Buffer.size()))
            return false;
        std::int64_t last = LastDataByte(scan.Buffer.data(), count * size, size, scan.ZerosAreValues);
        std::int64_t empty = last < 0 ? count : count - 1 - last / size;
        scan.Empty += empty;
        scan.Slots -= empty;
        if (last >= 0) {
            done = true;
            return true;
        }
        scan.ReadBytes = std::min(LargestRead, scan.ReadBytes * 2);
    }
    return true;
}

} // namespace

TTailScan ScanTail(const TDbfHeader& header, std::int64_t fileSize, const TTableReader& reader,
                   bool zerosAreValues)
{
    TTailScan result;
    if (!HasUnvouchedSlots(header, fileSize))
        return result;
    std::int64_t vouched = VouchedSlots(header);
    TScan scan = {header, reader, WholeSlots(header, fileSize), 0, FirstRead, zerosAreValues, {}};
    std::vector<TByteRange> ranges;
    if (!reader.DataRanges(SlotOffset(scan, vouched), SlotOffset(scan, scan.Slots), ranges))
        return {false, 0};
    bool done = false;
    for (auto range = ranges.rbegin(); range != ranges.rend() && !done; ++range) {
        // Slots wholly above this range lie in a hole: zeros, no record.
        std::int64_t top = (range->To - 1 - header.HeaderSize) / header.RecordSize + 1;
        std::int64_t bottom = std::max(vouched, (range->From - header.HeaderSize) / header.RecordSize);
        if (top < scan.Slots) {
            scan.Empty += scan.Slots - top;
            scan.Slots = top;
        }
        if (!ScanSlots(scan, std::max(bottom, vouched), done))
            return {false, 0};
    }
    if (!done)
        scan.Empty += scan.Slots - vouched;
    result.EmptySlots = scan.Empty;
    return result;
}
