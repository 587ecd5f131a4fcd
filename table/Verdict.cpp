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

bool HasUnvouchedSlots(const TDbfHeader& header, std::int64_t fileSize)
{
    return header.RecordSize > 0 && WholeSlots(header, fileSize) > VouchedSlots(header);
}

TVerdict JudgeTable(const TDbfHeader& header, std::int64_t fileSize, std::int64_t emptySlots)
{
    TVerdict verdict = {};
    std::int64_t headerAndMarker = std::int64_t(header.HeaderSize) + 1;
    verdict.Expected = std::int64_t(header.RecordSize) * header.RecordCount + headerAndMarker;
    verdict.Consistent = header.RecordCount >= 0 && verdict.Expected == fileSize;
    verdict.Countable = header.RecordSize != 0;
    if (!verdict.Countable)
        return verdict;
    // C++ division truncates toward zero and the remainder takes the
    // dividend's sign, as the report has always shown them.
    verdict.RealCount = (fileSize - headerAndMarker) / header.RecordSize;
    // The report sets the last byte aside as the end-of-file byte, the slots do
    // not; the empty slots are dropped from the slots, so the count shown is at
    // most what they leave.
    std::int64_t kept = WholeSlots(header, fileSize) - emptySlots;
    if (emptySlots > 0 && kept < verdict.RealCount)
        verdict.RealCount = kept;
    verdict.Remainder = (fileSize - headerAndMarker) - verdict.RealCount * header.RecordSize;
    return verdict;
}
