// Layouts: dBASE III and its descendants keep 32-byte descriptors from offset
// 32; dBASE 7 (type bytes 0x04 and 0x8C) keeps 48-byte ones from offset 68. A
// 0x0D byte where the next descriptor would begin ends the list.
//
// The record length the fields describe is 1 (the deletion flag) plus their
// lengths. Clipper and others keep the high byte of a long character field's
// length in its decimal count, so for type C both readings are accepted.
//
// The bytes after the terminator, measured over the 304 tables of our corpus
// of real files: none or one (a padding byte) for every writer; 263 for Visual
// FoxPro's backlink area (also in a dBASE III table it wrote); 512 for two
// dBASE 7 tables. The header may end at most one byte after those areas.
#include "Fields.h"

namespace {

struct TLayout {
    std::size_t First, Size, Type, Length, Decimals, LongestGap;
};

const TLayout DbaseIII = {32, 32, 11, 16, 17, 263 + 1};
const TLayout Dbase7 = {68, 48, 32, 33, 34, 512 + 1};

} // namespace

TFieldsVerdict JudgeFields(const unsigned char* bytes, std::size_t headerSize, unsigned recordSize)
{
    if (headerSize < 1)
        return fvUnreadable;
    const TLayout& layout = bytes[0] == 0x04 || bytes[0] == 0x8C ? Dbase7 : DbaseIII;
    unsigned long plain = 1, withHighBytes = 1;
    std::size_t at = layout.First;
    for (;; at += layout.Size) {
        if (at >= headerSize)
            return fvUnreadable;
        if (bytes[at] == 0x0D)
            break;
        if (at + layout.Size > headerSize)
            return fvUnreadable;
        const unsigned char* field = bytes + at;
        plain += field[layout.Length];
        withHighBytes += field[layout.Length] + (field[layout.Type] == 'C' ? field[layout.Decimals] * 256u : 0u);
    }
    if (recordSize != plain && recordSize != withHighBytes)
        return fvRecordSizeDenied;
    if (headerSize - (at + 1) > layout.LongestGap)
        return fvHeaderSizeDenied;
    return fvAgree;
}
