// What the header's own field descriptors say about HeaderSize and RecordSize.
// A repair trusts both sizes completely: a record size or header size that is
// off by a flipped bit or swapped bytes would have it cut whole records. Where
// the descriptors can be read, they must agree before anything is written.
#pragma once

#include <cstddef>

enum TFieldsVerdict {
    fvUnreadable,         // not in a known layout: nothing to hold the sizes against
    fvAgree,
    fvRecordSizeDenied,   // the fields add up to another record length
    fvHeaderSizeDenied,   // the header ends further after its terminator than any writer puts it
};

// bytes: the whole header, HeaderSize bytes from offset 0.
TFieldsVerdict JudgeFields(const unsigned char* bytes, std::size_t headerSize, unsigned recordSize);

// True when the descriptors can be read and a field stores numbers in binary
// (Visual FoxPro's I, B, Y, dBASE 7's O, + and @): there, bytes of zero are
// the value 0, not an empty field, and a slot of zeros after a real deletion
// flag may be a record.
bool ZerosAreValues(const unsigned char* bytes, std::size_t headerSize);
