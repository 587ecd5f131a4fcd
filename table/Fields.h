// The table's field list, found in its own bytes, and what it says about
// HeaderSize and RecordSize. A repair trusts both sizes completely: a record
// size or header size off by a flipped bit or a writer's slip would have it
// cut whole records, or leave every record at the wrong offset. Where a list
// can be found, both sizes must stand where real writers put them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// No header is longer than this, so no field list reaches beyond it.
const std::size_t LongestHeader = 65535;

// How much of a table of this size its start is: its header, and as far past
// it as a field list may reach. A table no longer is read whole by the one
// read, the end that the check looks at next with it.
inline std::size_t PrefixBytes(std::int64_t size)
{
    return static_cast<std::size_t>(size < std::int64_t(LongestHeader) + 1 ? size : std::int64_t(LongestHeader) + 1);
}

// A field, where it lies in a record: one whose bytes have a fixed form
// (ValueHasForm), or a character field.
struct TFormField {
    std::uint32_t Offset;        // from the record's first byte, its flag
    std::uint32_t LongOffset;    // the same, long character fields read as Clipper reads them
    std::uint32_t Length;
    char Type;                   // 'N', 'F', 'D', 'L', 'M' (a dBASE III memo's block number) or 'C'
    char Name[12];               // as the descriptor spells it, NUL-terminated
};

struct TFieldList {
    bool Found;
    bool Dbase7;                 // 48-byte descriptors from offset 68
    bool Terminated;             // false: the list fills the header exactly
    std::size_t End;             // just after the list and its terminator byte
    std::uint32_t Length;        // 1 (the deletion flag) + the fields' lengths
    std::uint32_t LongLength;    // the same, a character field's decimals read as its length's high byte
    std::vector<TFormField> Forms;
    std::vector<TFormField> Texts;   // the character fields
    std::vector<TFormField> All;     // every field, in order
};

// Where the fields' two readings differ, a record size of at least the long
// one reads them the long way: every offset after a long character field,
// and where the fields end, follow it.
inline bool LongReading(const TFieldList& list, unsigned recordSize)
{
    return list.LongLength != list.Length && recordSize >= list.LongLength;
}
inline std::uint32_t FieldOffset(const TFormField& field, bool longReading)
{
    return longReading ? field.LongOffset : field.Offset;
}
inline std::uint32_t FieldsLength(const TFieldList& list, bool longReading)
{
    return longReading ? list.LongLength : list.Length;
}

// What a field's type tells of its bytes: three questions, three answers,
// apart where one answer for all would change what the tool decides.
//
// Text (characters, Visual FoxPro's varchar, numbers, dates, logicals,
// dBASE III memo numbers), which writers pad with blanks, or binary, where
// every byte, 0x00 and 0x1A too, may be a value: the record model
// (Model.h) asks it of each field (TColumnModel::BinaryType, for the judge of
// a run of zeros or an end mark) and of the whole list (only binary fields: a
// record may be all zeros after its flag).
bool TextField(const TFormField& field);
// A binary number (I, B, Y, O, + and @), whose bytes of zero are the number
// 0, a value its writer meant: one such field makes a vouched slot of a real
// flag and nothing but zeros and end marks a record (TRecordModel's
// ZerosAreNumbers). Fewer types than the binary ones: zeros in a datetime
// (T), a blob's block (W) or the null flags (0) say that nothing is there,
// as in a slot never written.
// B counts at any length, a dBASE III memo number of 10 bytes too.
bool ZeroIsNumber(char type);
// A character field ('C', of some length): values that begin with their
// text, where a leading blank is a habit of the table to learn (Texts).
// Numbers are right-aligned, and dates, logicals and memo numbers have their
// forms (ValueHasForm). Visual FoxPro's varchar is text too, but was never
// held to that habit; taking it in would refuse tables that pass today.
bool CharacterField(const TFormField& field);

// bytes: the file from offset 0, as far as it was read (the list may go on
// past a damaged HeaderSize, up to LongestHeader + 1 bytes are useful).
TFieldList FindFieldList(const unsigned char* bytes, std::size_t available, unsigned headerSize);

// Does headerSize stand exactly where real writers put it after this list,
// with what they put between the two? hfIfZeroFlags: a header that ends at
// the terminator, followed by 0x00: either the first record, flagged 0x00 as
// octave-io flags every record, or a padding byte with a header size one
// short. Only records flagged 0x00 throughout tell the first
// (RefusalByRecords in Plan.cpp).
enum THeaderFit { hfDenied, hfFits, hfIfZeroFlags };
THeaderFit HeaderSizeFits(const TFieldList& list, const unsigned char* bytes, std::size_t available,
                          unsigned headerSize, unsigned recordSize);

// Does a field's value have its type's form? Numbers: blanks, digits, signs,
// a point or comma, an exponent for F, asterisks for a number that did not
// fit; dates: eight digits or nothing; logicals: one of "TtFfYyNn?01" or
// nothing; memo block numbers: digits and blanks. Nothing: all blanks or all
// zeros. value holds field.Length bytes.
bool ValueHasForm(const TFormField& field, const unsigned char* value);
// Fixed-form values a slot must hold before most of them out of their forms
// say it is no record where the sizes put one: one value alone is junk as
// often as a record out of place.
const std::int64_t ValuesToDeny = 2;

enum TRecordSizeFit { rsEqual, rsEitherReading, rsLarger, rsDenied };

// rsEitherReading: the size is one of two readings of a long character field.
// rsLarger: a few bytes more than the fields need, a real layout too. Both
// only where the records' flags confirm them (RefusalBySizeFit in
// Plan.cpp, by FlagsConfirmSize).
TRecordSizeFit RecordSizeFits(const TFieldList& list, unsigned recordSize);
