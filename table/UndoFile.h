// The undo file: everything a correction overwrote or cut, so that the table
// can be put back byte for byte. Pure encoding and decoding; the writing, the
// reading and the table's checks live in app/Undo.cpp.
//
// Layout (all numbers little-endian):
//   8  magic "HDRMUNDO"            2  version (1)
//   2  n, the name's length        n  the table's file name, UTF-8, no folder
//   8  volume  8  file             the table's identity when corrected
//   8  length before               8  length after (the end mark at after - 1)
//  12  header bytes before        12  header bytes after
//   1  1 when the end mark replaced a byte, 0 when the table grew by it
//   1  that byte (0 when none)
//   runs for the bytes cut, [length after, length before): each a u64 word;
//   top bit set: (word & 0x7FFF...) copies of the one byte that follows;
//   clear: word bytes of data follow. The runs add up to the bytes cut.
//   4  CRC-32 (zlib's crc32) of every byte before it.
#pragma once

#include "DbfHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern const char* const UndoExtension;   // ".hdrmend-undo"
const std::uint16_t UndoVersion = 1;

struct TUndoFacts {
    std::string TableName;
    std::uint64_t Volume = 0, File = 0;
    std::int64_t LengthBefore = 0, LengthAfter = 0;
    unsigned char HeaderBefore[DbfHeaderBytes] = {};
    unsigned char HeaderAfter[DbfHeaderBytes] = {};
    bool HadByteUnderMark = false;
    unsigned char ByteUnderMark = 0;
};

// zlib's CRC-32: from 0, or on from the CRC of the bytes before.
std::uint32_t Crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

// The bytes before the runs.
std::vector<unsigned char> EncodeUndoFacts(const TUndoFacts& facts);

// Turns the cut bytes, given in order in pieces of any size, into runs. Each
// finished piece of output goes to Sink; memory stays bounded whatever the
// length cut (a hole of 4 GiB is one run of 9 bytes).
typedef bool (*TUndoSink)(const unsigned char* bytes, std::size_t count, void* context);
struct TRunEncoder {
    TUndoSink Sink;
    void* Context;
    std::vector<unsigned char> Literal;
    unsigned char RepeatValue = 0;
    std::uint64_t RepeatCount = 0;
};
// False as soon as Sink fails.
bool EncodeRuns(TRunEncoder& encoder, const unsigned char* bytes, std::size_t count);
// count copies of value, as a hole's length is given without reading it.
bool EncodeRepeat(TRunEncoder& encoder, unsigned char value, std::uint64_t count);
bool FinishRuns(TRunEncoder& encoder);

// One run of the decoded file: Count bytes at Offset in the table, all
// Value (Data null) or the Count bytes at Data.
struct TUndoRun {
    std::int64_t Offset;
    std::uint64_t Count;
    const unsigned char* Data;
    unsigned char Value;
};

enum TUndoDecode { udOk, udNotUndoFile, udLaterVersion, udDamaged };

// runs point into bytes, which must outlive them.
TUndoDecode DecodeUndoFile(const std::vector<unsigned char>& bytes, TUndoFacts& facts, std::vector<TUndoRun>& runs);
