// The first 12 bytes of a DBF table and the table's length: all hdrmend needs
// to judge a table, and the one copy of them that the run works on.
#pragma once

#include <cstdint>

struct TDbfHeader {
    std::uint8_t Version;
    std::uint8_t Year;
    std::uint8_t Month;
    std::uint8_t Day;
    std::int32_t RecordCount;
    std::uint16_t HeaderSize;
    std::uint16_t RecordSize;
};
// The fields fall on their natural alignment, so the record is as packed as it
// lies in the file; the bytes themselves always go through Decode/Encode.
static_assert(sizeof(TDbfHeader) == 12, "TDbfHeader must be the 12 bytes of the file");

const int DbfHeaderBytes = 12;

// Little-endian on every host.
TDbfHeader DecodeHeader(const unsigned char bytes[DbfHeaderBytes]);
void EncodeHeader(const TDbfHeader& header, unsigned char bytes[DbfHeaderBytes]);

extern TDbfHeader Header;
// Measured on the same open file that gave Header; kept in 64 bits so that
// tables of 2 GiB and more are judged by their real length, never a wrapped one.
extern std::int64_t FileSize;
