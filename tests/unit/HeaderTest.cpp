// The 12-byte header prefix: decoding on any host byte order, and a round trip.
#include "../../table/DbfHeader.h"

#include <gtest/gtest.h>

#include <cstring>

// Feeds hand-written 12-byte prefixes to DecodeHeader, compares the fields one by one, then has
// EncodeHeader turn the result back into the same bytes. Fields come through raw, with no range
// check: month 13 and day 32 decode as they stand.
TEST(DbfHeader, DecodesLittleEndianSignedCount)
{
    // Multi-byte fields have their lowest byte first: E2 04 00 00 is 0x04E2, 1250. FF bytes
    // throughout give a count of -1 but sizes of 65535.
    const struct {
        unsigned char Bytes[12];
        int Version, Year, Month, Day;
        std::int32_t Count;
        int HeaderSize, RecordSize;
    } Cases[] = {
        {{0x03, 0x68, 0x0B, 0x17, 0xE2, 0x04, 0x00, 0x00, 0xC1, 0x00, 0x48, 0x00}, 3, 104, 11, 23, 1250, 193, 72},
        {{0xF5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 245, 0, 0, 0, -1, 65535, 65535},
        {{0x30, 255, 13, 32, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0x01, 0x00}, 48, 255, 13, 32, INT32_MIN, 256, 1},
        {{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, 0, 0, 0, 0, INT32_MAX, 0, 0},
    };
    for (const auto& c : Cases) {
        TDbfHeader header = DecodeHeader(c.Bytes);
        EXPECT_EQ(header.Version, c.Version);
        EXPECT_EQ(header.Year, c.Year);
        EXPECT_EQ(header.Month, c.Month);
        EXPECT_EQ(header.Day, c.Day);
        EXPECT_EQ(header.RecordCount, c.Count);
        EXPECT_EQ(header.HeaderSize, c.HeaderSize);
        EXPECT_EQ(header.RecordSize, c.RecordSize);
        unsigned char again[12];
        EncodeHeader(header, again);
        EXPECT_EQ(std::memcmp(again, c.Bytes, 12), 0) << "round trip of count " << c.Count;
    }
}
