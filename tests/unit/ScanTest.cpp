// The full scan over an in-memory table without a field list (every byte of
// a record judged on its own): the runs it names, in its own words, what it
// takes for the table's own convention, the cap on runs, a failed read.
#include "../../table/Scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

static std::string Bytes;
static std::int64_t LargestReadSeen;
static bool FailReads;

static long ReadAt(void*, std::int64_t offset, void* buffer, std::size_t count)
{
    if (FailReads)
        return -1;
    LargestReadSeen = std::max<std::int64_t>(LargestReadSeen, count);
    std::int64_t end = std::min<std::int64_t>(Bytes.size(), offset + count);
    std::copy(Bytes.begin() + offset, Bytes.begin() + end, static_cast<char*>(buffer));
    return static_cast<long>(std::max<std::int64_t>(0, end - offset));
}

static bool DataRanges(void*, std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    ranges.assign(1, TByteRange{from, to});
    return true;
}

static const TTableReader Reader = {ReadAt, DataRanges, nullptr};

// A header of 32 bytes that holds no field list, then `count` records of
// `size` bytes: each flag, then letters; and the end mark.
static TDbfHeader Table(int count, int size, char flag = ' ')
{
    Bytes.assign(32, 'H');
    for (int i = 0; i < count; i++)
        Bytes += flag + std::string(size - 1, char('A' + i % 26));
    Bytes += '\x1a';
    return TDbfHeader{3, 104, 11, 23, count, 32, std::uint16_t(size)};
}

static std::string Runs(const TDbfHeader& header)
{
    TScanResult scan = ScanRecords(header, ModelOfFields(TFieldList()), Reader, ScannedSlots(header, Bytes.size()));
    EXPECT_TRUE(scan.Read);
    std::string text;
    for (const TScanRun& run : scan.Runs)
        text += (text.empty() ? "" : "|") + ScanRunText(run);
    return text;
}

TEST(Scan, RunsInTheTablesOwnWords)
{
    const struct {
        const char* Name;
        char Flag;
        int ZerosFrom, ZerosTo;     // bytes made zero
        int FlagAt;                 // a record whose flag becomes 'X'; 0 none
        const char* Runs;
    } Cases[] = {
        {"sound", ' ', 0, 0, 0, ""},
        {"a sector lost", ' ', 512, 1024, 0, "records 8 to 16: zeros from offset 512 to 1024, their data lost"},
        {"a page lost", ' ', 4096, 8192, 0, "records 64 to 128: zeros from offset 4096 to 8192, their data lost"},
        // Zeros not from a boundary are no lost sector; their flags are out of place.
        {"zeros from inside a sector", ' ', 520, 1000, 0,
         "records 9 to 16: not where the header's sizes put them (no deletion flag)"},
        {"a foreign flag", ' ', 0, 0, 50, "record 50: not where the header's sizes put it (no deletion flag)"},
        {"every flag 0x00", '\0', 0, 0, 0, ""},
        {"every flag 0x00, a page lost", '\0', 4096, 8192, 0,
         "records 64 to 128: zeros from offset 4096 to 8192, their data lost"},
        {"deleted rows", '*', 0, 0, 0, ""},
    };
    for (const auto& c : Cases) {
        TDbfHeader header = Table(400, 64, c.Flag);
        std::fill(Bytes.begin() + c.ZerosFrom, Bytes.begin() + c.ZerosTo, '\0');
        if (c.FlagAt > 0)
            Bytes[32 + (c.FlagAt - 1) * 64] = 'X';
        EXPECT_EQ(Runs(header), c.Runs) << c.Name;
    }
}

TEST(Scan, TheZerosARecordHoldsAreNoLoss)
{
    // Every record's last 600 bytes are zeros (text padded with NULs), and
    // hold a block of zeros at the same place in every record: a block that
    // reaches no other byte of a record is no finding.
    TDbfHeader header = Table(64, 1024);
    for (int i = 0; i < 64; i++)
        std::fill(Bytes.begin() + 32 + i * 1024 + 424, Bytes.begin() + 32 + (i + 1) * 1024, '\0');
    EXPECT_EQ(Runs(header), "");
    // Where the flag and the letters are zeros too, the data is lost.
    std::fill(Bytes.begin() + 5120, Bytes.begin() + 5632, '\0');
    EXPECT_EQ(Runs(header), "records 5 to 6: zeros from offset 4608 to 6144, their data lost");
}

TEST(Scan, ReadsAreLargeButBoundedAndAFailedOneIsNoVerdict)
{
    TDbfHeader header = Table(40000, 100);
    LargestReadSeen = 0;
    EXPECT_EQ(Runs(header), "");
    EXPECT_LE(LargestReadSeen, LargestRead + 100);
    EXPECT_GE(LargestReadSeen, 64 * 1024);
    FailReads = true;
    EXPECT_FALSE(ScanRecords(header, ModelOfFields(TFieldList()), Reader, 40000).Read);
    FailReads = false;
}

TEST(Scan, RunsBeyondTheCapAreCounted)
{
    // A foreign flag every 20th record: runs 17 records apart or more stay apart.
    TDbfHeader header = Table(40000, 4);
    for (int i = 0; i < 40000; i += 20)
        Bytes[32 + i * 4] = 'X';
    TScanResult scan = ScanRecords(header, ModelOfFields(TFieldList()), Reader, 40000);
    EXPECT_EQ(scan.Runs.size(), MostScanRuns);
    EXPECT_EQ(scan.RunsLeftOut, 2000 - std::int64_t(MostScanRuns));
    EXPECT_EQ(ScanRunText(scan.Runs[1]), "record 21: not where the header's sizes put it (no deletion flag)");
    // Closer together, they are one run.
    for (int i = 0; i < 40000; i += 10)
        Bytes[32 + i * 4] = 'X';
    scan = ScanRecords(header, ModelOfFields(TFieldList()), Reader, 40000);
    ASSERT_EQ(scan.Runs.size(), 1u);
    EXPECT_EQ(ScanRunText(scan.Runs[0]), "records 1 to 39991: not where the header's sizes put them (no deletion flag)");
}
