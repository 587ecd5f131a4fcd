// A sample of three slots at each end of the header's count is enough: sizes
// that are wrong put a byte of some record's fields at each sampled flag, and
// the chance that six such bytes are all blanks or asterisks is slight. The
// slots a repair would add are each looked at, holes aside: they are what it
// vouches for.
#include "Witness.h"
#include "Verdict.h"

#include <algorithm>
#include <vector>

namespace {

const std::int64_t Sample = 3, LargestRead = 1024 * 1024;

struct TLook {
    const TDbfHeader& Header;
    const TTableReader& Reader;
    bool ZerosAreValues;
    std::int64_t MarkSlot;       // the slot at the header's count
    TWitness Result;
    std::vector<unsigned char> Buffer;
};

void Judge(TLook& look, const unsigned char* slot, std::int64_t index)
{
    // The writer's own end mark where its count ends: rows behind it were
    // packed or zapped away, not forgotten.
    if (index == look.MarkSlot && slot[0] == 0x1A)
        look.Result.EndMarkAhead = true;
    if (SlotHoldsNoRecord(slot, look.Header.RecordSize, look.ZerosAreValues))
        return;
    if (slot[0] == ' ' || slot[0] == '*')
        look.Result.Confirmed++;
    else if (slot[0] == 0x00)
        look.Result.ZeroFlags++;
    else if (look.Result.Denied < 0)
        look.Result.Denied = index;
}

// Slots [from, to), in reads of at most 1 MiB.
bool LookAt(TLook& look, std::int64_t from, std::int64_t to)
{
    const std::int64_t size = look.Header.RecordSize;
    while (from < to) {
        std::int64_t count = std::min(to - from, std::max<std::int64_t>(1, LargestRead / size));
        look.Buffer.resize(static_cast<std::size_t>(count * size));
        long got = look.Reader.ReadAt(look.Header.HeaderSize + from * size, look.Buffer.data(), look.Buffer.size());
        if (got != static_cast<long>(look.Buffer.size()))
            return false;
        for (std::int64_t i = 0; i < count; i++)
            Judge(look, look.Buffer.data() + i * size, from + i);
        from += count;
    }
    return true;
}

// Slots [from, to) where they may hold data: a slot wholly in a hole holds
// no record and witnesses nothing.
bool LookAtData(TLook& look, std::int64_t from, std::int64_t to)
{
    if (from >= to)
        return true;
    const std::int64_t size = look.Header.RecordSize, start = look.Header.HeaderSize;
    std::vector<TByteRange> ranges;
    if (!look.Reader.DataRanges(start + from * size, start + to * size, ranges))
        return false;
    for (const TByteRange& range : ranges) {
        std::int64_t first = std::max(from, (range.From - start) / size);
        std::int64_t last = std::min(to, (range.To - 1 - start) / size + 1);
        if (!LookAt(look, first, last))
            return false;
        from = last;
    }
    return true;
}

} // namespace

TWitness WitnessFlags(const TDbfHeader& header, std::int64_t fileSize, std::int64_t newCount,
                      const TTableReader& reader, bool zerosAreValues, bool everySlot)
{
    TLook look = {header, reader, zerosAreValues, header.RecordCount, TWitness(), {}};
    if (header.RecordSize == 0)
        return look.Result;
    std::int64_t whole = WholeSlots(header, fileSize);
    std::int64_t vouched = std::max<std::int64_t>(header.RecordCount, 0);
    std::int64_t inside = std::min(vouched, whole);
    bool read;
    if (everySlot || inside <= 2 * Sample)
        read = LookAt(look, 0, inside);
    else
        read = LookAt(look, 0, Sample) && LookAt(look, inside - Sample, inside);
    read = read && LookAtData(look, inside, newCount);
    // An end mark with nothing after it is just where the table ends.
    look.Result.EndMarkAhead = look.Result.EndMarkAhead && newCount > vouched;
    look.Result.Read = read;
    return look.Result;
}
