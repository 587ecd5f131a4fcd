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


// The length and the header bytes, read again: lfChanged where they are no
// longer those of the first read, or (compare) of the check's look.
static TLookFailure ReadHeaderBytes(TTable& table, std::vector<unsigned char>& bytes, bool compare)
{
    std::int64_t length = 0;
    if (!OsTableLength(table.File, length))
        return lfRead;
    if (length != table.Size)
        return lfChanged;
    std::int64_t wanted = std::min<std::int64_t>(std::int64_t(LongestHeader) + 1, length);
    bytes.assign(static_cast<std::size_t>(wanted), 0);
    long got = OsReadTable(table.File, 0, bytes.data(), bytes.size());
    if (got < 0)
        return lfRead;
    unsigned char first[DbfHeaderBytes];
    EncodeHeader(table.Header, first);
    if (got != wanted || wanted < DbfHeaderBytes || std::memcmp(first, bytes.data(), sizeof first) != 0)
        return lfChanged;
    if (compare && bytes != table.Assessment.Prefix)
        return lfChanged;
    return lfNone;
}

TTableAccessors TableAccessors(TTable& table)
{
    auto prefix = [](void* context, std::vector<unsigned char>& bytes) {
        return ReadHeaderBytes(*static_cast<TTable*>(context), bytes, false);
    };
    return TTableAccessors{OsTableReader(table.File), prefix, &table};
}

static TTableState StateOf(TLookFailure failure)
{
    return failure == lfNone ? tsSame : failure == lfChanged ? tsChanged : tsFailed;
}

TTableState LookAtTable(TTable& table)
{
    TAssessment& look = table.Assessment;
    look.Prefix.clear();
    TLookFailure failure = ReadHeaderBytes(table, look.Prefix, false);
    if (failure != lfNone)
        return StateOf(failure);
    return LookAtTableBytes(table.Header, table.Size, look.Prefix.data(), look.Prefix.size(),
                            OsTableReader(table.File), look.Evidence)
               ? tsSame
               : tsFailed;
}

TTableState LookBeforeCut(TTable& table)
{
    std::vector<unsigned char> bytes;
    TLookFailure failure = ReadHeaderBytes(table, bytes, !table.Assessment.Prefix.empty());
    if (failure != lfNone)
        return StateOf(failure);
    // File systems have reported holes over data not yet written back; after
    // a flush the system knows where the data is, and a hole of gigabytes is
    // the zeros it reads as, without reading it.
    if (!OsSyncTable(table.File))
        return tsFailed;
    const TEvidence& evidence = table.Assessment.Evidence;
    const TJudgement& checked = evidence.Records;
    TJudgement again = JudgeEndAgain(table.Header, table.Size, evidence.Fields, checked, OsTableReader(table.File));
    if (!again.Read)
        return tsFailed;
    return SameEnd(checked, again) ? tsSame : tsChanged;
}
