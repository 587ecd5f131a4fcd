// One pass from the first slot to the last that a repair keeps: a flag that
// is right at six sampled slots proved little, since a record out of place
// often puts the blanks that pad a character field where a flag should be.
// The fields' forms are looked at in a sample only: a record out of place
// fails them in most slots, and junk in a sound table is rare (Fields.cpp).
#include "Witness.h"
#include "Verdict.h"

#include <algorithm>
#include <vector>

namespace {

const std::int64_t LargestRead = 1024 * 1024;
// Slots held to their forms at each end of the count, and spread between.
const std::int64_t EndSample = 3, SpreadSample = 16;

struct TLook {
    const TDbfHeader& Header;
    const TTableReader& Reader;
    const TFieldList& Fields;
    bool LongOffsets;            // the record size is the fields' long reading
    std::int64_t MarkSlot;       // the slot at the header's count
    std::int64_t Kept;           // slots the repair keeps
    std::int64_t Stride;         // between the slots sampled in the middle
    TWitness Result;
    std::vector<unsigned char> Buffer;
    // For the sampled slots flagged 0x00: per column, all zeros so far, all
    // blanks or '*' so far.
    std::int64_t ZeroFlagSamples = 0;
    std::vector<bool> AllZero, AllBlank;
    int FirstKind = 0;           // of the first slot holding data: 1 blank or '*', 2 0x00, 3 other
};

void JudgeColumns(TLook& look, const unsigned char* slot, std::int64_t length)
{
    if (look.ZeroFlagSamples++ == 0) {
        look.AllZero.assign(static_cast<std::size_t>(look.Header.RecordSize), true);
        look.AllBlank.assign(static_cast<std::size_t>(look.Header.RecordSize), true);
    }
    for (std::int64_t c = 1; c < look.Header.RecordSize; c++) {
        bool in = c < length;
        look.AllZero[c] = look.AllZero[c] && in && slot[c] == 0x00;
        look.AllBlank[c] = look.AllBlank[c] && in && (slot[c] == ' ' || slot[c] == '*');
    }
}

bool Sampled(const TLook& look, std::int64_t index)
{
    return index < EndSample || index >= look.Kept - EndSample || index >= look.MarkSlot ||
           index % look.Stride == 0;
}

// The fixed-form fields that lie wholly within the slot's first `length` bytes.
void JudgeForms(TLook& look, const unsigned char* slot, std::int64_t length, std::int64_t index)
{
    std::int64_t values = 0, failures = 0;
    for (const TFormField& field : look.Fields.Forms) {
        std::int64_t offset = look.LongOffsets ? field.LongOffset : field.Offset;
        if (offset + field.Length > length)
            continue;
        values++;
        failures += !ValueHasForm(field, slot + offset);
    }
    if (values == 0)
        return;
    TWitness& result = look.Result;
    result.FormValues += values;
    result.FormFailures += failures;
    if (failures > 0 && result.FirstFormFailure < 0)
        result.FirstFormFailure = index;
    result.FormSlots++;
    // One value alone is junk as often as it is a record out of place.
    if (values >= 2 && failures * 2 > values) {
        result.FormSlotsDenied++;
        if (result.FirstFormDenied < 0)
            result.FirstFormDenied = index;
    }
}

bool HoldsNoRecord(const TLook& look, const unsigned char* slot, std::int64_t length)
{
    if (length == look.Header.RecordSize)
        return SlotHoldsNoRecord(slot, static_cast<std::size_t>(length), look.Fields.ZerosAreValues);
    // A partial record: its bytes after the flag, and a first byte that is
    // no flag (a lone byte of data is no partial record either).
    for (std::int64_t i = 1; i < length; i++)
        if (slot[i] != 0x00 && slot[i] != 0x1A)
            return false;
    return slot[0] == ' ' || slot[0] == '*' || slot[0] == 0x00 || slot[0] == 0x1A;
}

bool ValueIsEmpty(const unsigned char* value, std::uint32_t length)
{
    bool blanks = true, zeros = true;
    for (std::uint32_t i = 0; i < length; i++) {
        blanks = blanks && value[i] == ' ';
        zeros = zeros && value[i] == 0x00;
    }
    return blanks || zeros;
}

// Filled values of fixed form in the bytes read as a record's beginning
// (tail false) or as its end. -1 where a value lacks its form.
std::int64_t FilledValues(const TLook& look, const unsigned char* bytes, std::int64_t length, bool tail)
{
    std::int64_t filled = 0, shift = tail ? look.Header.RecordSize - length : 0;
    for (const TFormField& field : look.Fields.Forms) {
        std::int64_t offset = (look.LongOffsets ? field.LongOffset : field.Offset) - shift;
        if (offset < 0 || offset + field.Length > length)
            continue;
        if (!ValueHasForm(field, bytes + offset))
            return -1;
        filled += !ValueIsEmpty(bytes + offset, field.Length);
    }
    return filled;
}

void Judge(TLook& look, const unsigned char* slot, std::int64_t length, std::int64_t index)
{
    TWitness& result = look.Result;
    // The writer's own end mark where its count ends: rows behind it were
    // packed or zapped away, not forgotten.
    if (index == look.MarkSlot && slot[0] == 0x1A)
        result.EndMarkAhead = true;
    if (HoldsNoRecord(look, slot, length)) {
        if (index >= look.MarkSlot && index < look.Kept && result.EmptyBeforeData < 0)
            result.EmptyBeforeData = index;
        return;
    }
    int kind = slot[0] == ' ' || slot[0] == '*' ? 1 : slot[0] == 0x00 ? 2 : 3;
    if (look.FirstKind == 0)
        look.FirstKind = kind;
    else if (kind != look.FirstKind && result.FirstOtherFlag < 0)
        result.FirstOtherFlag = index;
    if (slot[0] == ' ' || slot[0] == '*') {
        if (result.Confirmed++ == 0)
            result.FirstConfirmed = index;
    } else if (slot[0] == 0x00) {
        if (result.ZeroFlags++ == 0)
            result.FirstZeroFlag = index;
    } else if (result.Denied < 0) {
        result.Denied = index;
    }
    if (!Sampled(look, index))
        return;
    JudgeForms(look, slot, length, index);
    if (slot[0] == 0x00)
        JudgeColumns(look, slot, length);
}

std::int64_t FirstColumn(const std::vector<bool>& columns)
{
    for (std::size_t c = 1; c < columns.size(); c++)
        if (columns[c])
            return static_cast<std::int64_t>(c);
    return -1;
}

// Slots [from, to), in reads of at most 1 MiB. Most slots are neither
// sampled nor the end mark's, and begin with a flag followed by data: they
// are counted at once, without a division or a call, so that the pass costs
// little more than the read.
bool LookAt(TLook& look, std::int64_t from, std::int64_t to)
{
    const std::int64_t size = look.Header.RecordSize;
    const std::int64_t plainFrom = EndSample, plainTo = std::min(look.Kept - EndSample, look.MarkSlot);
    while (from < to) {
        std::int64_t count = std::min(to - from, std::max<std::int64_t>(1, LargestRead / size));
        look.Buffer.resize(static_cast<std::size_t>(count * size));
        long got = look.Reader.ReadAt(look.Header.HeaderSize + from * size, look.Buffer.data(), look.Buffer.size());
        if (got != static_cast<long>(look.Buffer.size()))
            return false;
        const unsigned char* slot = look.Buffer.data();
        std::int64_t phase = from % look.Stride;   // index % Stride, kept without dividing
        for (std::int64_t index = from; index < from + count; index++, slot += size) {
            bool spread = phase == 0;
            if (++phase == look.Stride)
                phase = 0;
            bool plain = index >= plainFrom && index < plainTo && !spread && size > 1;
            if (plain && (slot[0] == ' ' || slot[0] == '*') && slot[1] != 0x00 && slot[1] != 0x1A &&
                look.FirstKind == 1) {
                look.Result.Confirmed++;
                continue;
            }
            Judge(look, slot, size, index);
        }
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
        // Slots wholly in the hole before this range are zeros: empty.
        if (first > from && from >= look.MarkSlot && look.Result.EmptyBeforeData < 0)
            look.Result.EmptyBeforeData = from;
        std::int64_t last = std::min(to, (range.To - 1 - start) / size + 1);
        if (!LookAt(look, first, last))
            return false;
        from = last;
    }
    return true;
}

// The bytes after the last whole slot: a record the writer never finished
// begins with its flag like any other, and its whole fields have their forms.
bool LookAtPartial(TLook& look, std::int64_t fileSize)
{
    std::int64_t whole = WholeSlots(look.Header, fileSize);
    std::int64_t start = look.Header.HeaderSize + whole * look.Header.RecordSize;
    std::int64_t length = fileSize - start;
    if (length <= 0)
        return true;
    look.Buffer.resize(static_cast<std::size_t>(length));
    if (look.Reader.ReadAt(start, look.Buffer.data(), look.Buffer.size()) != static_cast<long>(length))
        return false;
    // The end-of-file byte after it is no part of any field; bytes after an
    // end-of-file byte of its own (a copy in text mode adds a line end) are
    // no record.
    if (look.Buffer[0] == 0x1A)
        return true;
    if (length > 1 && look.Buffer[length - 1] == 0x1A)
        length--;
    Judge(look, look.Buffer.data(), length, whole);
    // A record cut short by a crash is its beginning. Bytes that read as a
    // record's last fields, in their forms, and as less at its beginning, are
    // the end of a record whose beginning lies in the slot before: bytes were
    // lost or put in somewhere before them.
    std::int64_t head = FilledValues(look, look.Buffer.data(), length, false);
    std::int64_t tail = FilledValues(look, look.Buffer.data(), length, true);
    if (tail > 0 && tail > head && !HoldsNoRecord(look, look.Buffer.data(), length))
        look.Result.PartialIsRecordEnd = start;
    return true;
}

// The writer ends its table in 0x1A, right after its last record (copy tools
// may pad more of them). A run of 0x1A that begins inside a slot holding data
// ends a record that is not where the sizes put it: bytes lost or put in
// before it, or a record cut short and marked as ended. Cutting there would
// cut a record's end.
bool LookAtEndMark(TLook& look, std::int64_t fileSize)
{
    const std::int64_t size = look.Header.RecordSize, start = look.Header.HeaderSize;
    // A file that ends after a whole slot has no mark of its own: bytes of
    // 0x1A at its end are its last record's (a real table ends a field so).
    if (size < 2 || fileSize <= start || (fileSize - start) % size == 0)
        return true;
    std::int64_t length = std::min<std::int64_t>(fileSize - start, 4 * size + 4096);
    look.Buffer.resize(static_cast<std::size_t>(length));
    std::int64_t from = fileSize - length;
    if (look.Reader.ReadAt(from, look.Buffer.data(), look.Buffer.size()) != static_cast<long>(length))
        return false;
    std::int64_t mark = length;
    while (mark > 0 && look.Buffer[mark - 1] == 0x1A)
        mark--;
    // No mark, or a run longer than what was read: nothing to tell.
    if (mark == length || mark == 0)
        return true;
    // Where the run holds a slot's first byte, the mark may stand there, the
    // bytes of 0x1A before it ending the last record's field.
    std::int64_t offset = from + mark, slotStart = start + (offset - start) / size * size;
    if (offset == slotStart || slotStart + size < fileSize || slotStart < from)
        return true;
    for (std::int64_t at = slotStart + 1 - from; at < mark; at++)
        if (look.Buffer[at] != 0x00 && look.Buffer[at] != 0x1A) {
            look.Result.EndMarkInsideRecord = offset;
            break;
        }
    return true;
}

} // namespace

TWitness WitnessRecords(const TDbfHeader& header, std::int64_t fileSize, std::int64_t newCount,
                        const TTableReader& reader, const TFieldList& fields)
{
    std::int64_t vouched = std::max<std::int64_t>(header.RecordCount, 0);
    bool longOffsets = fields.LongLength != fields.Length && header.RecordSize >= fields.LongLength;
    std::int64_t kept = std::min(newCount, WholeSlots(header, fileSize));
    TLook look = {header, reader, fields, longOffsets, vouched, kept,
                  std::max<std::int64_t>(1, kept / SpreadSample), TWitness(), {}, 0, {}, {}, 0};
    if (header.RecordSize == 0 || fileSize < header.HeaderSize)
        return look.Result;
    std::int64_t inside = std::min(vouched, kept);
    bool read = LookAt(look, 0, inside) && LookAtData(look, inside, kept) && LookAtPartial(look, fileSize) &&
                LookAtEndMark(look, fileSize);
    // An end mark with nothing after it is just where the table ends.
    look.Result.EndMarkAhead = look.Result.EndMarkAhead && newCount > vouched;
    look.Result.Read = read;
    if (look.ZeroFlagSamples >= 2) {
        look.Result.ZeroColumn = FirstColumn(look.AllZero);
        look.Result.BlankColumn = FirstColumn(look.AllBlank);
    }
    return look.Result;
}
