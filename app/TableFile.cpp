// A table that cannot be written can still be checked: an open for reading and
// writing would turn a read-only file, medium or share into "Cannot open file".
#include "TableFile.h"

#include "Report.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/Fields.h"
#include "../table/Judge.h"

#include <algorithm>
#include <cstring>

bool OpenTable(TTable& table, const std::string& path, bool checkOnly, bool noLinks)
{
    table.Path = path;
    table.Shown = ShownFileName(path, OsPathSeparators());
    table.ShownOut = ShownFileName(OsNameForOutput(path), OsPathSeparators());
    if (checkOnly) {
        table.Access = taCheckOnly;
        table.Open = OsOpenTable(table.File, path, false, false, noLinks) == toOpened;
        if (table.Open && !OsTableIdentity(table.File, table.Identity))
            CloseTable(table);
        return table.Open;
    }
    TTableOpen opened = OsOpenTable(table.File, path, true, true, noLinks);
    table.Access = opened == toUnlocked ? taNoLock : taWrite;
    if (opened == toNotWritable) {
        table.Access = taReadOnly;
        opened = OsOpenTable(table.File, path, false, true, noLinks);
    }
    table.Open = opened == toOpened || opened == toUnlocked;
    if (table.Open && !OsTableIdentity(table.File, table.Identity)) {
        CloseTable(table);
        return false;
    }
    return table.Open;
}

TTableState ReopenTable(TTable& table)
{
    TTableOpen opened = OsOpenTable(table.File, table.Path, true);
    table.Open = opened == toOpened || opened == toUnlocked;
    table.Access = opened == toOpened ? taWrite : taNoLock;
    // Locks gone since the check: nothing would keep others out now.
    TFileIdentity now = {};
    if (opened != toOpened || !OsTableIdentity(table.File, now))
        return tsFailed;
    return MatchIdentity(now, table.Identity) == imSame ? tsSame : tsChanged;
}

bool CloseTable(TTable& table)
{
    if (!table.Open)
        return true;
    table.Open = false;
    return OsCloseTable(table.File);
}


// The length and the header bytes, read again: tsChanged where they are no
// longer those of the first read.
static TTableState ReadHeaderBytes(TTable& table)
{
    std::int64_t length = 0;
    if (!OsTableLength(table.File, length))
        return tsFailed;
    if (length != table.Size)
        return tsChanged;
    std::int64_t wanted = std::min<std::int64_t>(std::int64_t(LongestHeader) + 1, length);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(wanted), 0);
    long got = OsReadTable(table.File, 0, bytes.data(), bytes.size());
    if (got < 0)
        return tsFailed;
    unsigned char first[DbfHeaderBytes];
    EncodeHeader(table.Header, first);
    if (got != wanted || wanted < DbfHeaderBytes || std::memcmp(first, bytes.data(), sizeof first) != 0)
        return tsChanged;
    if (!table.HeaderBytes.empty() && bytes != table.HeaderBytes)
        return tsChanged;
    table.HeaderBytes.swap(bytes);
    return tsSame;
}

TTableState LookAtTable(TTable& table, bool endOnly)
{
    table.HeaderBytes.clear();
    TTableState state = ReadHeaderBytes(table);
    if (state != tsSame)
        return state;
    return LookAtTableBytes(table.Header, table.Size, table.HeaderBytes.data(), table.HeaderBytes.size(),
                            OsTableReader(table.File), table.Evidence, endOnly)
               ? tsSame
               : tsFailed;
}

TTableState LookAtEnd(const TTable& table)
{
    const TDbfHeader& header = table.Header;
    std::int64_t from = std::max<std::int64_t>(header.HeaderSize, table.Size - 1 - header.RecordSize);
    if (header.RecordCount == 0)
        from = table.Size - 1;
    std::size_t count = static_cast<std::size_t>(table.Size - from);
    if (static_cast<std::int64_t>(table.SmallWhole.size()) == table.Size)
        return EndLooksWhole(table.SmallWhole.data() + from, count) ? tsSame : tsChanged;
    std::vector<unsigned char> bytes(count);
    if (OsReadTable(table.File, from, bytes.data(), bytes.size()) != static_cast<long>(bytes.size()))
        return tsFailed;
    return EndLooksWhole(bytes.data(), bytes.size()) ? tsSame : tsChanged;
}

TTableState LookBeforeCut(TTable& table)
{
    TTableState state = ReadHeaderBytes(table);
    if (state != tsSame)
        return state;
    // File systems have reported holes over data not yet written back; after
    // a flush the system knows where the data is, and a hole of gigabytes is
    // the zeros it reads as, without reading it.
    if (!OsSyncTable(table.File))
        return tsFailed;
    const TJudgement& checked = table.Evidence.Records;
    TJudgement again = JudgeEndAgain(table.Header, table.Size, table.Evidence.Fields, checked, OsTableReader(table.File));
    if (!again.Read)
        return tsFailed;
    return SameEnd(checked, again) ? tsSame : tsChanged;
}
