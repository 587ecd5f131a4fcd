// A table that cannot be written can still be checked: an open for reading and
// writing would turn a read-only file, medium or share into "Cannot open file".
#include "TableFile.h"

#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/Fields.h"
#include "../table/Verdict.h"

#include <algorithm>
#include <cstring>
#include <limits>

bool OpenTable(const std::string& path, TTableAccess& access)
{
    TTableOpen opened = OsOpenTable(path, true);
    access = opened == toUnlocked ? taNoLock : taWrite;
    if (opened == toNotWritable) {
        access = taReadOnly;
        opened = OsOpenTable(path, false);
    }
    return opened == toOpened || opened == toUnlocked;
}

// File systems have reported holes over data not yet written back.
static bool NoHoles(std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    ranges.assign(1, TByteRange{from, to});
    return true;
}

TLook LookAtTable(TTableLook& look, TLookMode mode)
{
    static const TTableReader Reader = {OsReadTable, OsTableDataRanges};
    static const TTableReader EveryByte = {OsReadTable, NoHoles};
    std::int64_t length = 0;
    if (!OsTableLength(length))
        return lkFailed;
    if (length != FileSize)
        return lkChanged;
    std::int64_t wanted = std::min<std::int64_t>(std::int64_t(LongestHeader) + 1, length);
    look.HeaderBytes.assign(static_cast<std::size_t>(wanted), 0);
    long got = OsReadTable(0, look.HeaderBytes.data(), look.HeaderBytes.size());
    if (got < 0)
        return lkFailed;
    unsigned char first[DbfHeaderBytes];
    EncodeHeader(Header, first);
    if (got != wanted || wanted < DbfHeaderBytes || std::memcmp(first, look.HeaderBytes.data(), sizeof first) != 0)
        return lkChanged;
    const unsigned char* bytes = look.HeaderBytes.data();
    TEvidence& evidence = look.Evidence;
    evidence.Fields = FindFieldList(bytes, look.HeaderBytes.size(), Header.HeaderSize);
    evidence.HeaderSizeFits =
        HeaderSizeFits(evidence.Fields, bytes, look.HeaderBytes.size(), Header.HeaderSize, Header.RecordSize);
    // Binary number fields make a slot of zeros a possible record of zeros.
    bool zerosAreValues = evidence.Fields.ZerosAreValues;
    const TTableReader& reader = mode == lmBeforeCut ? EveryByte : Reader;
    look.Tail = ScanTail(Header, FileSize, reader, zerosAreValues);
    if (!look.Tail.Read)
        return lkFailed;
    std::int64_t newCount = WholeSlots(Header, FileSize) - look.Tail.EmptySlots;
    // A count no header can hold is refused whatever the flags say.
    if (mode == lmBeforeCut || newCount > std::numeric_limits<std::int32_t>::max())
        return lkSame;
    TRecordSizeFit fit = RecordSizeFits(evidence.Fields, Header.RecordSize);
    bool everySlot = evidence.Fields.Found && evidence.HeaderSizeFits && (fit == rsLarger || fit == rsEitherReading);
    evidence.Flags = WitnessFlags(Header, FileSize, newCount, reader, zerosAreValues, everySlot);
    return evidence.Flags.Read ? lkSame : lkFailed;
}
