// Why a table cannot be corrected: the kind, and what the tool saw, each fact
// in a field of its own. app/ says the words.
#pragma once

#include <cstdint>
#include <string>

enum TRefusal {
    rfNone, rfNoRecordSize, rfSmallHeader, rfShortFile, rfTooManyRecords,
    rfRecordSizeDenied, rfHeaderSizeDenied, rfFlagDenied, rfNotATable, rfDataAfterEndMark, rfNotWritable,
    rfNoLock, rfNoRecordThere, rfFieldsOutOfForm, rfZeroFlagsUnconfirmed, rfEndMarkInsideRecord,
    rfEmptyBeforeRecords, rfUnfinishedBeforeRecords, rfTailNotABeginning, rfRecordsMoved, rfFlagsEitherWay,
    // Two readings of the same bytes, each a table's own: a complete record or
    // one never finished; a record ending in 0x1A or the end mark after bytes
    // lost; a record's beginning cut short or the end of one moved.
    rfRecordOrUnfinished, rfMarkOrUnfinished, rfEndMarkEitherWay, rfTailEitherWay, rfRepeatedRows,
};

// Where the record size is one of the fields' two readings and the flags do
// not confirm it: what the flags say of the other reading.
enum TOtherReading { orNone, orConfirmed, orDenied };

struct TRefusalReason {
    TRefusal Kind = rfNone;
    std::int64_t Offset = 0;       // the byte or slot the refusal is about
    std::int64_t Record = 0;       // the slot at Offset, counted from 1
    std::int64_t From = 0;         // an unfinished record: where its zeros or end marks begin
    std::int64_t Length = 0;       // the bytes after the last whole slot
    std::string Field;             // the field whose bytes differ from the table's records
    std::uint32_t FieldsLength = 0, LongFieldsLength = 0;   // what the fields add up to, both readings
    std::uint64_t FieldsEnd = 0;   // where the field list ends
    unsigned OtherSize = 0;        // the other reading of the record size
    TOtherReading Other = orNone;
};
