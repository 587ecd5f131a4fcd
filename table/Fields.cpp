// What real field lists look like, from the 304 tables of our corpus of real
// files as collected (tests/corpus keeps the 278 whose sources allow it to
// be shared; the counts below are of all 304). Layouts: 32-byte descriptors from offset 32, and for
// dBASE 7 (type bytes 0x04 and 0x8C) 48-byte ones from offset 68. The list
// ends at a descriptor boundary with 0x0D (291 tables), 0x0A (5: shapelib,
// PostGIS, DBD-XBase) or 0x00 (2: javadbf's bug-77 table, a mapshaper one), or
// with nothing where it fills the header exactly (1, javadbf's bug-77 table).
//
// A descriptor: the name's first byte is a visible character, neither a blank
// nor '*' (a record's deletion flag) and its bytes up to a NUL are no control
// characters (names may fill all their bytes, and bytes after the NUL are
// often garbage); the type is a capital letter, a digit, '+' or '@' (the
// corpus holds C N M D F I L T O 0 Y V B G W Q + @ 7 X); the length is not 0
// but for a character field (a long one keeps its high byte in its decimals,
// and PostGIS writes a field of width 0).
//
// Where the header ends after the list, counted from just past the
// terminator: 32-byte layout, 0 bytes (179 tables), 1 byte of 0x00 (31), or
// 263 bytes (Visual FoxPro's backlink area, 78, also in a dBASE III table it
// wrote); 48-byte layout, 0 (8) or 512 (2, a field properties area). Nothing
// else was seen. What those bytes hold: the padding byte is 0x00 (31 of 31);
// Visual FoxPro's area is zeros (59) or the name of the database container it
// belongs to, visible bytes ending in a NUL, zeros after it (19, all ".dbc");
// dBASE 7's properties are described below.
//
// Record sizes: 1 + the fields' lengths. Clipper and its kin keep the high
// byte of a long character field's length in its decimals; other writers
// leave junk there (javadbf's bug-64 table), so where the two readings differ
// neither is certain.
#include "Fields.h"

#include "Dbf.h"

#include <algorithm>
#include <cstring>

namespace {

struct TLayout {
    std::size_t First, Size, NameBytes, Type, Length, Decimals, Area;
};

const TLayout DbaseIII = {32, 32, 11, 11, 16, 17, 263};
const TLayout Dbase7 = {68, 48, 32, 32, 33, 34, 512};

bool PlausibleDescriptor(const unsigned char* d, const TLayout& layout)
{
    if (d[0] <= 0x20 || d[0] == DeletedFlag || d[0] == 0x7F)
        return false;
    for (std::size_t i = 0; i < layout.NameBytes && d[i] != 0; i++)
        if (d[i] < 0x20 || d[i] == 0x7F)
            return false;
    unsigned char type = d[layout.Type];
    bool knownType = (type >= 'A' && type <= 'Z') || (type >= '0' && type <= '9') || type == '+' || type == '@';
    return knownType && (d[layout.Length] != 0 || type == 'C');
}

// dBASE 7's field properties: the array of standard properties begins at
// offset 16 of the area (both corpus tables), and the area ends in 0x1A.
bool PropertiesArea(const unsigned char* area, std::size_t available)
{
    return available >= Dbase7.Area && area[2] == 16 && area[3] == 0 && area[Dbase7.Area - 1] == EndMark;
}

// Zeros, or a name of visible bytes that ends inside the area, then zeros.
bool BacklinkArea(const unsigned char* area, std::size_t length)
{
    std::size_t at = 0;
    if (area[0] > 0x20)
        while (at < length && area[at] >= 0x20 && area[at] != 0x7F)
            at++;
    if (at == length)
        return false;
    return AllZero(area + at, static_cast<std::int64_t>(length - at));
}

bool Terminator(unsigned char byte)
{
    return byte == 0x0D || byte == 0x0A || byte == 0x00;
}

} // namespace

TFieldList FindFieldList(const unsigned char* bytes, std::size_t available, unsigned headerSize)
{
    TFieldList list = {};
    if (available < 1)
        return list;
    list.Dbase7 = bytes[0] == 0x04 || bytes[0] == 0x8C;
    const TLayout& layout = list.Dbase7 ? Dbase7 : DbaseIII;
    list.Length = list.LongLength = 1;
    std::size_t at = layout.First, fields = 0;
    for (;; at += layout.Size, fields++) {
        if (at >= available || at > LongestHeader)
            return TFieldList();
        if (Terminator(bytes[at])) {
            list.Terminated = true;
            list.End = at + 1;
            break;
        }
        // No terminator: the header ends where the list does.
        if (at == headerSize && fields > 0) {
            list.End = at;
            break;
        }
        if (at + layout.Size > available || !PlausibleDescriptor(bytes + at, layout))
            return TFieldList();
        const unsigned char* d = bytes + at;
        char type = static_cast<char>(d[layout.Type]);
        unsigned length = d[layout.Length];
        unsigned longLength = length + (type == 'C' ? d[layout.Decimals] * 256u : 0u);
        list.Length += length;
        list.LongLength += longLength;
        TFormField field = {list.Length - length, list.LongLength - longLength, length, type, {}};
        std::memcpy(field.Name, d, std::min<std::size_t>(layout.NameBytes, sizeof field.Name - 1));
        list.All.push_back(field);
        if (type == 'N' || type == 'F' || (type == 'D' && length == DateLength) ||
            (type == 'L' && length == LogicalLength) || (type == 'M' && length == MemoPointerLength))
            list.Forms.push_back(field);
        else if (CharacterField(field))
            list.Texts.push_back(field);
    }
    // A table without fields (a shapefile without attributes) is a terminator
    // alone; a byte of zeros there is no list.
    list.Found = fields > 0 || (list.Terminated && bytes[at] != 0x00);
    return list.Found ? list : TFieldList();
}

bool TextField(const TFormField& field)
{
    return std::strchr("CVNFDL", field.Type) != nullptr ||
           (std::strchr("MBG", field.Type) != nullptr && field.Length == MemoPointerLength);
}

bool ZeroIsNumber(char type)
{
    return type != 0 && std::strchr("IBYO+@", type) != nullptr;
}

bool CharacterField(const TFormField& field)
{
    return field.Type == 'C' && field.Length > 0;
}

THeaderFit HeaderSizeFits(const TFieldList& list, const unsigned char* bytes, std::size_t available,
                          unsigned headerSize, unsigned recordSize)
{
    if (!list.Found)
        return hfDenied;
    const TLayout& layout = list.Dbase7 ? Dbase7 : DbaseIII;
    if (headerSize == list.End + layout.Area && list.Terminated) {
        if (available < headerSize)
            return hfDenied;
        bool area = list.Dbase7 ? PropertiesArea(bytes + list.End, available - list.End)
                                : BacklinkArea(bytes + list.End, layout.Area);
        return area ? hfFits : hfDenied;
    }
    // One padding byte of 0x00 after the terminator.
    bool padded = list.End < available && bytes[list.End] == 0x00;
    if (!list.Dbase7 && list.Terminated && headerSize == list.End + 1)
        return padded ? hfFits : hfDenied;
    if (headerSize != list.End)
        return hfDenied;
    if (!padded || list.Dbase7)
        return hfFits;
    // A first slot that holds nothing tells neither reading from the other;
    // the records after it must.
    for (std::size_t i = list.End + 1; i < list.End + recordSize && i < available; i++)
        if (!Filler(bytes[i]))
            return hfIfZeroFlags;
    return hfFits;
}

TRecordSizeFit RecordSizeFits(const TFieldList& list, unsigned recordSize)
{
    if (recordSize == list.Length || recordSize == list.LongLength)
        return list.Length == list.LongLength ? rsEqual : rsEitherReading;
    // A padding byte or a few after each record; never twice what the fields need.
    if (recordSize > list.LongLength && recordSize < 2 * list.LongLength)
        return rsLarger;
    return rsDenied;
}

// From the corpus: of 1,016,870 N values, 9,324 F, 37,968 D, 4,685 L and
// 94,522 dBASE III memo numbers in the records of its sound tables, two do
// not have these forms: a date "NotAYear" (a reader's test of a bad value)
// and a logical "2" (javadbf). Allowed because real writers write them:
// thousands commas (mapshaper, php-xbase), NULs after a number (dbase-rs),
// logicals "1" and "0" (javadbf).
// A table may hold such junk: what counts is how much of it there is
// (Plan.cpp).
bool ValueHasForm(const TFormField& field, const unsigned char* value)
{
    std::uint32_t length = field.Length, blanks = 0, zeros = 0, digits = 0;
    for (std::uint32_t i = 0; i < length; i++) {
        blanks += value[i] == ' ';
        zeros += value[i] == 0x00;
        digits += value[i] >= '0' && value[i] <= '9';
    }
    if (blanks == length || zeros == length)
        return true;
    switch (field.Type) {
    case 'D':
        return digits == length;
    case 'L':
        return std::strchr("TtFfYyNn?01", value[0]) != nullptr && value[0] != 0;
    case 'M': {
        // A block number, right-aligned or zero-filled.
        std::uint32_t begin = 0;
        while (begin < length && value[begin] == ' ')
            begin++;
        return digits == length - begin;
    }
    default:
        break;
    }
    // A number: blanks around it (FoxPro 2 put some on both sides), NULs
    // after it (some writers), a sign, digits with commas, a point, an
    // exponent; or asterisks where it did not fit. Never blanks inside it: a
    // record out of place puts two numbers, or a number and the next
    // field's padding, into one field.
    std::uint32_t begin = 0, end = length;
    while (end > 0 && value[end - 1] == 0x00)
        end--;
    while (end > begin && value[end - 1] == ' ')
        end--;
    while (begin < end && value[begin] == ' ')
        begin++;
    std::uint32_t at = begin, stars = 0, digitsSeen = 0;
    for (std::uint32_t i = begin; i < end; i++)
        stars += value[i] == '*';
    if (stars > 0 && stars == end - begin)
        return true;
    auto digitRun = [&](bool commas) {
        while (at < end && ((value[at] >= '0' && value[at] <= '9') || (commas && value[at] == ','))) {
            digitsSeen += value[at] != ',';
            at++;
        }
    };
    if (at < end && (value[at] == '+' || value[at] == '-'))
        at++;
    digitRun(true);
    if (at < end && value[at] == '.') {
        at++;
        digitRun(false);
    }
    if (digitsSeen > 0 && at < end && (value[at] == 'e' || value[at] == 'E')) {
        at++;
        if (at < end && (value[at] == '+' || value[at] == '-'))
            at++;
        std::uint32_t before = digitsSeen;
        digitRun(false);
        if (digitsSeen == before)
            return false;
    }
    return at == end && digitsSeen > 0;

}
