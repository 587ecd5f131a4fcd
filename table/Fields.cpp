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

#include <cstring>

namespace {

struct TLayout {
    std::size_t First, Size, Type, Length, Decimals, LongestGap;
};

const TLayout DbaseIII = {32, 32, 11, 16, 17, 263 + 1};
const TLayout Dbase7 = {68, 48, 32, 33, 34, 512 + 1};

const TLayout& LayoutOf(const unsigned char* bytes)
{
    return bytes[0] == 0x04 || bytes[0] == 0x8C ? Dbase7 : DbaseIII;
}

// The offset of the terminator, 0 when the descriptors cannot be read.
std::size_t Terminator(const unsigned char* bytes, std::size_t headerSize, const TLayout& layout)
{
    for (std::size_t at = layout.First; at < headerSize; at += layout.Size) {
        if (bytes[at] == 0x0D)
            return at;
        if (at + layout.Size > headerSize)
            break;
    }
    return 0;
}

} // namespace

TFieldsVerdict JudgeFields(const unsigned char* bytes, std::size_t headerSize, unsigned recordSize)
{
    if (headerSize < 1)
        return fvUnreadable;
    const TLayout& layout = LayoutOf(bytes);
    std::size_t end = Terminator(bytes, headerSize, layout);
    if (end == 0)
        return fvUnreadable;
    unsigned long plain = 1, withHighBytes = 1;
    for (std::size_t at = layout.First; at < end; at += layout.Size) {
        const unsigned char* field = bytes + at;
        plain += field[layout.Length];
        withHighBytes += field[layout.Length] + (field[layout.Type] == 'C' ? field[layout.Decimals] * 256u : 0u);
    }
    if (recordSize != plain && recordSize != withHighBytes)
        return fvRecordSizeDenied;
    if (headerSize - (end + 1) > layout.LongestGap)
        return fvHeaderSizeDenied;
    return fvAgree;
}

bool ZerosAreValues(const unsigned char* bytes, std::size_t headerSize)
{
    if (headerSize < 1)
        return false;
    const TLayout& layout = LayoutOf(bytes);
    std::size_t end = Terminator(bytes, headerSize, layout);
    for (std::size_t at = layout.First; end != 0 && at < end; at += layout.Size)
        if (std::strchr("IBYO+@", bytes[at + layout.Type]) && bytes[at + layout.Type] != 0)
            return true;
    return false;
}
