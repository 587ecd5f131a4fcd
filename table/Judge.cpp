// Three passes, each read once: the vouched slots, front to back, teach the
// model; the slots past the count, back to front, find the last that holds
// data (holes are never read: they are zeros); the slots from the count to
// that one, and the bytes after the last whole slot, are held to the model.
#include "Judge.h"
#include "Verdict.h"

#include <algorithm>
#include <cstring>

namespace {

// Slots held to the fields' forms at each end of the vouched ones, and spread between.
const std::int64_t EndSample = 8, SpreadSample = 64;
// The records before the end that teach the model where only the end is in doubt.
const std::int64_t EndModel = 64;
// Values a field must show before the model says what it never holds, and
// the values that make a change in the records' layout.
const std::int64_t HabitValues = 3, ChangeValues = 3;

// Where the slot's data ends: just after its last byte that is neither 0x00
// nor 0x1A, its flag aside; 1 when there is none.
std::int64_t DataEnd(const unsigned char* slot, std::int64_t length)
{
    while (length > 1 && Filler(slot[length - 1]))
        length--;
    return std::max<std::int64_t>(length, 1);
}

// Where the slot's closing run of 0x00 begins: just after its last byte
// that is not 0x00, its flag aside; 1 when there is none. A page that never
// reached the disk reads back as zeros, never as 0x1A.
std::int64_t ZerosFrom(const unsigned char* slot, std::int64_t length)
{
    while (length > 1 && slot[length - 1] == 0x00)
        length--;
    return std::max<std::int64_t>(length, 1);
}

// A real flag followed by nothing but 0x00, in a table whose fields are
// known: a record whose values are all NULs (R's missing text, the empty
// values of writers that pad with NULs) or one whose data never reached the
// disk. As for any record's closing zeros, the judge of zero runs tells
// which from the fields, or refuses where both remain; the slot is never
// dropped unseen.
bool FlagThenZeros(const unsigned char* slot, std::int64_t length, bool fieldsKnown)
{
    return fieldsKnown && RealFlag(slot[0]) &&
           std::memchr(slot + 1, EndMark, static_cast<std::size_t>(length - 1)) == nullptr;
}

// The one rule of a slot that holds no record: its bytes after the flag are
// all 0x00 or 0x1A, and its flag is no real one where zeros may be a record
// or where the fields judge the zeros it holds. A record without fields is
// its flag alone: 0x00 or 0x1A there is no flag.
bool HoldsNoRecord(const unsigned char* slot, std::int64_t length, bool zerosMayBeRecord, bool fieldsKnown)
{
    if (length == 1)
        return Filler(slot[0]);
    if ((zerosMayBeRecord && RealFlag(slot[0])) || FlagThenZeros(slot, length, fieldsKnown))
        return false;
    return DataEnd(slot, length) == 1;
}

// The first byte 0x00 or 0x1A in [from, end); end when there is none.
const unsigned char* NextFiller(const unsigned char* from, const unsigned char* end)
{
    std::size_t length = static_cast<std::size_t>(end - from);
    const void* zero = std::memchr(from, 0x00, length);
    const void* mark = std::memchr(from, EndMark, zero ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - from) : length);
    const void* first = mark ? mark : zero;
    return first ? static_cast<const unsigned char*>(first) : end;
}

// Are the bytes at these offsets of the slot (the values' last bytes, and its
// second) neither 0x00 nor 0x1A? The pass over every vouched record asks it
// of each: a few instructions a byte.
struct TFillerBytes {
    unsigned char Is[256] = {};
    constexpr TFillerBytes() { Is[0x00] = Is[EndMark] = 1; }
};
// Built by the compiler: no code runs before main to fill it.
constexpr TFillerBytes Fillers;

bool NoFillerAt(const unsigned char* slot, const std::int64_t* ends, std::size_t count)
{
    unsigned filler = 0;
    for (std::size_t e = 0; e < count; e++)
        filler |= Fillers.Is[slot[ends[e]]];
    return filler == 0;
}

// The offset in the buffer of the last byte that makes its slot hold data
// (HoldsNoRecord, read backward); -1 when every slot in it holds none.
std::int64_t LastDataByte(const unsigned char* bytes, std::int64_t length, std::int64_t recordSize,
                          bool zerosMayBeRecord, bool fieldsKnown)
{
    std::int64_t at = length;
    while (at > 0) {
        if (at >= ZeroStep && AllZero(bytes + at - ZeroStep, ZeroStep)) {
            at -= ZeroStep;
            continue;
        }
        at--;
        bool flag = at % recordSize == 0 && recordSize > 1;
        if (flag ? (zerosMayBeRecord && RealFlag(bytes[at])) || FlagThenZeros(bytes + at, recordSize, fieldsKnown)
                 : !Filler(bytes[at]))
            return at;
    }
    return -1;
}

// A character field's run of values that begin with a blank, at the end of
// the slots looked at so far, after values that never do.
struct TTextRun {
    std::int64_t Clean = 0;        // values before the run, none beginning with a blank
    std::int64_t Run = 0;          // values in the run
    std::int64_t RunStart = -1;    // the slot where the run begins
    bool Mixed = false;            // a value before the run began with a blank
};

struct TPass {
    const TDbfHeader& Header;
    const TTableReader& Reader;
    const TFieldList& Fields;
    TJudgement& Result;
    std::int64_t Size;
    bool LongOffsets;              // the record size is the fields' long reading
    std::int64_t Vouched;          // slots the header vouches for, as far as the file holds them
    std::int64_t Whole;
    std::int64_t FileSize;
    std::int64_t Stride;           // between the vouched slots sampled in the middle
    std::int64_t FieldsEnd;        // where the last field ends in the record
    std::int64_t Learned = 0;      // the vouched slots the model is learned from: [0, Learned)
    bool LengthAgrees;             // the file's length is the one the header implies
    std::int64_t JudgedLast = -1;  // the last slot holding data, vouched, judged a record and learned from
    bool ZerosRecord = false;      // a vouched record is all zeros after its flag
    bool Unread = false;           // a read that a slot's judgement needed failed
    std::vector<std::int64_t> ValueEnds;   // the record's second byte, each field's last, the record's last
    std::vector<unsigned char> Buffer;
    std::int64_t ZeroFlagSamples = 0, Samples = 0;
    std::vector<bool> AllZero, AllBlank;
    bool Column1FlagLike = true, LastColumnFlagLike = true;
    std::vector<TTextRun> Runs;

    // The fields are the model's: the pass reads the list it learns for.
    // Fields is declared before the members whose setup reads it.
    TPass(const TDbfHeader& header, const TTableReader& reader, TJudgement& result, std::int64_t fileSize)
        : Header(header), Reader(reader), Fields(result.Model.Fields), Result(result), Size(header.RecordSize),
          LongOffsets(LongReading(Fields, header.RecordSize)),
          Vouched(std::min(VouchedSlots(header), WholeSlots(header, fileSize))),
          Whole(WholeSlots(header, fileSize)), FileSize(fileSize), Stride(std::max<std::int64_t>(1, Vouched / SpreadSample)),
          FieldsEnd(std::min<std::int64_t>(header.RecordSize, FieldsLength(Fields, LongOffsets))),
          LengthAgrees(JudgeTable(header, fileSize).Consistent),
          Runs(Fields.Texts.size())
    {
        ValueEnds.push_back(std::min<std::int64_t>(1, Size - 1));
        for (const TFormField& field : Fields.All)
            if (field.Length > 0 && Offset(field) + field.Length <= Size)
                ValueEnds.push_back(Offset(field) + field.Length - 1);
        ValueEnds.push_back(Size - 1);
        std::sort(ValueEnds.begin(), ValueEnds.end());
        ValueEnds.erase(std::unique(ValueEnds.begin(), ValueEnds.end()), ValueEnds.end());
    }

    std::int64_t Offset(const TFormField& field) const { return FieldOffset(field, LongOffsets); }
};

bool Sampled(const TPass& pass, std::int64_t index)
{
    return index < EndSample || index >= pass.Vouched - EndSample || index >= pass.Vouched ||
           index % pass.Stride == 0;
}

bool ValueIsBlank(const unsigned char* value, std::int64_t length)
{
    for (std::int64_t i = 0; i < length; i++)
        if (value[i] != ' ')
            return false;
    return true;
}

bool ValueIsEmpty(const unsigned char* value, std::int64_t length)
{
    return AllZero(value, length) || ValueIsBlank(value, length);
}

// The fixed-form fields that lie wholly within the slot's first `length` bytes.
void JudgeForms(TPass& pass, const unsigned char* slot, std::int64_t length, std::int64_t index)
{
    std::int64_t values = 0, failures = 0;
    for (const TFormField& field : pass.Fields.Forms) {
        std::int64_t offset = pass.Offset(field);
        if (offset + field.Length > length)
            continue;
        values++;
        failures += !ValueHasForm(field, slot + offset);
    }
    TFormEvidence& forms = pass.Result.Forms;
    forms.Values += values;
    forms.Failures += failures;
    if (failures > 0 && forms.FirstFailure < 0)
        forms.FirstFailure = index;
    if (values >= ValuesToDeny && failures * 2 > values && forms.FirstDenied < 0)
        forms.FirstDenied = index;
}

// Character fields: which begin with a blank, in the order of the slots.
void JudgeTexts(TPass& pass, const unsigned char* slot, std::int64_t length, std::int64_t index, bool learn)
{
    for (std::size_t f = 0; f < pass.Fields.Texts.size(); f++) {
        const TFormField& field = pass.Fields.Texts[f];
        std::int64_t offset = pass.Offset(field);
        if (offset + field.Length > length || ValueIsEmpty(slot + offset, field.Length))
            continue;
        bool blank = slot[offset] == ' ';
        if (learn) {
            pass.Result.Model.TextValues[f]++;
            pass.Result.Model.TextLeadingBlanks[f] += blank;
        }
        TTextRun& run = pass.Runs[f];
        if (blank) {
            if (run.Run++ == 0)
                run.RunStart = index;
        } else {
            run.Mixed = run.Mixed || run.Run > 0;
            run.Clean += run.Run + 1;
            run.Run = 0;
        }
    }
}

void JudgeColumns(TPass& pass, const unsigned char* slot, std::int64_t length, std::int64_t index)
{
    const std::int64_t size = pass.Size;
    if (pass.Samples++ == 0)
        pass.Column1FlagLike = pass.LastColumnFlagLike = size >= 3;
    pass.Column1FlagLike = pass.Column1FlagLike && length > 1 && RealFlag(slot[1]);
    // The last slot's last byte stands where no record follows.
    if (index < pass.Whole - 1)
        pass.LastColumnFlagLike = pass.LastColumnFlagLike && length == size && RealFlag(slot[size - 1]);
    if (slot[0] != ZeroFlag)
        return;
    if (pass.ZeroFlagSamples++ == 0) {
        pass.AllZero.assign(static_cast<std::size_t>(size), true);
        pass.AllBlank.assign(static_cast<std::size_t>(size), true);
    }
    for (std::int64_t c = 1; c < size; c++) {
        bool in = c < length;
        pass.AllZero[c] = pass.AllZero[c] && in && slot[c] == 0x00;
        pass.AllBlank[c] = pass.AllBlank[c] && in && RealFlag(slot[c]);
    }
}

// The flag of a slot that holds data, held to the convention of the first.
// confirms: false for bytes a repair would cut, which may deny a table but
// never confirm one: a flag there counts toward no convention and no size.
void JudgeFlag(TPass& pass, unsigned char flag, std::int64_t index, bool confirms = true)
{
    TFlagEvidence& flags = pass.Result.Flags;
    TFlagKind& convention = pass.Result.Model.Flag;
    TFlagKind kind = FlagKind(flag);
    if (convention == fkNone)
        convention = kind;
    else if (kind != convention && flags.FirstOtherFlag < 0)
        flags.FirstOtherFlag = index;
    if (!confirms && kind != fkOther)
        return;
    if (kind == fkReal) {
        if (flags.Confirmed++ == 0)
            flags.FirstConfirmed = index;
    } else if (kind == fkZero) {
        if (flags.ZeroFlags++ == 0)
            flags.FirstZeroFlag = index;
    } else if (flags.Denied < 0) {
        flags.Denied = index;
    }
}

// The record's bytes, field by field (and the bytes after the last field,
// where the record size leaves some): which hold zeros or the end mark as
// values.
void Learn(TPass& pass, const unsigned char* slot)
{
    TRecordModel& model = pass.Result.Model;
    model.Records++;
    model.EndInMark += slot[pass.Size - 1] == EndMark;
    pass.ZerosRecord = pass.ZerosRecord || (pass.Size > 1 && ZerosFrom(slot, pass.Size) == 1 && slot[1] == 0x00);
    const std::vector<TFormField>& fields = pass.Fields.All;
    for (std::size_t f = 0; f <= fields.size(); f++) {
        std::int64_t from = f < fields.size() ? pass.Offset(fields[f]) : pass.FieldsEnd;
        std::int64_t to = f < fields.size() ? from + fields[f].Length : pass.Size;
        if (from >= to || to > pass.Size)
            continue;
        TColumnModel& habit = model.Columns[f];
        const unsigned char* value = slot + from;
        std::size_t length = static_cast<std::size_t>(to - from);
        if (value[length - 1] == 0x00) {
            bool all = ZerosFrom(value - 1, std::int64_t(length) + 1) == 1;
            habit.AllZeros = habit.AllZeros || all;
            habit.ZeroPadded = habit.ZeroPadded || !all;
        }
        habit.HoldsMark = habit.HoldsMark || value[length - 1] == EndMark;
        // Two control bytes in one value: a byte of junk in text is no habit.
        if (habit.Character && !habit.Binary) {
            std::size_t controls = 0;
            for (std::size_t i = 0; i < length; i++)
                controls += value[i] > 0x00 && value[i] < 0x20;
            habit.Binary = controls >= 2;
        }
    }
}

// A slot that holds data, read as far as `length` (the data of one never
// finished). learn: a vouched slot, which teaches the model. confirms: false
// for a slot a repair would cut.
void JudgeSlot(TPass& pass, const unsigned char* slot, std::int64_t length, std::int64_t index, bool learn,
               bool confirms = true)
{
    JudgeFlag(pass, slot[0], index, confirms);
    if (learn)
        Learn(pass, slot);
    if (!Sampled(pass, index))
        return;
    if (learn && std::memchr(slot + 1, EndMark, static_cast<std::size_t>(pass.Size - 1)) != nullptr)
        pass.Result.Model.HoldsMark = true;
    JudgeForms(pass, slot, length, index);
    JudgeTexts(pass, slot, length, index, learn);
    JudgeColumns(pass, slot, length, index);
}

// The vouched slots [from, to), in reads of at most LargestRead. Most slots
// are not sampled and begin with a flag followed by data that does not end
// in 0x00 or 0x1A: they are counted at once, without a division or a call,
// so that the pass costs little more than the read.
bool LookAtVouched(TPass& pass, std::int64_t from, std::int64_t to)
{
    const std::int64_t size = pass.Size;
    const bool zerosAreNumbers = pass.Result.Model.ZerosAreNumbers;
    const std::int64_t plainFrom = EndSample, plainTo = pass.Vouched - EndSample;
    const std::int64_t* ends = pass.ValueEnds.data();
    const std::size_t endCount = pass.ValueEnds.size();
    // Up to four offsets, the common case, each looked at without a loop.
    auto endAt = [&](std::size_t e) { return ends[std::min(e, endCount - 1)]; };
    const std::int64_t e0 = endAt(0), e1 = endAt(1), e2 = endAt(2), e3 = endAt(3);
    while (from < to) {
        std::int64_t count = std::min(to - from, std::max<std::int64_t>(1, LargestRead / size));
        pass.Buffer.resize(static_cast<std::size_t>(count * size));
        long got = pass.Reader.ReadAt(SlotOffset(pass.Header, from), pass.Buffer.data(), pass.Buffer.size());
        if (got != static_cast<long>(pass.Buffer.size()))
            return false;
        const unsigned char* slot = pass.Buffer.data();
        std::int64_t phase = from % pass.Stride;   // index % Stride, kept without dividing
        for (std::int64_t index = from; index < from + count; index++, slot += size) {
            bool spread = phase == 0;
            if (++phase == pass.Stride)
                phase = 0;
            bool plain = index >= plainFrom && index < plainTo && !spread && size > 1;
            // Padding and the end mark show at a value's last byte: slots
            // with neither there teach the model nothing but that they are
            // records.
            bool clean = endCount <= 4 ? (Fillers.Is[slot[e0]] | Fillers.Is[slot[e1]] | Fillers.Is[slot[e2]] |
                                          Fillers.Is[slot[e3]]) == 0
                                       : NoFillerAt(slot, ends, endCount);
            if (plain && RealFlag(slot[0]) && pass.Result.Model.Flag == fkReal && clean) {
                pass.Result.Flags.Confirmed++;
                pass.Result.Model.Records++;
                continue;
            }
            if (!HoldsNoRecord(slot, size, zerosAreNumbers, pass.Fields.Found))
                JudgeSlot(pass, slot, size, index, size > 1);
        }
        from += count;
    }
    return true;
}

// Reads slots [low, high) back to front and gives the last that holds data,
// or low - 1. Holes are zeros: every slot inside one holds no record.
bool FindLastData(TPass& pass, std::int64_t low, std::int64_t high, std::int64_t& last)
{
    const std::int64_t size = pass.Size, start = pass.Header.HeaderSize;
    const bool zeros = pass.Result.Model.ZerosMayBeRecord;
    last = low - 1;
    if (low >= high)
        return true;
    std::vector<TByteRange> ranges;
    if (!pass.Reader.DataRanges(SlotOffset(pass.Header, low), SlotOffset(pass.Header, high), ranges))
        return false;
    std::int64_t readBytes = FirstRead;
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        std::int64_t top = std::min(high, (range->To - 1 - start) / size + 1);
        std::int64_t bottom = std::max(low, (range->From - start) / size);
        while (top > bottom) {
            std::int64_t count = std::min(top - bottom, std::max<std::int64_t>(1, readBytes / size));
            std::int64_t first = top - count;
            pass.Buffer.resize(static_cast<std::size_t>(count * size));
            long got = pass.Reader.ReadAt(SlotOffset(pass.Header, first), pass.Buffer.data(), pass.Buffer.size());
            if (got != static_cast<long>(pass.Buffer.size()))
                return false;
            std::int64_t at = LastDataByte(pass.Buffer.data(), count * size, size, zeros, pass.Fields.Found);
            if (at >= 0) {
                last = first + at / size;
                return true;
            }
            top = first;
            readBytes = std::min(LargestRead, readBytes * 2);
        }
    }
    return true;
}

// A record's bytes in [from, to): each field they reach, and, past the last
// field, the bytes the record size leaves over (index Fields.All.size()).
template <typename Visit> void EachField(const TPass& pass, std::int64_t from, std::int64_t to, Visit visit)
{
    const std::vector<TFormField>& fields = pass.Fields.All;
    for (std::size_t f = 0; f <= fields.size(); f++) {
        std::int64_t begin = f < fields.size() ? pass.Offset(fields[f]) : pass.FieldsEnd;
        std::int64_t end = f < fields.size() ? begin + fields[f].Length : pass.Size;
        if (std::max(from, begin) < std::min(to, end))
            visit(f, begin, end);
    }
}

// What a run of 0x00 over [from, to) of a slot is: values, as this table's
// records hold them (a field padded with zeros or empty as zeros, a binary
// field); bytes that never reached the disk, where a field the run reaches
// never holds such zeros in the records learned from, or a lost page or
// sector left them (from a 512-byte boundary of the file) where nothing else
// tells; or either: zeros the records hold as values, from a boundary. Or
// not known: the rest of its sector could not be read.
enum TZeroRun { zrValues, zrUnwritten, zrEitherWay, zrUnread };

// What the rest of the 512-byte sector in which a run of zeros begins holds
// after the run: data (the sector reached the disk, so its zeros are what
// was written), only zeros, or nothing (the file ends there); or not known,
// where it could not be read.
enum TSectorRest { srData, srZeros, srNone, srUnread };

TSectorRest SectorRest(const TPass& pass, std::int64_t boundary, std::int64_t runEnd)
{
    if (runEnd >= boundary + SectorBytes)
        return srZeros;
    std::int64_t end = std::min(boundary + SectorBytes, pass.FileSize);
    if (runEnd >= end)
        return srNone;
    std::vector<unsigned char> rest(static_cast<std::size_t>(end - runEnd));
    if (pass.Reader.ReadAt(runEnd, rest.data(), rest.size()) != static_cast<long>(rest.size()))
        return srUnread;
    return AllZero(rest.data(), static_cast<std::int64_t>(rest.size())) ? srZeros : srData;
}

TZeroRun JudgeZeroRun(const TPass& pass, std::int64_t slot, std::int64_t from, std::int64_t to)
{
    const TRecordModel& model = pass.Result.Model;
    bool values = pass.Fields.Found, denied = false;
    if (pass.Fields.Found)
        EachField(pass, from, to, [&](std::size_t f, std::int64_t, std::int64_t end) {
            const TColumnModel& habit = model.Columns[f];
            if (habit.BinaryType || habit.Binary)
                return;
            // Zeros to the field's end: after its data, or in place of it,
            // where the table pads its values with zeros or leaves them empty
            // so. But past the count a slot of nothing but zeros after its
            // flag has no data to be padded: a record of empty values only
            // where the records leave this field empty as zeros, otherwise
            // a value not shown yet or bytes never written, which the rest of
            // the run tells. The count's own records are the writer's.
            if (to >= end && (habit.AllZeros || (habit.ZeroPadded && (from > 1 || slot < pass.Vouched))))
                return;
            values = false;
            denied = denied || model.Records > 0;
        });
    // A 512-byte boundary of the file inside the run: a lost page or sector
    // could have left the zeros from there on. Elsewhere a lost write leaves
    // no zeros, while a value's NULs begin anywhere: zeros the records have
    // not shown yet (R writes a missing text as NULs) may be a value too.
    // Where the length agrees with the count, values at a boundary are what
    // every large table padded with NULs shows: the table's own.
    std::int64_t at = SlotOffset(pass.Header, slot) + from, boundary = SectorBoundaryFrom(at);
    bool lostPage = boundary < SlotOffset(pass.Header, slot) + to;
    if (lostPage) {
        // Data after the zeros in the same sector: it reached the disk, and
        // its zeros are no lost write. Where the file ends in it, a record
        // the count vouches for may be a value's NULs, last in a table
        // without an end mark (R writes a missing text so), as much as a
        // page lost; a lost page at a table's end takes its end mark too.
        TSectorRest rest = SectorRest(pass, boundary, SlotOffset(pass.Header, slot) + to);
        // Bytes not read are no evidence: neither zeros nor data.
        if (rest == srUnread)
            return zrUnread;
        if (rest == srData)
            return denied ? zrEitherWay : zrValues;
        // The count's own records too: values at a boundary there are theirs.
        if (values)
            return pass.LengthAgrees || slot < pass.Vouched ? zrValues : zrEitherWay;
        return rest == srNone && slot < pass.Vouched ? zrEitherWay : zrUnwritten;
    }
    return denied ? zrEitherWay : zrValues;
}

// The runs of zeros in a slot past the count that may be bytes never written:
// its closing run (from just after its data), and runs of a whole sector or
// more from a 512-byte boundary inside it (a page lost inside a long record).
// The first that is not values decides; from: where it begins.
TZeroRun JudgeZeros(const TPass& pass, const unsigned char* bytes, std::int64_t slot, std::int64_t& from)
{
    const std::int64_t size = pass.Size;
    std::int64_t closing = ZerosFrom(bytes, size);
    std::int64_t start = SlotOffset(pass.Header, slot), first = SectorBoundaryFrom(start) - start;
    for (std::int64_t at = first; at < closing; at += SectorBytes) {
        if (at == 0)
            continue;
        std::int64_t end = at;
        while (end < closing && bytes[end] == 0x00)
            end++;
        if (end - at < SectorBytes || end == closing)
            continue;
        from = at;
        TZeroRun run = JudgeZeroRun(pass, slot, at, end);
        if (run != zrValues)
            return run;
    }
    from = closing;
    return closing < size ? JudgeZeroRun(pass, slot, closing, size) : zrValues;
}

// May the byte 0x1A at this column be a value: a binary field, or one whose
// values hold it in the records learned from?
bool MarkIsValue(const TPass& pass, const TRecordModel& model, std::int64_t column)
{
    if (!pass.Fields.Found)
        return false;
    bool value = false;
    EachField(pass, column, column + 1, [&](std::size_t f, std::int64_t, std::int64_t) {
        const TColumnModel& habit = model.Columns[f];
        value = habit.BinaryType || habit.HoldsMark || habit.Binary;
    });
    return value;
}

const TFormField* TextNeverBlank(const TPass& pass, const unsigned char* bytes, std::int64_t end)
{
    const TRecordModel& model = pass.Result.Model;
    for (std::size_t f = 0; f < pass.Fields.Texts.size(); f++) {
        const TFormField& field = pass.Fields.Texts[f];
        std::int64_t offset = pass.Offset(field);
        if (offset >= end || bytes[offset] != ' ')
            continue;
        std::int64_t present = std::min<std::int64_t>(field.Length, end - offset);
        if (!ValueIsBlank(bytes + offset, present) && model.TextValues[f] >= HabitValues &&
            model.TextLeadingBlanks[f] == 0)
            return &field;
    }
    return nullptr;
}

// Do the bytes up to `end` read as the beginning of a record of this table:
// a flag of its convention, its whole fields in their forms, no character
// field beginning with a blank where its records' never do? Where not, the
// reason says what differs.
bool BeginsAsRecord(const TPass& pass, const unsigned char* bytes, std::int64_t end, TRefusalReason& reason)
{
    const TFlagKind convention = pass.Result.Model.Flag;
    bool flag = convention == fkZero ? bytes[0] == ZeroFlag : convention == fkReal ? RealFlag(bytes[0])
                                                                               : RealFlag(bytes[0]) || bytes[0] == 0;
    if (!flag) {
        reason.Field.clear();
        return false;
    }
    for (const TFormField& field : pass.Fields.Forms) {
        std::int64_t offset = pass.Offset(field);
        if (offset + field.Length <= end && !ValueHasForm(field, bytes + offset)) {
            reason.Field = field.Name;
            return false;
        }
    }
    if (const TFormField* field = TextNeverBlank(pass, bytes, end)) {
        reason.Field = field->Name;
        return false;
    }
    return true;
}

// A whole record of this table: its flag, its fields in their forms, its
// text as its records begin it.
bool ReadsAsRecord(const TPass& pass, const unsigned char* bytes, TRefusalReason& reason)
{
    return BeginsAsRecord(pass, bytes, pass.Size, reason);
}

// The first thing seen that forbids the repair is the one the refusal names.
void Refuse(TPass& pass, TRefusal kind, std::int64_t slot, std::int64_t offset, TRefusalReason more = {},
            bool first = true)
{
    TRefusalReason& reason = pass.Result.Records;
    if (reason.Kind != rfNone && first)
        return;
    reason = more;
    reason.Kind = kind;
    reason.Record = slot + 1;
    reason.Offset = offset;
}

// A slot past the count that holds data: a record, or one its writer never
// finished: bytes this table's records never hold as values stand where its
// data should go (zeros, or the end mark over its last byte), or either.
void JudgePastCount(TPass& pass, const unsigned char* slot, std::int64_t index, std::int64_t lastData)
{
    TRecordModel& model = pass.Result.Model;
    // The file ends in 0x1A over this slot's last byte, past the count: the
    // writer's end mark over bytes that never reached the disk, where no
    // record of the table ends in 0x1A and its last field is text that never
    // holds one; where one may, a record ending in 0x1A as well.
    bool marked = index >= pass.Vouched && index == pass.Whole - 1 &&
                  SlotOffset(pass.Header, pass.Whole) == pass.FileSize &&
                  slot[pass.Size - 1] == EndMark && model.Records > 0;
    bool markValue = marked && (model.EndInMark > 0 || MarkIsValue(pass, model, pass.Size - 1));
    std::int64_t zerosFrom = pass.Size;
    TZeroRun zeros = markValue ? zrEitherWay : marked ? zrUnwritten : JudgeZeros(pass, slot, index, zerosFrom);
    if (zeros == zrUnread) {
        pass.Unread = true;
        return;
    }
    if (zeros == zrValues) {
        // A record the count vouches for teaches the model once judged whole.
        bool vouched = index < pass.Vouched;
        JudgeSlot(pass, slot, pass.Size, index, vouched);
        if (vouched)
            pass.JudgedLast = index;
        // A whole record past the count is a model too, where the count
        // vouches for few or none (a writer that sets it on closing).
        if (!vouched && NextFiller(slot + 1, slot + pass.Size) == slot + pass.Size)
            model.Records++;
        return;
    }
    std::int64_t end = marked ? DataEnd(slot, pass.Size) : zerosFrom;
    JudgeSlot(pass, slot, end, index, false, false);
    TRefusalReason reason;
    reason.From = SlotOffset(pass.Header, index) + end;
    if (zeros == zrEitherWay) {
        Refuse(pass, markValue ? rfMarkOrUnfinished : rfRecordOrUnfinished, index, SlotOffset(pass.Header, index),
               reason);
        return;
    }
    if (index < lastData) {
        Refuse(pass, rfUnfinishedBeforeRecords, index, SlotOffset(pass.Header, index), reason);
        return;
    }
    if (!BeginsAsRecord(pass, slot, end, reason)) {
        reason.Length = end;
        Refuse(pass, rfTailNotABeginning, index, SlotOffset(pass.Header, index), reason);
        return;
    }
    pass.Result.Dropped++;
    pass.Result.Unfinished = index;
    pass.Result.UnfinishedFrom = reason.From;
}

// The slots from the count to the last holding data, where they may hold data.
bool LookPastCount(TPass& pass, std::int64_t from, std::int64_t lastData)
{
    const std::int64_t size = pass.Size, start = pass.Header.HeaderSize, to = lastData + 1;
    if (from >= to)
        return true;
    std::vector<TByteRange> ranges;
    if (!pass.Reader.DataRanges(SlotOffset(pass.Header, from), SlotOffset(pass.Header, to), ranges))
        return false;
    for (const TByteRange& range : ranges) {
        std::int64_t first = std::max(from, (range.From - start) / size);
        // Slots wholly in the hole before this range are zeros: no record,
        // with records after it.
        if (first > from)
            Refuse(pass, rfEmptyBeforeRecords, from, SlotOffset(pass.Header, from));
        std::int64_t last = std::min(to, (range.To - 1 - start) / size + 1);
        for (std::int64_t index = first; index < last;) {
            std::int64_t count = std::min(last - index, std::max<std::int64_t>(1, LargestRead / size));
            pass.Buffer.resize(static_cast<std::size_t>(count * size));
            long got = pass.Reader.ReadAt(SlotOffset(pass.Header, index), pass.Buffer.data(), pass.Buffer.size());
            if (got != static_cast<long>(pass.Buffer.size()))
                return false;
            for (std::int64_t k = 0; k < count; k++, index++) {
                const unsigned char* slot = pass.Buffer.data() + k * size;
                // The writer's own end mark where its count ends: rows behind
                // it were packed or zapped away, not forgotten.
                if (index == pass.Vouched && slot[0] == EndMark && pass.Size > 1)
                    pass.Result.EndMarkAhead = true;
                if (HoldsNoRecord(slot, size, pass.Result.Model.ZerosMayBeRecord, pass.Fields.Found))
                    Refuse(pass, rfEmptyBeforeRecords, index, SlotOffset(pass.Header, index));
                else
                    JudgePastCount(pass, slot, index, lastData);
                if (pass.Unread)
                    return false;
            }
        }
        from = last;
    }
    return true;
}

// The bytes after the last whole slot, which a repair cuts: they must be
// nothing (zeros, end marks), a lone flag, or a record's beginning (cut short
// by a crash, perhaps followed by zeros or the end mark). Anything else may
// be the end of a record whose beginning lies before: bytes lost or put in.
bool LookAtTail(TPass& pass, std::int64_t fileSize)
{
    std::int64_t start = SlotOffset(pass.Header, pass.Whole), length = fileSize - start;
    if (length <= 0)
        return true;
    pass.Buffer.resize(static_cast<std::size_t>(length));
    if (pass.Reader.ReadAt(start, pass.Buffer.data(), pass.Buffer.size()) != static_cast<long>(length))
        return false;
    const unsigned char* bytes = pass.Buffer.data();
    // An end mark of its own first: what follows it (a copy in text mode adds
    // a line end) is no record.
    if (bytes[0] == EndMark)
        return true;
    std::int64_t end = DataEnd(bytes, length);
    if (end == 1) {
        // A lone byte, or one followed by zeros and end marks: a flag, or nothing.
        if (!RealFlag(bytes[0]) && bytes[0] != ZeroFlag)
            JudgeFlag(pass, bytes[0], pass.Whole, false);
        // A flag alone where the end mark belongs: an append torn after its
        // first byte, which readers take for one more, empty record.
        // (0x00 where the table flags its records so.)
        pass.Result.TornFlag = length == 1 && pass.Size > 1 && (RealFlag(bytes[0]) || (bytes[0] == ZeroFlag && pass.Result.Model.Flag == fkZero));
        return true;
    }
    JudgeFlag(pass, bytes[0], pass.Whole, false);
    // Data, then the writer's end mark, where the header's own count puts a
    // record: no writer marks the end after part of a record it counts, but
    // bytes lost in a record before leave just this.
    if (bytes[length - 1] == EndMark && pass.Whole < VouchedSlots(pass.Header) && !pass.Result.Model.HoldsMark) {
        std::int64_t mark = length;
        while (bytes[mark - 1] == EndMark)
            mark--;
        Refuse(pass, rfEndMarkInsideRecord, pass.Whole, start + mark);
        return true;
    }
    TRefusalReason reason;
    if (pass.Result.Flags.Denied < 0 && !BeginsAsRecord(pass, bytes, end, reason)) {
        reason.Length = length;
        Refuse(pass, rfTailNotABeginning, pass.Whole, start, reason);
        return true;
    }
    // The count vouches for more records than the file holds: the bytes are
    // the beginning of a record a crash cut short (its count raised first),
    // or the last record's end, moved by bytes lost before it (its end mark
    // after it, or gone). Where the record-size bytes before the file's
    // final end marks read as a record of this table too, both remain.
    std::int64_t marks = length;
    while (marks > end && bytes[marks - 1] == EndMark)
        marks--;
    // A record may end in 0x1A itself: each end within the final marks.
    if (pass.Whole < VouchedSlots(pass.Header) && pass.Whole > 0) {
        std::vector<unsigned char> last(static_cast<std::size_t>(pass.Size + length - marks));
        std::int64_t from = start + marks - pass.Size;
        if (pass.Reader.ReadAt(from, last.data(), last.size()) != static_cast<long>(last.size()))
            return false;
        TRefusalReason other;
        for (std::int64_t k = 0; k <= length - marks; k++)
            if (ReadsAsRecord(pass, last.data() + k, other)) {
                reason.Length = length;
                reason.From = from + k;
                Refuse(pass, rfTailEitherWay, pass.Whole, start, reason);
                break;
            }
    }
    return true;
}

// The writer ends its table in 0x1A, right after its last record (copy tools
// may pad more of them). A final run of 0x1A that begins inside a vouched
// slot holding data, in a table whose records never end in 0x1A, ends a
// record that is not where the sizes put it: bytes lost before it. (Past the
// count, the slot is a record its writer never finished: JudgePastCount.)
bool LookAtEndMark(TPass& pass, std::int64_t fileSize)
{
    const std::int64_t size = pass.Size, start = pass.Header.HeaderSize;
    if (size < 2 || pass.Vouched == 0 || fileSize <= start)
        return true;
    std::int64_t length = std::min<std::int64_t>(fileSize - start, EndMarkRead(size));
    pass.Buffer.resize(static_cast<std::size_t>(length));
    std::int64_t from = fileSize - length;
    if (pass.Reader.ReadAt(from, pass.Buffer.data(), pass.Buffer.size()) != static_cast<long>(length))
        return false;
    std::int64_t mark = length;
    while (mark > 0 && pass.Buffer[mark - 1] == EndMark)
        mark--;
    // No mark, or a run longer than what was read: nothing to tell.
    if (mark == length || mark == 0)
        return true;
    std::int64_t offset = from + mark, slot = (offset - start) / size, slotStart = SlotOffset(pass.Header, slot);
    // A run that goes on past the slot's end may be its writer's mark after
    // a record whose last bytes are 0x1A (real tables end a field so).
    if (offset == slotStart || slot >= pass.Vouched || slotStart < from || slotStart + size < fileSize)
        return true;
    for (std::int64_t at = slotStart + 1 - from; at < mark; at++)
        if (!Filler(pass.Buffer[at])) {
            // This slot is one of those that ends in 0x1A: another must too.
            bool learnedIt = (slot < pass.Learned || slot == pass.JudgedLast) && slotStart + size <= fileSize &&
                             pass.Buffer[slotStart + size - 1 - from] == EndMark;
            if (pass.Result.Model.EndInMark - learnedIt >= 1)
                break;
            // The file ends with the slot: a record whose own last byte is
            // 0x1A, its end byte missing; or one that bytes lost in it or
            // before it moved, the end mark after it; or one never finished
            // (the count raised first), the end mark over its last byte.
            // Where the slot reads as a record, more than one remains.
            TRefusalReason reason;
            if (slotStart + size == fileSize) {
                const unsigned char* bytes = pass.Buffer.data() + (slotStart - from);
                if (ReadsAsRecord(pass, bytes, reason)) {
                    reason.From = slotStart;
                    Refuse(pass, rfEndMarkEitherWay, slot, offset, reason);
                    break;
                }
            }
            Refuse(pass, rfEndMarkInsideRecord, slot, offset);
            break;
        }
    return true;
}

// Character fields whose values never begin with a blank, then, from some
// slot to the last, always do: the records moved there.
void LookForMovedRecords(TPass& pass)
{
    for (std::size_t f = 0; f < pass.Runs.size(); f++) {
        const TTextRun& run = pass.Runs[f];
        if (run.Run >= ChangeValues && run.Clean >= ChangeValues && !run.Mixed) {
            TRefusalReason reason;
            reason.Field = pass.Fields.Texts[f].Name;
            // What moved the records explains what is seen at the end too.
            Refuse(pass, rfRecordsMoved, run.RunStart, SlotOffset(pass.Header, run.RunStart), reason, false);
            return;
        }
    }
}

std::int64_t FirstColumn(const std::vector<bool>& columns)
{
    for (std::size_t c = 1; c < columns.size(); c++)
        if (columns[c])
            return static_cast<std::int64_t>(c);
    return -1;
}

// The rows past the count, deleted ones aside, repeat byte for byte and in
// order the last records the count holds: what a PACK that wrote its count
// and stopped before it cut the file leaves, and what records appended a
// second time leave too. Nothing in the bytes tells the two apart: refused.
bool LookForLeftovers(TPass& pass, std::int64_t lastData)
{
    const std::int64_t size = pass.Size, rows = lastData + 1 - pass.Vouched;
    TJudgement& result = pass.Result;
    // Records out of their forms are not where the sizes put them: what
    // they repeat tells nothing then.
    if (rows < 1 || size < 2 || result.Records.Kind != rfNone || result.Unfinished >= 0 || result.Forms.Failures > 0 ||
        rows * size > LargestRead || rows > pass.Vouched)
        return true;
    std::vector<unsigned char> past(static_cast<std::size_t>(rows * size));
    long got = pass.Reader.ReadAt(SlotOffset(pass.Header, pass.Vouched), past.data(), past.size());
    if (got != static_cast<long>(past.size()))
        return false;
    std::vector<const unsigned char*> kept;
    for (std::int64_t k = 0; k < rows; k++)
        if (past[k * size] != DeletedFlag)
            kept.push_back(past.data() + k * size);
    std::int64_t repeats = static_cast<std::int64_t>(kept.size());
    if (repeats == 0)
        return true;
    std::vector<unsigned char> before(static_cast<std::size_t>(repeats * size));
    std::int64_t first = pass.Vouched - repeats;
    got = pass.Reader.ReadAt(SlotOffset(pass.Header, first), before.data(), before.size());
    if (got != static_cast<long>(before.size()))
        return false;
    for (std::int64_t k = 0; k < repeats; k++)
        if (std::memcmp(kept[k], before.data() + k * size, static_cast<std::size_t>(size)) != 0)
            return true;
    Refuse(pass, rfRepeatedRows, pass.Vouched, SlotOffset(pass.Header, pass.Vouched));
    return true;
}

// The vouched slots that teach the model: all of them, but the last slot
// holding data where the count vouches for it, which is judged as the end.
std::int64_t Learned(TPass& pass, std::int64_t lastData)
{
    pass.Learned = std::min(pass.Vouched, std::max<std::int64_t>(lastData, 0));
    return pass.Learned;
}

// The end of the table, from the first slot not learned from to the last
// holding data, and the bytes after the last whole slot. Slots at the end
// that hold no record are dropped, the count's own too: a writer that raised
// the count and lengthened the file before the data reached the disk leaves
// just that.
bool JudgeEnd(TPass& pass, std::int64_t fileSize, std::int64_t lastData)
{
    pass.Result.EndModel = pass.Result.Model;
    pass.Result.Dropped = pass.Whole - 1 - lastData;
    if (!LookPastCount(pass, pass.Learned, lastData) || !LookAtTail(pass, fileSize) ||
        !LookAtEndMark(pass, fileSize) || !LookForLeftovers(pass, lastData))
        return false;
    // An end mark with nothing after it is just where the table ends.
    pass.Result.EndMarkAhead = pass.Result.EndMarkAhead && lastData >= pass.Vouched;
    pass.Result.Kept = pass.Whole - pass.Result.Dropped;
    return true;
}

} // namespace

TJudgement JudgeRecords(const TDbfHeader& header, std::int64_t fileSize, const TFieldList& fields,
                        const TTableReader& reader, bool endOnly)
{
    TJudgement result;
    result.Model = ModelOfFields(fields);
    if (header.RecordSize == 0 || fileSize < header.HeaderSize)
        return result;
    TPass pass(header, reader, result, fileSize);
    TRecordModel& model = result.Model;
    // The last slot holding data first, backward from the end (one read, as
    // a rule): when the count vouches for it, it is judged as the end of the
    // table, not learned from.
    std::int64_t lastData = -1;
    result.Read = FindLastData(pass, 0, pass.Whole, lastData);
    std::int64_t from = endOnly ? std::max<std::int64_t>(0, Learned(pass, lastData) - EndModel) : 0;
    result.Read = result.Read && LookAtVouched(pass, from, Learned(pass, lastData));
    // Records of zeros after the flag are this table's own: slots of zeros
    // at the end may be records too.
    if (result.Read && pass.ZerosRecord && !model.ZerosMayBeRecord) {
        model.ZerosMayBeRecord = true;
        std::int64_t before = pass.Learned;
        result.Read = FindLastData(pass, 0, pass.Whole, lastData) &&
                      LookAtVouched(pass, before, std::max(before, Learned(pass, lastData)));
    }
    result.Read = result.Read && JudgeEnd(pass, fileSize, lastData);
    // A later look at the end takes its flag convention from this look's
    // counts, not from the slot this one saw first (FlagByCounts).
    result.EndModel.Flag = FlagByCounts(result.Flags.Confirmed, result.Flags.ZeroFlags);
    if (!result.Read)
        return result;
    LookForMovedRecords(pass);
    if (pass.ZeroFlagSamples >= RecordsForAHabit) {
        result.Flags.ZeroColumn = FirstColumn(pass.AllZero);
        result.Flags.BlankColumn = FirstColumn(pass.AllBlank);
    }
    if (!fields.Found && pass.Samples >= RecordsToBelieve && (pass.Column1FlagLike || pass.LastColumnFlagLike))
        result.Flags.FlagLikeColumn = pass.Column1FlagLike ? 1 : header.RecordSize - 1;
    return result;
}

TJudgement JudgeEndAgain(const TDbfHeader& header, std::int64_t fileSize, const TJudgement& first,
                         const TTableReader& reader)
{
    TJudgement result;
    if (header.RecordSize == 0 || fileSize < header.HeaderSize)
        return result;
    // What the first look learned of the records guards the end the same way.
    result.Model = first.EndModel;
    result.Forms = first.Forms;
    TPass pass(header, reader, result, fileSize);
    std::int64_t lastData = -1;
    result.Read = FindLastData(pass, 0, pass.Whole, lastData);
    Learned(pass, lastData);
    result.Read = result.Read && JudgeEnd(pass, fileSize, lastData);
    return result;
}
