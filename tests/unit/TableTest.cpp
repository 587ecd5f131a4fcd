// The slots that hold no record, found by the tail scan over an in-memory table
// (holes included), and the field descriptors held against the sizes.
#include "../../table/Fields.h"
#include "../../table/TailScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

// The table the reader serves: Bytes up to HoleFrom, zeros (a hole) after it.
static std::string Bytes;
static std::int64_t Length, HoleFrom;
static int Reads;
static std::int64_t LargestRead;

static long ReadAt(std::int64_t offset, void* buffer, std::size_t count)
{
    Reads++;
    LargestRead = std::max<std::int64_t>(LargestRead, count);
    std::int64_t end = std::min<std::int64_t>(Length, offset + count);
    char* into = static_cast<char*>(buffer);
    for (std::int64_t at = offset; at < end; at++)
        into[at - offset] = at < std::int64_t(Bytes.size()) ? Bytes[at] : '\0';
    return static_cast<long>(std::max<std::int64_t>(0, end - offset));
}

static bool DataRanges(std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    ranges.clear();
    if (from < HoleFrom)
        ranges.push_back({from, std::min(to, HoleFrom)});
    return true;
}

static const TTableReader Reader = {ReadAt, DataRanges};

static TDbfHeader Make(std::int32_t count, int headerSize, int recordSize)
{
    return TDbfHeader{3, 104, 11, 23, count, std::uint16_t(headerSize), std::uint16_t(recordSize)};
}

// A header of 32 bytes, then records of 8 bytes: ' ' flag and 7 letters.
static std::string Records(int count)
{
    std::string text(32, 'H');
    for (int i = 0; i < count; i++)
        text += std::string(" REC") + char('A' + i % 26) + "ORD";
    return text;
}

TEST(TailScan, DropsOnlyTrailingEmptySlotsBeyondTheHeadersCount)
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
        {"never below the header's count", 4, Zero + Zero, 1},
        {"inside the header's count", 5, Zero + Zero, 0},
        {"negative count counts as 0", -7, Zero, 1},
        {"data only in a slot's last byte", 3, Zero + std::string(7, '\0') + "x" + Zero + Zero, 2},
        {"a flag byte alone is no data", 3, Zero + std::string("\x2a") + std::string(7, '\0') + Zero, 3},
    };
    for (const auto& c : Cases) {
        Bytes = Records(3) + c.Tail;
        Length = HoleFrom = Bytes.size();
        TTailScan scan = ScanTail(Make(c.Count, 32, 8), Length, Reader);
        EXPECT_TRUE(scan.Read) << c.Case;
        EXPECT_EQ(scan.EmptySlots, c.Empty) << c.Case;
    }
}

TEST(TailScan, NegativeCountStopsAtTheFirstRecordWithData)
{
    Bytes = Records(3) + std::string(16, '\0');
    Length = HoleFrom = Bytes.size();
    EXPECT_EQ(ScanTail(Make(-1, 32, 8), Length, Reader).EmptySlots, 2);
    Bytes = std::string(32, 'H') + std::string(40, '\0');
    Length = HoleFrom = Bytes.size();
    EXPECT_EQ(ScanTail(Make(0, 32, 8), Length, Reader).EmptySlots, 5);
}

TEST(TailScan, ReadsNothingWithoutSlotsBeyondTheCountOrWithRecordSizeOne)
{
    const struct { TDbfHeader Header; std::int64_t Length; } Cases[] = {
        {Make(3, 32, 8), 32 + 3 * 8 + 1},   // consistent
        {Make(5, 32, 8), 32 + 3 * 8 + 1},   // fewer slots than the count
        {Make(3, 32, 1), 32 + 90},          // no byte after the flag
        {Make(3, 32, 0), 32 + 90},
        {Make(3, 64, 8), 40},               // shorter than its header
    };
    for (const auto& c : Cases) {
        Bytes = std::string(32, 'H');
        Length = HoleFrom = c.Length;
        Reads = 0;
        TTailScan scan = ScanTail(c.Header, c.Length, Reader);
        EXPECT_EQ(scan.EmptySlots, 0);
        EXPECT_EQ(Reads, 0);
    }
}

TEST(TailScan, HolesAreNotReadAndLongRunsAreReadInLargeBlocks)
{
    // Three records, then 4 GiB of hole: one read of the last record's slot region.
    Bytes = Records(3);
    Length = 32 + 3 * 8 + (4LL << 30);
    HoleFrom = Bytes.size();
    Reads = 0;
    TTailScan scan = ScanTail(Make(1, 32, 8), Length, Reader);
    EXPECT_EQ(scan.EmptySlots, (4LL << 30) / 8);
    EXPECT_EQ(Reads, 1);
    // 16 MiB of written zeros after the records: a few large reads, not one per slot.
    Bytes = Records(3) + std::string(16 << 20, '\0');
    Length = HoleFrom = Bytes.size();
    Reads = 0;
    LargestRead = 0;
    scan = ScanTail(Make(3, 32, 8), Length, Reader);
    EXPECT_EQ(scan.EmptySlots, (16 << 20) / 8);
    EXPECT_LE(Reads, 4 + 16);   // growing to 1 MiB, then 1 MiB each
    EXPECT_GE(LargestRead, 64 * 1024);
}

TEST(TailScan, WithBinaryNumberFieldsAFlaggedSlotOfZerosIsARecord)
{
    // A Visual FoxPro table of integers: " " + four zero bytes is the value 0.
    const std::string Flagged = std::string(" ") + std::string(7, '\0'), Deleted = "*" + std::string(7, '\0');
    const std::string Zero(8, '\0');
    // {case, bytes after 3 records, zeros are values, empty slots}
    const struct { const char* Case; std::string Tail; bool ZerosAreValues; std::int64_t Empty; } Cases[] = {
        {"record of zeros", Flagged + Zero, true, 1},
        {"deleted record of zeros", Deleted + Zero + Zero, true, 2},
        {"the same without binary fields", Flagged + Zero, false, 2},
        {"no real flag: still no record", std::string("\x1a") + std::string(7, '\0') + Zero, true, 2},
    };
    for (const auto& c : Cases) {
        Bytes = Records(3) + c.Tail;
        Length = HoleFrom = Bytes.size();
        EXPECT_EQ(ScanTail(Make(3, 32, 8), Length, Reader, c.ZerosAreValues).EmptySlots, c.Empty) << c.Case;
    }
}

static long FailingRead(std::int64_t, void*, std::size_t) { return -1; }

TEST(TailScan, AFailedReadIsReported)
{
    Bytes = Records(3) + std::string(16, '\0');
    Length = HoleFrom = Bytes.size();
    TTableReader failing = {FailingRead, DataRanges};
    EXPECT_FALSE(ScanTail(Make(1, 32, 8), Length, failing).Read);
}

// A dBASE III header with the given fields (type, length, decimals) and the
// given bytes between the terminator and the header's end.
static std::string Descriptors(std::initializer_list<std::array<int, 3>> fields, int gap, unsigned char version = 3)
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
    return header + '\r' + std::string(gap, '\0');
}

TEST(Fields, SizesHeldAgainstTheDescriptors)
{
    const auto unsigned_ = [](const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); };
    // {case, header bytes, record size, verdict}
    const struct { const char* Case; std::string Header; unsigned RecordSize; TFieldsVerdict Verdict; } Cases[] = {
        {"agree", Descriptors({{'C', 20, 0}, {'N', 5, 2}}, 0), 26, fvAgree},
        {"padding byte", Descriptors({{'C', 20, 0}}, 1), 21, fvAgree},
        {"FoxPro backlink", Descriptors({{'C', 20, 0}}, 263, 0x30), 21, fvAgree},
        {"long character field, high byte in decimals", Descriptors({{'C', 0x2C, 1}}, 0), 1 + 300, fvAgree},
        {"long field read plainly also agrees", Descriptors({{'C', 0x2C, 1}}, 0), 1 + 0x2C, fvAgree},
        {"record size with swapped bytes", Descriptors({{'C', 20, 0}}, 0), 0x1500, fvRecordSizeDenied},
        {"record size one bit off", Descriptors({{'C', 20, 0}}, 0), 21 + 256, fvRecordSizeDenied},
        {"decimals of a number are not a length", Descriptors({{'N', 10, 1}}, 0), 1 + 10 + 256, fvRecordSizeDenied},
        {"header far beyond its terminator", Descriptors({{'C', 20, 0}}, 2048), 21, fvHeaderSizeDenied},
        {"just beyond the backlink", Descriptors({{'C', 20, 0}}, 265), 21, fvHeaderSizeDenied},
        {"no terminator inside the header", Descriptors({{'C', 20, 0}}, 0).substr(0, 64), 21, fvUnreadable},
        {"terminator not on a boundary", std::string(32, '\3') + std::string(5, 'x') + '\r' + std::string(26, 'x'),
         21, fvUnreadable},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(JudgeFields(unsigned_(c.Header), c.Header.size(), c.RecordSize), c.Verdict) << c.Case;
}

TEST(Fields, ZerosAreValuesOnlyWithBinaryNumberFields)
{
    const struct { std::string Header; bool Values; } Cases[] = {
        {Descriptors({{'C', 20, 0}, {'N', 5, 2}}, 0), false},
        {Descriptors({{'C', 20, 0}, {'I', 4, 0}}, 0, 0x30), true},
        {Descriptors({{'B', 8, 2}}, 263, 0x30), true},
        {Descriptors({{'Y', 8, 4}}, 0, 0x30), true},
        {Descriptors({{'T', 8, 0}}, 0, 0x30), false},   // a datetime of zeros is an empty one
        {Descriptors({{'I', 4, 0}}, 0).substr(0, 64), false},   // unreadable
    };
    for (const auto& c : Cases)
        EXPECT_EQ(ZerosAreValues(reinterpret_cast<const unsigned char*>(c.Header.data()), c.Header.size()), c.Values)
            << c.Header[43];
}

TEST(Fields, DbaseSevenLayout)
{
    std::string header(68, '\0');
    header[0] = 0x04;
    std::string field(48, '\0');
    field[32] = 'C';
    field[33] = 30;
    header += field + field + '\r';
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(header.data());
    EXPECT_EQ(JudgeFields(bytes, header.size(), 61), fvAgree);
    EXPECT_EQ(JudgeFields(bytes, header.size(), 31), fvRecordSizeDenied);
    std::string padded = header + std::string(512, '\0');
    EXPECT_EQ(JudgeFields(reinterpret_cast<const unsigned char*>(padded.data()), padded.size(), 61), fvAgree);
    header[0] = 0x03;   // read as dBASE III, the same bytes describe nothing sensible
    EXPECT_NE(JudgeFields(bytes, header.size(), 61), fvAgree);
}
