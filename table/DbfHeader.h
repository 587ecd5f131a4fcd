// The first 12 bytes of a DBF table: what hdrmend first reads of a table.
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
