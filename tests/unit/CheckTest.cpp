// The verdict in 64-bit arithmetic, and the file name shown by each platform's rule.
#include "../../table/Check.h"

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
        {1250, 193, 72, 90193, false, 1249, 71},
        {1250, 193, 72, 0, false, -2, -50},          // the size query found nothing
        {5, 1000, 100, 500, false, -5, -1},          // shorter than its header
        {-1, 193, 72, 90194, false, 1250, 0},
        {7, 65535, 10, 65536 + 70, true, 7, 0},
        {70000, 193, 65535, 292482898, false, 4462, 65534},  // would wrap in 32 bits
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
        EXPECT_TRUE(JudgeTable(Make(count, 193, 0), 194).Consistent);
        TVerdict verdict = JudgeTable(Make(count, 193, 0), 195);
        EXPECT_FALSE(verdict.Consistent);
        EXPECT_FALSE(verdict.Countable);
    }
}

static bool NoLeadBytes(unsigned char) { return false; }
// Stands in for a double-byte code page whose lead bytes are 0x81 to 0x9F.
static bool ShiftJisLead(unsigned char byte) { return byte >= 0x81 && byte <= 0x9F; }

TEST(Check, ShownFileName)
{
    const struct { const char* Path; const char* Separators; bool (*Lead)(unsigned char); const char* Shown; } Cases[] = {
        {"C:\\DATA\\CLIENTS.DBF", "\\:", NoLeadBytes, "CLIENTS.DBF"},
        {"D:CLIENTS.DBF", "\\:", NoLeadBytes, "CLIENTS.DBF"},
        {"CLIENTS.DBF", "\\:", NoLeadBytes, "CLIENTS.DBF"},
        {"..\\DATA/CLIENTS.DBF", "\\:", NoLeadBytes, "DATA/CLIENTS.DBF"},
        {"C:\\DATA\\", "\\:", NoLeadBytes, ""},
        // 0x95 0x5C is one character whose second byte happens to be a backslash.
        {"C:\\\x95\x5C.DBF", "\\:", ShiftJisLead, "\x95\x5C.DBF"},
        {"C:\\\x95\x5C.DBF", "\\:", NoLeadBytes, ".DBF"},
        {"/data/CLIENTS.DBF", "/", NoLeadBytes, "CLIENTS.DBF"},
        {"a\\b:c.dbf", "/", NoLeadBytes, "a\\b:c.dbf"},
        {"dir/", "/", NoLeadBytes, ""},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(ShownFileName(c.Path, c.Separators, c.Lead), c.Shown) << c.Path;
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
              "  Real number of the records: 1249(+71 bytes)\r\n\r\n");
    TDbfHeader zero = Make(4, 193, 0);
    std::string text = BuildReport("T.DBF", zero, 300, JudgeTable(zero, 300));
    EXPECT_NE(text.find("\r\n  Real number of the records: cannot be counted, the record size is 0\r\n\r\n"),
              std::string::npos) << text;
}
