// The judge of the records past the count over an in-memory table (holes
// included): the slots it drops, the records' flags, what it refuses; and the
// field list held against the sizes.
#include "../../table/Fields.h"
#include "../../table/Judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

// The table the reader serves: Bytes up to HoleFrom, zeros (a hole) after it.
static std::string Bytes;
static std::int64_t Length, HoleFrom;
static int Reads;
static std::int64_t LargestReadSeen;

static long ReadAt(void*, std::int64_t offset, void* buffer, std::size_t count)
{
    Reads++;
    LargestReadSeen = std::max<std::int64_t>(LargestReadSeen, count);
    std::int64_t end = std::min<std::int64_t>(Length, offset + count);
    char* into = static_cast<char*>(buffer);
    for (std::int64_t at = offset; at < end; at++)
        into[at - offset] = at < std::int64_t(Bytes.size()) ? Bytes[at] : '\0';
    return static_cast<long>(std::max<std::int64_t>(0, end - offset));
}

static bool DataRanges(void*, std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    ranges.clear();
    if (from < HoleFrom)
        ranges.push_back({from, std::min(to, HoleFrom)});
    return true;
}

static const TTableReader Reader = {ReadAt, DataRanges, nullptr};

static TDbfHeader Make(std::int32_t count, int headerSize, int recordSize)
{
    return TDbfHeader{3, 104, 11, 23, count, std::uint16_t(headerSize), std::uint16_t(recordSize)};
}

// The whole slots the judge drops at the end, with no field list or `fields`.
static std::int64_t Dropped(const TDbfHeader& header, const TFieldList& fields = TFieldList())
{
    TJudgement judged = JudgeRecords(header, Length, fields, Reader);
    EXPECT_TRUE(judged.Read);
    return judged.Dropped;
}

// A header of 32 bytes, then records of 8 bytes: ' ' flag and 7 letters.
static std::string Records(int count)
{
    std::string text(32, 'H');
    for (int i = 0; i < count; i++)
        text += std::string(" REC") + char('A' + i % 26) + "ORD";
    return text;
}

TEST(Judge, DropsOnlyTrailingEmptySlots)
{
    const std::string Zero(8, '\0'), Pad(8, '\x1a'), FlagOnly = std::string(" ") + std::string(7, '\0');
    // {case, header's count, bytes after 3 records, empty slots}
    const struct { const char* Case; std::int32_t Count; std::string Tail; std::int64_t Empty; } Cases[] = {
        {"three zero slots and a byte", 3, Zero + Zero + Zero + '\0', 3},
        {"0x1A padding to a block", 3, std::string("\x1a") + Pad + Pad + "\x1a\x1a", 2},
        {"end byte then zeros to a sector", 3, std::string("\x1a") + std::string(23, '\0'), 3},
        {"flag byte only reached the disk", 3, FlagOnly + FlagOnly, 2},
        {"mixed zeros and 0x1A", 3, std::string("\0\x1a\0\x1a\0\x1a\0\x1a", 8), 1},
        {"zero slot before a record stays", 3, Zero + " RECZORD", 0},
        {"zero flag with data is a record", 3, std::string("\0RECZORD", 8), 0},
        {"blank record of spaces is a record", 3, std::string(8, ' '), 0},
        // The count's own slots at the end hold no record either: the count
        // was raised before the data reached the disk.
        {"the count's own empty slot", 4, Zero + Zero, 2},
        {"inside the header's count", 5, Zero + Zero, 2},
        {"negative count counts as 0", -7, Zero, 1},
        {"data only in a slot's last byte", 3, Zero + std::string(7, '\0') + "x" + Zero + Zero, 2},
        {"a flag byte alone is no data", 3, Zero + std::string("\x2a") + std::string(7, '\0') + Zero, 3},
    };
    for (const auto& c : Cases) {
        Bytes = Records(3) + c.Tail;
        Length = HoleFrom = Bytes.size();
        EXPECT_EQ(Dropped(Make(c.Count, 32, 8)), c.Empty) << c.Case;
    }
}

TEST(Judge, NegativeCountStopsAtTheFirstRecordWithData)
{
    Bytes = Records(3) + std::string(16, '\0');
    Length = HoleFrom = Bytes.size();
    EXPECT_EQ(Dropped(Make(-1, 32, 8)), 2);
    Bytes = std::string(32, 'H') + std::string(40, '\0');
    Length = HoleFrom = Bytes.size();
    EXPECT_EQ(Dropped(Make(0, 32, 8)), 5);
}

TEST(Judge, DropsNothingWithoutSlotsBeyondTheCount)
{
    const struct { TDbfHeader Header; std::int64_t Length; bool Reads; } Cases[] = {
        {Make(3, 32, 8), 32 + 3 * 8 + 1, true},    // consistent
        {Make(5, 32, 8), 32 + 3 * 8 + 1, true},    // fewer slots than the count
        {Make(3, 32, 0), 32 + 90, false},
        {Make(3, 64, 8), 40, false},               // shorter than its header
    };
    for (const auto& c : Cases) {
        Bytes = Records(3);
        Length = HoleFrom = c.Length;
        Reads = 0;
        EXPECT_EQ(Dropped(c.Header), 0);
        EXPECT_EQ(Reads > 0, c.Reads);
    }
}

TEST(Judge, HolesAreNotReadAndLongRunsAreReadInLargeBlocks)
{
    // Three records, then 4 GiB of hole: a few small reads, none in the hole's middle.
    Bytes = Records(3);
    Length = 32 + 3 * 8 + (4LL << 30);
    HoleFrom = Bytes.size();
    Reads = 0;
    EXPECT_EQ(Dropped(Make(1, 32, 8)), (4LL << 30) / 8);
    EXPECT_LE(Reads, 5);   // the vouched slot, the slots with data twice, the end mark's place
    // 16 MiB of written zeros after the records: a few large reads, not one per slot.
    Bytes = Records(3) + std::string(16 << 20, '\0');
    Length = HoleFrom = Bytes.size();
    Reads = 0;
    LargestReadSeen = 0;
    EXPECT_EQ(Dropped(Make(3, 32, 8)), (16 << 20) / 8);
    EXPECT_LE(Reads, 4 + 16 + 3);   // growing to 1 MiB, then 1 MiB each, and the end mark's place
    EXPECT_GE(LargestReadSeen, 64 * 1024);
}

TEST(Judge, WithBinaryFieldsOnlyAFlaggedSlotOfZerosIsARecord)
{
    // A Visual FoxPro table of integers: " " + zero bytes is the value 0.
    const std::string Flagged = std::string(" ") + std::string(7, '\0'), Deleted = "*" + std::string(7, '\0');
    const std::string Zero(8, '\0');
    // {case, bytes after 3 records, zeros are values, empty slots}
    const struct { const char* Case; std::string Tail; bool ZerosAreValues; std::int64_t Empty; } Cases[] = {
        {"record of zeros", Flagged + Zero, true, 1},
        {"deleted record of zeros", Deleted + Zero + Zero, true, 2},
        // A text field of NULs its records never hold: a value or bytes never
        // written; refused, so only the slot of zeros goes.
        {"the same without binary fields", Flagged + Zero, false, 1},
        {"no real flag: still no record", std::string("\x1a") + std::string(7, '\0') + Zero, true, 2},
    };
    for (const auto& c : Cases) {
        Bytes = Records(3) + c.Tail;
        Length = HoleFrom = Bytes.size();
        TFieldList fields = TFieldList();
        fields.Found = true;
        fields.All.push_back(TFormField{1, 1, 7, c.ZerosAreValues ? 'I' : 'C', "F"});
        EXPECT_EQ(Dropped(Make(3, 32, 8), fields), c.Empty) << c.Case;
    }
}

static long FailingRead(void*, std::int64_t, void*, std::size_t) { return -1; }

// The first read that begins at FailAt fails; the others read the table.
static std::int64_t FailAt = -1;
static long FailFirstReadAt(void* context, std::int64_t offset, void* buffer, std::size_t count)
{
    if (offset != FailAt)
        return ReadAt(context, offset, buffer, count);
    FailAt = -1;
    return -1;
}

TEST(Judge, AFailedReadIsReported)
{
    Bytes = Records(3) + std::string(16, '\0');
    Length = HoleFrom = Bytes.size();
    TTableReader failing = {FailingRead, DataRanges, nullptr};
    EXPECT_FALSE(JudgeRecords(Make(1, 32, 8), Length, TFieldList(), failing).Read);
}

TEST(Judge, RecordsOfOneByteEndAtTheLastFlag)
{
    // Records without fields: a byte of 0x00 or 0x1A is no flag and so no
    // record, whatever the header's count says.
    const struct { const char* Case; std::int32_t Count; std::string Tail; std::int64_t Empty; } Cases[] = {
        {"end-of-file byte inside the count", 6, "\x1a", 1},
        {"zeros after it", 2, std::string("\x1a\0\0", 3), 3},
        {"a flag after a zero stays", 2, std::string("\0 \x1a", 3), 1},
        {"deleted record", 2, "*", 0},
    };
    for (const auto& c : Cases) {
        Bytes = std::string(32, 'H') + "     " + c.Tail;
        Length = HoleFrom = Bytes.size();
        EXPECT_EQ(Dropped(Make(c.Count, 32, 1)), c.Empty) << c.Case;
    }
}

TEST(Judge, FlagsWhereTheSizesPutThem)
{
    // Header of 32 bytes and records of 8: slots 0 to 2 are " RECxORD".
    const std::string Zero(8, '\0');
    const struct {
        const char* Case; std::int32_t Count; int RecordSize; std::string Tail; std::int64_t NewCount;
        std::int64_t Confirmed, ZeroFlags, Denied; bool EndMark;
    } Cases[] = {
        {"records appended", 1, 8, " APPENDX*DELETED\x1a", 5, 5, 0, -1, false},
        {"a slot that holds nothing witnesses nothing", 3, 8, Zero + " APPENDX", 5, 4, 0, -1, false},
        {"zero flag with data", 3, 8, std::string("\0APPENDX", 8), 4, 3, 1, -1, false},
        {"a wrong stride", 3, 9, "", 2, 1, 0, 1, false},
        // The bytes a repair cuts never confirm a table: its flag counts for nothing.
        {"a partial record confirms nothing", 3, 8, " PART", 3, 3, 0, -1, false},
        {"a partial record out of place", 3, 8, "ART\x1a", 3, 3, 0, 3, false},
        {"end mark where the count ends", 2, 8, "", 3, 2, 0, 2, true},
        {"packed: the end mark over an old row", 2, 8, "\x1a", 3, 2, 0, 2, true},
    };
    for (const auto& c : Cases) {
        Bytes = Records(3) + c.Tail;
        if (c.EndMark)
            Bytes[32 + 2 * 8] = '\x1a';
        Length = HoleFrom = Bytes.size();
        TJudgement w = JudgeRecords(Make(c.Count, 32, c.RecordSize), Length, TFieldList(), Reader);
        EXPECT_TRUE(w.Read) << c.Case;
        EXPECT_EQ(w.Kept, c.NewCount) << c.Case;
        EXPECT_EQ(w.Flags.Confirmed, c.Confirmed) << c.Case;
        EXPECT_EQ(w.Flags.ZeroFlags, c.ZeroFlags) << c.Case;
        EXPECT_EQ(w.Flags.Denied, c.Denied) << c.Case;
        EXPECT_EQ(w.EndMarkAhead, c.EndMark) << c.Case;
    }
}

TEST(Judge, ReadsEverySlotKeptAndHoldsASampleToTheFieldsForms)
{
    Bytes = Records(1000);
    Bytes[32 + 500 * 8] = 'x';   // a flag in the middle
    Length = HoleFrom = Bytes.size() + 1;
    TJudgement every = JudgeRecords(Make(1000, 32, 8), Length, TFieldList(), Reader);
    EXPECT_EQ(every.Flags.Confirmed, 999);
    EXPECT_EQ(every.Flags.Denied, 500);
    // "ORD" and "REC" read as numbers: out of form in every slot sampled, and
    // only there: the first and last eight and a spread of 64.
    TFieldList list = TFieldList();
    list.Forms.push_back(TFormField{5, 5, 3, 'N', "A"});
    list.Forms.push_back(TFormField{1, 1, 3, 'N', "B"});
    TJudgement forms = JudgeRecords(Make(1000, 32, 8), Length, list, Reader);
    EXPECT_EQ(forms.Forms.Values, forms.Forms.Failures);
    EXPECT_GE(forms.Forms.Values, 2 * (8 + 8 + 60));
    EXPECT_LT(forms.Forms.Values, 2 * 100);
    EXPECT_EQ(forms.Forms.FirstDenied, 0);
}

// Records of NAME C(6) and POP N(3) after a 32-byte header: " Ada    36".
static std::string Towns(int count)
{
    std::string text(32, 'H');
    for (int i = 0; i < count; i++)
        text += std::string(" ") + char('A' + i % 26) + "town" + char('a' + i % 26) + std::to_string(100 + i);
    return text;
}

TEST(Judge, WhatLiesPastTheCount)
{
    TFieldList fields = TFieldList();
    fields.Found = true;
    fields.Length = fields.LongLength = 10;
    fields.Texts.push_back(TFormField{1, 1, 6, 'C', "NAME"});
    fields.Forms.push_back(TFormField{7, 7, 3, 'N', "POP"});
    fields.All = {fields.Texts[0], fields.Forms[0]};
    const std::string Half = std::string(" Qto", 4) + std::string(6, '\0');
    // {case, bytes after 10 records (the header says 10), kept, refusal}
    const struct { const char* Case; std::string Tail; std::int64_t Kept; TRefusal Refusal; } Cases[] = {
        {"a torn append", " Qtow", 10, rfNone},
        {"a torn append, a blank in its name", " Q tow", 10, rfNone},
        {"a torn append, zeros after it", std::string(" Qt\0\0", 5), 10, rfNone},
        {"a torn append, the end mark after it", " Qtow\x1a", 10, rfNone},
        // Zeros from no 512-byte boundary where the records never hold them:
        // a write never finished, or values they have not shown yet.
        {"a half-written record", Half, 10, rfRecordOrUnfinished},
        {"a half-written record, the end mark after it", Half + "\x1a", 10, rfRecordOrUnfinished},
        {"the end mark over a record's last byte", " Qtownq12\x1a", 10, rfNone},
        {"a record appended", " Qtownq123", 11, rfNone},
        {"a half-written record before a record", Half + " Qtownq123", 12, rfRecordOrUnfinished},
        {"a name that begins with a blank", "   own", 10, rfTailNotABeginning},
        {"a flag of 0x00 among blanks", std::string("\0Qtow", 5), 10, rfTailNotABeginning},
    };
    for (const auto& c : Cases) {
        Bytes = Towns(10) + c.Tail;
        Length = HoleFrom = Bytes.size();
        TJudgement judged = JudgeRecords(Make(10, 32, 10), Length, fields, Reader);
        EXPECT_TRUE(judged.Read) << c.Case;
        EXPECT_EQ(judged.Records.Kind, c.Refusal) << c.Case;
        if (c.Refusal == rfNone) {
            EXPECT_EQ(judged.Kept, c.Kept) << c.Case;
        }
    }
    // The same record's page lost: its zeros from the boundary at 1024.
    Bytes = Towns(99) + std::string(" Q", 2) + std::string(8, '\0');
    Length = HoleFrom = Bytes.size();
    TJudgement lost = JudgeRecords(Make(99, 32, 10), Length, fields, Reader);
    EXPECT_EQ(lost.Records.Kind, rfNone);
    EXPECT_EQ(lost.Kept, 99);
    EXPECT_EQ(lost.Unfinished, 99);
    // With the end mark after it, the sector reached the disk: its zeros
    // may be the record's values, and that read two ways. Where the rest of
    // the sector cannot be read, nothing is known of it: no drop, a failed
    // read.
    Bytes += "\x1a";
    Length = HoleFrom = Bytes.size();
    EXPECT_EQ(JudgeRecords(Make(99, 32, 10), Length, fields, Reader).Records.Kind, rfRecordOrUnfinished);
    TTableReader restUnread = {FailFirstReadAt, DataRanges, nullptr};
    FailAt = 1032;
    EXPECT_FALSE(JudgeRecords(Make(99, 32, 10), Length, fields, restUnread).Read);
    // From record 6 on every name begins with a blank: the records moved.
    Bytes = Towns(12);
    for (int i = 5; i < 12; i++)
        Bytes[32 + i * 10 + 1] = ' ';
    Length = HoleFrom = Bytes.size();
    TJudgement moved = JudgeRecords(Make(10, 32, 10), Length, fields, Reader);
    EXPECT_EQ(moved.Records.Kind, rfRecordsMoved);
    EXPECT_EQ(moved.Records.Record, 6);
    EXPECT_EQ(moved.Records.Field, "NAME");
}

static const unsigned char* Unsigned(const std::string& text);

TEST(Fields, ValuesHeldToTheirTypesForms)
{
    // {type, value, has the form}
    const struct { char Type; std::string Value; bool Form; } Cases[] = {
        {'N', "   12.50", true}, {'N', "-1,200.00", true}, {'N', "********", true}, {'N', "1234.   \0\0", true},
        {'N', std::string(6, '\0'), true}, {'N', "12 abc", false}, {'N', std::string("\0\0 70", 5), false},
        {'N', "  12  34", false}, {'N', "1.5e+03", true}, {'F', "-.5", true}, {'N', "1-", false}, {'N', " 108581   ", true}, {'N', "12    ", true},
        {'D', "20261215", true}, {'D', "        ", true}, {'D', std::string(8, '\0'), true},
        {'D', "NotAYear", false}, {'D', " 2026121", false},
        {'L', "T", true}, {'L', "n", true}, {'L', "?", true}, {'L', " ", true}, {'L', "1", true}, {'L', "x", false},
        {'M', "        12", true}, {'M', "0000000012", true}, {'M', "  ab    12", false},
    };
    for (const auto& c : Cases) {
        TFormField field = {1, 1, static_cast<std::uint32_t>(c.Value.size()), c.Type, "V"};
        EXPECT_EQ(ValueHasForm(field, Unsigned(c.Value)), c.Form) << c.Type << " '" << c.Value << "'";
    }
}

// A dBASE III header with the given fields (type, length, decimals) and the
// given bytes between the terminator and the header's end.
static std::string Descriptors(std::initializer_list<std::array<int, 3>> fields, int gap, unsigned char version = 3,
                               char terminator = '\r')
{
    std::string header(32, '\0');
    header[0] = static_cast<char>(version);
    for (const auto& field : fields) {
        std::string d(32, '\0');
        std::memcpy(&d[0], "NAME", 4);
        d[11] = static_cast<char>(field[0]);
        d[16] = static_cast<char>(field[1]);
        d[17] = static_cast<char>(field[2]);
        header += d;
    }
    return header + terminator + std::string(gap, '\0');
}

static const unsigned char* Unsigned(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

TEST(Fields, TheListIsFoundWhereverItEnds)
{
    // {case, bytes, header size, found, end, length}
    const struct {
        const char* Case; std::string Bytes; unsigned HeaderSize; bool Found; std::size_t End; std::uint32_t Length;
    } Cases[] = {
        {"0x0D", Descriptors({{'C', 20, 0}, {'N', 5, 2}}, 0), 97, true, 97, 26},
        {"0x0A", Descriptors({{'C', 20, 0}}, 0, 3, '\n'), 65, true, 65, 21},
        {"0x00", Descriptors({{'C', 20, 0}}, 0, 3, '\0'), 65, true, 65, 21},
        {"filling the header", Descriptors({{'C', 20, 0}}, 0).substr(0, 64) + " record", 64, true, 64, 21},
        {"past a header size too small", Descriptors({{'C', 20, 0}, {'N', 5, 2}}, 0), 33, true, 97, 26},
        {"no fields, a terminator alone", Descriptors({}, 0), 33, true, 33, 1},
        {"no fields, a zero byte", Descriptors({}, 0, 3, '\0'), 33, false, 0, 0},
        {"runs off the bytes read", Descriptors({{'C', 20, 0}}, 0).substr(0, 64), 200, false, 0, 0},
        {"terminator off a boundary", std::string(32, '\3') + "NAME\0\0\0\0\0\0\0C\0\0\0\0\r" + std::string(15, '\0'),
         65, false, 0, 0},
        {"text", "# hdrmend\n\nhdrmend checks one dBASE table file (DBF) for the most common damage", 2660,
         false, 0, 0},
        {"a record of blanks is no descriptor", std::string(32, '\3') + std::string(40, ' '), 100, false, 0, 0},
        {"lower-case type", Descriptors({{'c', 20, 0}}, 0), 65, false, 0, 0},
        {"length 0", Descriptors({{'N', 0, 0}}, 0), 65, false, 0, 0},
        {"character field of width 0", Descriptors({{'C', 0, 0}, {'N', 5, 0}}, 0), 97, true, 97, 6},
    };
    for (const auto& c : Cases) {
        TFieldList list = FindFieldList(Unsigned(c.Bytes), c.Bytes.size(), c.HeaderSize);
        EXPECT_EQ(list.Found, c.Found) << c.Case;
        EXPECT_EQ(list.End, c.End) << c.Case;
        EXPECT_EQ(list.Length, c.Length) << c.Case;
    }
}

TEST(Fields, HeaderSizesWhereRealWritersPutThem)
{
    std::string backlink = Descriptors({{'C', 20, 0}}, 263, 0x30);
    std::string seven(68, '\0');
    seven[0] = 0x04;
    std::string field(48, '\0');
    std::memcpy(&field[0], "NAME", 4);
    field[32] = 'C';
    field[33] = 30;
    std::string area(512, '\0');
    area[2] = 16;
    area[511] = 0x1a;
    std::string named = backlink.substr(0, 65) + "sales.dbc" + std::string(263 - 9, '\0');
    std::string records = backlink.substr(0, 65) + std::string(263, ' ');
    std::string unended = backlink.substr(0, 65) + std::string(263, 'x');
    // {case, bytes, header size, fit}
    const struct { const char* Case; std::string Bytes; unsigned HeaderSize; THeaderFit Fit; } Cases[] = {
        {"right after the terminator", Descriptors({{'C', 20, 0}}, 0) + " record", 65, hfFits},
        {"one padding byte", Descriptors({{'C', 20, 0}}, 1) + " record", 66, hfFits},
        {"padding byte that is not 0x00", Descriptors({{'C', 20, 0}}, 0) + "x record", 66, hfDenied},
        {"one short of the padding byte, or a first record flagged 0x00", Descriptors({{'C', 20, 0}}, 1) + " record",
         65, hfIfZeroFlags},
        {"a zero flag on a slot that holds nothing", Descriptors({{'C', 20, 0}}, 0) + std::string(30, '\0'), 65,
         hfFits},
        {"FoxPro backlink", backlink, 65 + 263, hfFits},
        {"FoxPro backlink naming its database", named, 65 + 263, hfFits},
        {"records where the backlink would be", records, 65 + 263, hfDenied},
        {"a name that never ends", unended, 65 + 263, hfDenied},
        {"one past the backlink", backlink + '\0', 65 + 264, hfDenied},
        {"eight past the terminator", Descriptors({{'C', 20, 0}}, 8), 73, hfDenied},
        {"filling the header", Descriptors({{'C', 20, 0}}, 0).substr(0, 64) + " record", 64, hfFits},
        {"dBASE 7", seven + field + '\r', 68 + 48 + 1, hfFits},
        {"dBASE 7 properties", seven + field + '\r' + area, 68 + 48 + 1 + 512, hfFits},
        {"dBASE 7, 512 bytes of records", seven + field + '\r' + std::string(512, ' '), 68 + 48 + 1 + 512, hfDenied},
    };
    for (const auto& c : Cases) {
        TFieldList list = FindFieldList(Unsigned(c.Bytes), c.Bytes.size(), c.HeaderSize);
        EXPECT_TRUE(list.Found) << c.Case;
        EXPECT_EQ(HeaderSizeFits(list, Unsigned(c.Bytes), c.Bytes.size(), c.HeaderSize, 21), c.Fit) << c.Case;
    }
}

TEST(Fields, RecordSizesHeldAgainstTheFields)
{
    TFieldList list = FindFieldList(Unsigned(Descriptors({{'C', 20, 0}, {'N', 5, 2}}, 0)), 97, 97);
    TFieldList longField = FindFieldList(Unsigned(Descriptors({{'C', 0x2C, 1}}, 0)), 65, 65);
    // {case, list, record size, fit}
    const struct { const char* Case; TFieldList List; unsigned RecordSize; TRecordSizeFit Fit; } Cases[] = {
        {"agree", list, 26, rsEqual},
        {"one byte more", list, 27, rsLarger},
        {"twice as long", list, 52, rsDenied},
        {"one short", list, 25, rsDenied},
        {"swapped bytes", list, 0x1A00, rsDenied},
        {"long field, high byte in decimals", longField, 1 + 300, rsEitherReading},
        {"long field read plainly", longField, 1 + 0x2C, rsEitherReading},
        {"between the readings", longField, 1 + 0x2C + 8, rsDenied},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(RecordSizeFits(c.List, c.RecordSize), c.Fit) << c.Case;
}

TEST(Model, ZerosAreNumbersOnlyWithBinaryNumberFields)
{
    const struct { std::string Header; bool Values; } Cases[] = {
        {Descriptors({{'C', 20, 0}, {'N', 5, 2}}, 0), false},
        {Descriptors({{'C', 20, 0}, {'I', 4, 0}}, 0, 0x30), true},
        {Descriptors({{'B', 8, 2}}, 263, 0x30), true},
        {Descriptors({{'Y', 8, 4}}, 0, 0x30), true},
        {Descriptors({{'T', 8, 0}}, 0, 0x30), false},   // a datetime of zeros is an empty one
        {Descriptors({{'I', 4, 0}}, 0).substr(0, 64), false},   // no list
    };
    for (const auto& c : Cases)
        EXPECT_EQ(ModelOfFields(FindFieldList(Unsigned(c.Header), c.Header.size(), 300)).ZerosAreNumbers, c.Values)
            << c.Header[43];
}

// The three questions of a field's type, as the model answers them: they
// differ on purpose (datetimes, blobs, null flags, memo numbers).
TEST(Model, WhatEachFieldsTypeSays)
{
    const struct { char Type; std::uint32_t Length; bool BinaryType, Character, ZerosAreNumbers, ZerosMayBeRecord; } Cases[] = {
        {'C', 10, false, true, false, false},
        {'C', 0, false, false, false, false},
        {'V', 10, false, false, false, false},
        {'N', 5, false, false, false, false},
        {'I', 4, true, false, true, true},
        {'T', 8, true, false, false, true},
        {'0', 1, true, false, false, true},
        {'W', 10, true, false, false, true},
        {'B', 8, true, false, true, true},
        {'B', 10, false, false, true, false},   // a dBASE III memo number: text, yet zeros are the number 0
        {'M', 4, true, false, false, true},
    };
    for (const auto& c : Cases) {
        TFieldList fields = TFieldList();
        fields.Found = true;
        fields.All.push_back(TFormField{1, 1, c.Length, c.Type, "F"});
        TRecordModel model = ModelOfFields(fields);
        ASSERT_EQ(model.Columns.size(), 2u) << c.Type;
        EXPECT_EQ(model.Columns[0].BinaryType, c.BinaryType) << c.Type << c.Length;
        EXPECT_EQ(model.Columns[0].Character, c.Character) << c.Type << c.Length;
        EXPECT_EQ(model.ZerosAreNumbers, c.ZerosAreNumbers) << c.Type << c.Length;
        EXPECT_EQ(model.ZerosMayBeRecord, c.ZerosMayBeRecord) << c.Type << c.Length;
        EXPECT_FALSE(model.Columns[1].BinaryType);
    }
    EXPECT_FALSE(ModelOfFields(TFieldList()).ZerosMayBeRecord);
}

// The rules of the flag convention part where a table mixes flags.
TEST(Model, FlagConventionRules)
{
    const struct { std::int64_t Real, Zeros; TFlagKind ByCounts; bool ZerosByMajority; } Cases[] = {
        {0, 0, fkNone, false}, {3, 0, fkReal, false}, {0, 3, fkZero, true},
        {2, 5, fkReal, true},   // counts put real flags first; the majority is zeros
        {4, 4, fkReal, false},
    };
    for (const auto& c : Cases) {
        EXPECT_EQ(FlagByCounts(c.Real, c.Zeros), c.ByCounts) << c.Real << "/" << c.Zeros;
        EXPECT_EQ(ZeroFlagsByMajority(c.Real, c.Zeros), c.ZerosByMajority) << c.Real << "/" << c.Zeros;
    }
    EXPECT_EQ(FlagKind(' '), fkReal);
    EXPECT_EQ(FlagKind('*'), fkReal);
    EXPECT_EQ(FlagKind(0x00), fkZero);
    EXPECT_EQ(FlagKind(0x1A), fkOther);
}

// The judge's convention is its first slot's; the model it hands to a later
// look at the end takes the convention the counts give.
TEST(Model, TheJudgeHandsOnTheConventionByCounts)
{
    Bytes = std::string(32, 'H') + std::string("\0RECAORD", 8) + " RECBORD" + " RECCORD" + "\x1a";
    Length = HoleFrom = Bytes.size();
    TJudgement judged = JudgeRecords(Make(3, 32, 8), Length, TFieldList(), Reader);
    ASSERT_TRUE(judged.Read);
    EXPECT_EQ(judged.Model.Flag, fkZero);
    EXPECT_EQ(judged.Flags.FirstOtherFlag, 1);
    EXPECT_EQ(judged.EndModel.Flag, fkReal);
    Bytes = Records(3) + "\x1a";
    Length = HoleFrom = Bytes.size();
    judged = JudgeRecords(Make(3, 32, 8), Length, TFieldList(), Reader);
    EXPECT_EQ(judged.Model.Flag, fkReal);
    EXPECT_EQ(judged.EndModel.Flag, fkReal);
}
