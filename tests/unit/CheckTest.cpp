// The verdict in 64-bit arithmetic, the report's lines, and the file name shown
// by each platform's rule.
#include "../../app/Report.h"
#include "../../table/Verdict.h"

#include <gtest/gtest.h>

static TDbfHeader Make(std::int32_t count, int headerSize, int recordSize)
{
    TDbfHeader header = {3, 104, 11, 23, count, std::uint16_t(headerSize), std::uint16_t(recordSize)};
    return header;
}

TEST(Check, VerdictAndRealCount)
{
    const struct {
        std::int32_t Count; int HeaderSize, RecordSize; std::int64_t FileSize;
        bool Consistent; std::int64_t RealCount, Remainder;
    } Cases[] = {
        {1250, 193, 72, 90194, true, 1250, 0},
        {1250, 193, 72, 91058, false, 1262, 0},
        {1251, 193, 72, 90233, false, 1250, 39},
        {1250, 193, 72, 90193, false, 1250, -1},     // no end-of-file byte: no record less
        {1250, 193, 72, 0, false, -2, -50},          // the size query found nothing
        {5, 1000, 100, 500, false, -5, -1},          // shorter than its header
        {-1, 193, 72, 90194, false, 1250, 0},
        {-1, 65, 32, 34, false, -1, 0},             // a negative count never agrees
        {7, 65535, 10, 65536 + 70, true, 7, 0},
        {70000, 193, 65535, 292482898, false, 4463, -1},     // would wrap in 32 bits
        {70000, 193, 65535, 4587450194LL, true, 70000, 0},
        {0, 193, 72, 4294967396LL, false, 59652322, 18},     // 4 GiB + 100 bytes
    };
    for (const auto& c : Cases) {
        TVerdict verdict = JudgeTable(Make(c.Count, c.HeaderSize, c.RecordSize), c.FileSize);
        EXPECT_EQ(verdict.Consistent, c.Consistent) << c.FileSize;
        EXPECT_TRUE(verdict.Countable);
        EXPECT_EQ(verdict.RealCount, c.RealCount) << c.FileSize;
        EXPECT_EQ(verdict.Remainder, c.Remainder) << c.FileSize;
    }
}

TEST(Check, RecordSizeZeroIsConsistentOnlyAtHeaderPlusOne)
{
    for (std::int32_t count : {0, 1, 1000, -1}) {
        EXPECT_EQ(JudgeTable(Make(count, 193, 0), 194).Consistent, count >= 0);
        TVerdict verdict = JudgeTable(Make(count, 193, 0), 195);
        EXPECT_FALSE(verdict.Consistent);
        EXPECT_FALSE(verdict.Countable);
    }
}

TEST(Check, EmptySlotsAtTheEndAreNotCounted)
{
    // {count, header, record, size, empty slots, real count, remainder}
    const struct {
        std::int32_t Count; int HeaderSize, RecordSize; std::int64_t FileSize, Empty, RealCount, Remainder;
    } Cases[] = {
        {1250, 193, 72, 90194 + 3 * 72, 3, 1250, 216},        // three slots of zeros and one zero byte
        {1250, 193, 72, 90193 + 72, 1, 1250, 71},             // one slot of zeros, no end-of-file byte
        {1249, 193, 1, 193 + 1250 + 1, 1, 1250, 0},           // one-byte records, the end-of-file byte
        {1250, 193, 72, 90193 + 2 * 72, 2, 1250, 143},
        {1250, 193, 72, 90194 + 3 * 72, 1, 1252, 72},
        {1250, 193, 72, 90194 + 3 * 72, 0, 1253, 0},
    };
    for (const auto& c : Cases) {
        TDbfHeader header = Make(c.Count, c.HeaderSize, c.RecordSize);
        TVerdict verdict = JudgeTable(header, c.FileSize, c.Empty);
        EXPECT_FALSE(verdict.Consistent);
        EXPECT_EQ(verdict.RealCount, c.RealCount) << c.FileSize << "/" << c.Empty;
        EXPECT_EQ(verdict.Remainder, c.Remainder) << c.FileSize << "/" << c.Empty;
    }
}

TEST(Check, ShownFileName)
{
    const struct { const char* Path; const char* Separators; const char* Shown; } Cases[] = {
        {"C:\\DATA\\CLIENTS.DBF", "\\:", "CLIENTS.DBF"},
        {"D:CLIENTS.DBF", "\\:", "CLIENTS.DBF"},
        {"CLIENTS.DBF", "\\:", "CLIENTS.DBF"},
        {"..\\DATA/CLIENTS.DBF", "\\:", "DATA/CLIENTS.DBF"},
        {"C:\\DATA\\", "\\:", ""},
        // Names are UTF-8 inside the tool on every platform: no byte of a
        // multi-byte character is ever a separator.
        {"C:\\\xE8\xA1\xA8.DBF", "\\:", "\xE8\xA1\xA8.DBF"},
        {"/data/CLIENTS.DBF", "/", "CLIENTS.DBF"},
        {"a\\b:c.dbf", "/", "a\\b:c.dbf"},
        {"dir/", "/", ""},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(ShownFileName(c.Path, c.Separators), c.Shown) << c.Path;
}

TEST(Check, ReportLinesOnAMismatchAndOnRecordSizeZero)
{
    TDbfHeader header = Make(1250, 193, 72);
    header.Month = 13;
    header.Day = 7;
    EXPECT_EQ(BuildReport("T.DBF", header, 90193, JudgeTable(header, 90193)),
              "  File : T.DBF\r\n  Type : 3\r\n  Last update : 7/13/2004  -  Error\r\n"
              "  Record count: 1250\r\n  Header size : 193\r\n  Record size : 72\r\n"
              "  File size   : 90193\r\n\r\n  Error :\r\n"
              "  Number of the records specified in the header: 1250\r\n"
              "  Real number of the records: 1250(+-1 bytes)\r\n\r\n");
    TDbfHeader zero = Make(4, 193, 0);
    std::string text = BuildReport("T.DBF", zero, 300, JudgeTable(zero, 300));
    EXPECT_NE(text.find("\r\n  Real number of the records: cannot be counted, the record size is 0\r\n\r\n"),
              std::string::npos) << text;
}
