// Byte order of the header prefix: little-endian, RecordCount two's complement.
#include "DbfHeader.h"

// Translates the header between its 12 file bytes and TDbfHeader by shifts, so the host's byte
// order plays no part. Neither direction checks the values, and both need an array of at least 12
// bytes, since the compiler does not enforce the parameter's size.
TDbfHeader DecodeHeader(const unsigned char bytes[DbfHeaderBytes])
{
    TDbfHeader header;
    header.Version = bytes[0];
    header.Year = bytes[1];
    header.Month = bytes[2];
    header.Day = bytes[3];
    // Each byte is widened to unsigned before its shift: as an int, a top byte of 0x80 or more
    // would not fit. Four bytes of 0xFF give a count of -1.
    std::uint32_t count = std::uint32_t(bytes[4]) | std::uint32_t(bytes[5]) << 8 |
                          std::uint32_t(bytes[6]) << 16 | std::uint32_t(bytes[7]) << 24;
    // Conversion of an out-of-range unsigned value is only defined from C++20 on.
    header.RecordCount = count <= 0x7FFFFFFFu ? std::int32_t(count)
                                              : -std::int32_t(~count) - 1;
    header.HeaderSize = std::uint16_t(bytes[8] | bytes[9] << 8);
    header.RecordSize = std::uint16_t(bytes[10] | bytes[11] << 8);
    return header;
}

void EncodeHeader(const TDbfHeader& header, unsigned char bytes[DbfHeaderBytes])
{
    // Unsigned conversion wraps modulo 2^32, so -1 becomes 0xFFFFFFFF again.
    std::uint32_t count = std::uint32_t(header.RecordCount);
    bytes[0] = header.Version;
    bytes[1] = header.Year;
    bytes[2] = header.Month;
    bytes[3] = header.Day;
    for (int i = 0; i < 4; i++)
        bytes[4 + i] = static_cast<unsigned char>(count >> (8 * i));
    bytes[8] = static_cast<unsigned char>(header.HeaderSize);
    bytes[9] = static_cast<unsigned char>(header.HeaderSize >> 8);
    bytes[10] = static_cast<unsigned char>(header.RecordSize);
    bytes[11] = static_cast<unsigned char>(header.RecordSize >> 8);
}
