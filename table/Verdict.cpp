// A negative record count never agrees, whatever the length: the header says a
// thing no table can be, even where the arithmetic happens to come out even.
#include "Verdict.h"

#include <algorithm>

std::int64_t WholeSlots(const TDbfHeader& header, std::int64_t fileSize)
{
    if (header.RecordSize == 0 || fileSize < header.HeaderSize)
        return 0;
    return (fileSize - header.HeaderSize) / header.RecordSize;
}

std::int64_t VouchedSlots(const TDbfHeader& header)
{
    // A record without fields is its flag byte alone, and a byte that is no
    // flag is no record, whatever the count says: nothing can be lost by it.
    return header.RecordSize == 1 ? 0 : std::max<std::int64_t>(header.RecordCount, 0);
}

TVerdict JudgeTable(const TDbfHeader& header, std::int64_t fileSize, std::int64_t dropped, bool tornFlag)
{
    TVerdict verdict = {};
    std::int64_t headerAndMarker = std::int64_t(header.HeaderSize) + 1;
    verdict.Expected = SlotOffset(header, header.RecordCount) + 1;
    verdict.Consistent = header.RecordCount >= 0 && verdict.Expected == fileSize && dropped == 0 && !tornFlag;
    verdict.Countable = header.RecordSize != 0;
    if (!verdict.Countable)
        return verdict;
    // The count shown is the count a repair writes: the whole slots after the
    // header, less those at the end that hold no record. The bytes shown set
    // one end-of-file byte aside, so a table whose writer never adds one shows
    // -1 there, not a record less. A file shorter than its header keeps the
    // plain quotient; C++ division truncates toward zero and the remainder
    // takes the dividend's sign, as the report has always shown them.
    if (fileSize >= header.HeaderSize)
        verdict.RealCount = WholeSlots(header, fileSize) - dropped;
    else
        verdict.RealCount = (fileSize - headerAndMarker) / header.RecordSize;
    verdict.Remainder = (fileSize - headerAndMarker) - verdict.RealCount * header.RecordSize;
    return verdict;
}
