// A table that cannot be written can still be checked: an open for reading and
// writing would turn a read-only file, medium or share into "Cannot open file".
#include "TableFile.h"

#include "Tables.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/Fields.h"
#include "../table/Judge.h"

#include <algorithm>
#include <cstring>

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

TTableState ReopenTable(TTable& table)
{
    TTableOpen opened = OsOpenTable(table.Path, true);
    table.Open = opened == toOpened || opened == toUnlocked;
    // Locks gone since the check: nothing would keep others out now.
    TFileIdentity now = {};
    if (opened != toOpened || !OsTableIdentity(now))
        return tsFailed;
    return now.Volume == table.Identity.Volume && now.File == table.Identity.File ? tsSame : tsChanged;
}

bool CloseTable(TTable& table)
{
    if (!table.Open)
        return true;
    table.Open = false;
    return OsCloseTable();
}

static const TTableReader Reader = {OsReadTable, OsTableDataRanges};

// Where the record size is one of two readings that the flags do not
// confirm: do they confirm the other?
static TOtherReading LookAtOtherReading(const TEvidence& evidence)
{
    unsigned other = OtherReading(evidence.Fields, Header.RecordSize);
    if (other == 0 || FlagsConfirmSize(evidence.Records))
        return orNone;
    // Every slot under the other reading, as under the header's.
    TDbfHeader header = Header;
    header.RecordSize = static_cast<std::uint16_t>(other);
    TJudgement records = JudgeRecords(header, FileSize, evidence.Fields, Reader);
    if (!records.Read)
        return orNone;
    return FlagsConfirmSize(records) ? orConfirmed : orDenied;
}

// The length and the header bytes, read again: tsChanged where they are no
// longer those of Header and FileSize.
static TTableState ReadHeaderBytes(TTable& table)
{
    std::int64_t length = 0;
    if (!OsTableLength(length))
        return tsFailed;
    if (length != FileSize)
        return tsChanged;
    std::int64_t wanted = std::min<std::int64_t>(std::int64_t(LongestHeader) + 1, length);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(wanted), 0);
    long got = OsReadTable(0, bytes.data(), bytes.size());
    if (got < 0)
        return tsFailed;
    unsigned char first[DbfHeaderBytes];
    EncodeHeader(Header, first);
    if (got != wanted || wanted < DbfHeaderBytes || std::memcmp(first, bytes.data(), sizeof first) != 0)
        return tsChanged;
    if (!table.HeaderBytes.empty() && bytes != table.HeaderBytes)
        return tsChanged;
    table.HeaderBytes.swap(bytes);
    return tsSame;
}

TTableState LookAtTable(TTable& table)
{
    table.HeaderBytes.clear();
    TTableState state = ReadHeaderBytes(table);
    if (state != tsSame)
        return state;
    const unsigned char* bytes = table.HeaderBytes.data();
    TEvidence& evidence = table.Evidence;
    evidence = TEvidence();
    evidence.Fields = FindFieldList(bytes, table.HeaderBytes.size(), Header.HeaderSize);
    evidence.HeaderFit =
        HeaderSizeFits(evidence.Fields, bytes, table.HeaderBytes.size(), Header.HeaderSize, Header.RecordSize);
    evidence.Records = JudgeRecords(Header, FileSize, evidence.Fields, Reader);
    if (!evidence.Records.Read)
        return tsFailed;
    evidence.Other = LookAtOtherReading(evidence);
    return tsSame;
}

TTableState LookBeforeCut(TTable& table)
{
    TTableState state = ReadHeaderBytes(table);
    if (state != tsSame)
        return state;
    // File systems have reported holes over data not yet written back; after
    // a flush the system knows where the data is, and a hole of gigabytes is
    // the zeros it reads as, without reading it.
    if (!OsSyncTable())
        return tsFailed;
    const TJudgement& checked = table.Evidence.Records;
    TJudgement again = JudgeEndAgain(Header, FileSize, table.Evidence.Fields, checked, Reader);
    if (!again.Read)
        return tsFailed;
    return again.Kept == checked.Kept && again.Records.Kind == checked.Records.Kind ? tsSame : tsChanged;
}
