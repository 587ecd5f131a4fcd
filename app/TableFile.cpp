// A table that cannot be written can still be checked: an open for reading and
// writing would turn a read-only file, medium or share into "Cannot open file".
#include "TableFile.h"

#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/Fields.h"
#include "../table/Verdict.h"
#include "../table/Witness.h"

#include <algorithm>
#include <cstring>
#include <limits>

bool OpenTable(TTable& table, const std::string& path, bool checkOnly)
{
    table.Path = path;
    if (checkOnly) {
        table.Access = taCheckOnly;
        table.Open = OsOpenTable(path, false, false) == toOpened;
        if (table.Open && !OsTableIdentity(table.Identity))
            CloseTable(table);
        return table.Open;
    }
    TTableOpen opened = OsOpenTable(path, true);
    table.Access = opened == toUnlocked ? taNoLock : taWrite;
    if (opened == toNotWritable) {
        table.Access = taReadOnly;
        opened = OsOpenTable(path, false);
    }
    table.Open = opened == toOpened || opened == toUnlocked;
    if (table.Open && !OsTableIdentity(table.Identity)) {
        CloseTable(table);
        return false;
    }
    return table.Open;
}

TLook ReopenTable(TTable& table)
{
    TTableOpen opened = OsOpenTable(table.Path, true);
    table.Open = opened == toOpened || opened == toUnlocked;
    // Locks gone since the check: nothing would keep others out now.
    TFileIdentity now = {};
    if (opened != toOpened || !OsTableIdentity(now))
        return lkFailed;
    return now.Volume == table.Identity.Volume && now.File == table.Identity.File ? lkSame : lkChanged;
}

bool CloseTable(TTable& table)
{
    if (!table.Open)
        return true;
    table.Open = false;
    return OsCloseTable();
}

// File systems have reported holes over data not yet written back.
static bool NoHoles(std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    ranges.assign(1, TByteRange{from, to});
    return true;
}

// Where the record size is one of two readings that the flags do not
// confirm: do they confirm the other?
static TOtherReading LookAtOtherReading(TTable& table, const TTableReader& reader)
{
    unsigned other = OtherReading(table.Evidence.Fields, Header.RecordSize);
    if (other == 0 || FlagsConfirmSize(table.Evidence.Flags))
        return orNone;
    // Every slot under the other reading, as under the header's.
    TDbfHeader header = Header;
    header.RecordSize = static_cast<std::uint16_t>(other);
    TWitness flags = WitnessRecords(header, FileSize, WholeSlots(header, FileSize), reader, table.Evidence.Fields);
    if (!flags.Read)
        return orNone;
    return FlagsConfirmSize(flags) ? orConfirmed : orDenied;
}

TLook LookAtTable(TTable& table, TLookMode mode)
{
    static const TTableReader Reader = {OsReadTable, OsTableDataRanges};
    static const TTableReader EveryByte = {OsReadTable, NoHoles};
    std::int64_t length = 0;
    if (!OsTableLength(length))
        return lkFailed;
    if (length != FileSize)
        return lkChanged;
    std::int64_t wanted = std::min<std::int64_t>(std::int64_t(LongestHeader) + 1, length);
    table.HeaderBytes.assign(static_cast<std::size_t>(wanted), 0);
    long got = OsReadTable(0, table.HeaderBytes.data(), table.HeaderBytes.size());
    if (got < 0)
        return lkFailed;
    unsigned char first[DbfHeaderBytes];
    EncodeHeader(Header, first);
    if (got != wanted || wanted < DbfHeaderBytes || std::memcmp(first, table.HeaderBytes.data(), sizeof first) != 0)
        return lkChanged;
    const unsigned char* bytes = table.HeaderBytes.data();
    TEvidence& evidence = table.Evidence;
    evidence = TEvidence();
    evidence.Fields = FindFieldList(bytes, table.HeaderBytes.size(), Header.HeaderSize);
    evidence.HeaderFit =
        HeaderSizeFits(evidence.Fields, bytes, table.HeaderBytes.size(), Header.HeaderSize, Header.RecordSize);
    // Binary number fields make a slot of zeros a possible record of zeros.
    bool zerosAreValues = evidence.Fields.ZerosAreValues;
    const TTableReader& reader = mode == lmBeforeCut ? EveryByte : Reader;
    table.Tail = ScanTail(Header, FileSize, reader, zerosAreValues);
    if (!table.Tail.Read)
        return lkFailed;
    std::int64_t newCount = WholeSlots(Header, FileSize) - table.Tail.EmptySlots;
    // A count no header can hold is refused whatever the records say.
    if (mode == lmBeforeCut || newCount > std::numeric_limits<std::int32_t>::max())
        return lkSame;
    evidence.Flags = WitnessRecords(Header, FileSize, newCount, reader, evidence.Fields);
    if (!evidence.Flags.Read)
        return lkFailed;
    evidence.Other = LookAtOtherReading(table, reader);
    return lkSame;
}
