// A table that cannot be written can still be checked: an open for reading and
// writing would turn a read-only file, medium or share into "Cannot open file".
#include "TableFile.h"

#include "Report.h"
#include "../platform/Platform.h"
#include "../table/Dbf.h"
#include "../table/DbfHeader.h"
#include "../table/Fields.h"

#include <algorithm>
#include <cstring>

bool OpenTable(TTable& table, const std::string& path, bool checkOnly, bool noLinks)
{
    table.Path = path;
    table.Shown = ShownFileName(path, OsPathSeparators());
    table.ShownOut = ShownFileName(OsNameForOutput(path), OsPathSeparators());
    if (checkOnly) {
        table.Access = taCheckOnly;
        bool open = OsOpenTable(table.File, table.OpenFailure, path, false, false, noLinks) == toOpened;
        if (open && !OsTableIdentity(table.File.Get(), table.Identity, table.OpenFailure)) {
            GiveBack(table);
            return false;
        }
        return open;
    }
    TTableOpen opened = OsOpenTable(table.File, table.OpenFailure, path, true, true, noLinks);
    table.Access = opened == toUnlocked ? taNoLock : taWrite;
    if (opened == toNotWritable) {
        table.Access = taReadOnly;
        opened = OsOpenTable(table.File, table.OpenFailure, path, false, true, noLinks);
    }
    bool open = opened == toOpened || opened == toUnlocked;
    // No identity, no table: nothing could later tell it from another file.
    if (open && !OsTableIdentity(table.File.Get(), table.Identity, table.OpenFailure)) {
        GiveBack(table);
        return false;
    }
    return open;
}

void GiveBack(TTable& table)
{
    table.File.Close();
}

bool CloseWritten(TTable& table)
{
    return table.File.Close();
}

std::string TableErrorText(const TTable& table)
{
    return OsErrorText(table.File.Get());
}

// The length and the first bytes (count of them), read again: lfChanged
// where they are no longer those of the first read.
static TLookFailure ReadAgain(TTable& table, std::vector<unsigned char>& bytes, std::size_t count)
{
    std::int64_t length = 0;
    if (!OsTableLength(table.File.Get(), length))
        return lfRead;
    if (length != table.Size)
        return lfChanged;
    bytes.assign(std::min(count, PrefixBytes(length)), 0);
    long got = OsReadTable(table.File.Get(), 0, bytes.data(), bytes.size());
    if (got < 0)
        return lfRead;
    unsigned char first[DbfHeaderBytes];
    EncodeHeader(table.Header, first);
    if (got != static_cast<long>(bytes.size()) || bytes.size() < DbfHeaderBytes ||
        std::memcmp(first, bytes.data(), sizeof first) != 0)
        return lfChanged;
    return lfNone;
}

// The start the open read, or where it could not, read now and kept: one
// read of it per open.
static TLookFailure Prefix(TTable& table, std::vector<unsigned char>& bytes)
{
    std::size_t wanted = PrefixBytes(table.Size);
    if (table.Start.size() < wanted) {
        // Kept only whole: a read that failed part way is no start.
        std::vector<unsigned char> start;
        TLookFailure failure = ReadAgain(table, start, wanted);
        if (failure != lfNone)
            return failure;
        table.Start.swap(start);
    }
    bytes.assign(table.Start.begin(), table.Start.begin() + static_cast<std::ptrdiff_t>(wanted));
    return lfNone;
}

static TTableAccessors Accessors(TTable& table)
{
    auto prefix = [](void* context, std::vector<unsigned char>& bytes) {
        return Prefix(*static_cast<TTable*>(context), bytes);
    };
    return TTableAccessors{OsTableReader(table.File.Get()), prefix, &table};
}

// What a correction of the table could do, as the assessment plans it:
// write it, and hold its lock.
static TAssessAsk AskOf(const TTable& table)
{
    TAssessAsk ask;
    ask.Writable = table.Access != taReadOnly;
    ask.Lockable = table.Access != taNoLock;
    return ask;
}

const TAssessment& AssessTable(TTable& table, bool scan, TScanProgress progress, bool correctsNow)
{
    TAssessAsk ask = AskOf(table);
    ask.Scan = scan;
    ask.Progress = progress;
    TTableAccessors accessors = Accessors(table);
    table.Assessment = Assess(table.Header, table.Size, table.Start, accessors, ask);
    const TAssessment& assessed = table.Assessment;
    // Read before the close, which has words of its own.
    if (assessed.Failure != lfNone)
        table.LookFailure = OsErrorText(table.File.Get());
    if (assessed.Failure != lfNone || assessed.Sound || assessed.Plan.Refusal.Kind != rfNone || !correctsNow)
        table.File.Close();
    return assessed;
}

// Opens it again for writing, after a question, and learns which file it
// is now (now). False: no open, or no lock any more, the table given back and
// why in the system's words ("" where the open got no lock).
static bool ReopenTable(TTable& table, TFileIdentity& now, std::string& why)
{
    TTableOpen opened = OsOpenTable(table.File, table.OpenFailure, table.Path, true);
    table.Access = opened == toOpened ? taWrite : taNoLock;
    // Nothing of the new open is read yet: the look reads its start anew.
    table.Start.clear();
    // Locks gone since the check: nothing would keep others out now.
    if (opened != toOpened || !OsTableIdentity(table.File.Get(), now, table.OpenFailure)) {
        why = table.OpenFailure;
        GiveBack(table);
        return false;
    }
    return true;
}

// The length and the first 12 bytes read again, then the table flushed: file
// systems have reported holes over data not yet written back; after a flush
// the system knows where the data is, and a hole of gigabytes is the zeros
// it reads as, without reading it.
static TLookFailure HeaderAgain(TTable& table)
{
    std::vector<unsigned char> bytes;
    TLookFailure failure = ReadAgain(table, bytes, DbfHeaderBytes);
    if (failure == lfNone && !OsSyncTable(table.File.Get()))
        return lfRead;
    return failure;
}

TConfirmation ConfirmBeforeCut(TTable& table, bool reopen, std::string& why)
{
    TConfirmAsk confirm;
    confirm.Reopened = reopen;
    confirm.Checked = confirm.Now = table.Identity;
    if (reopen && !ReopenTable(table, confirm.Now, why))
        return cfNotOpened;
    confirm.Again = [](void* context) { return HeaderAgain(*static_cast<TTable*>(context)); };
    TTableAccessors accessors = Accessors(table);
    TAssessAsk ask = AskOf(table);
    TLookFailure failure = Confirm(table.Header, table.Size, table.Assessment, accessors, ask, confirm);
    if (failure == lfNone)
        return cfSame;
    if (failure == lfChanged)
        return cfChanged;
    why = OsErrorText(table.File.Get());
    return cfNotRead;
}

TWriteFailure WriteCorrection(TTable& table, const TRepairPlan& plan)
{
    TOsFile* file = table.File.Get();
    if (!OsWriteTable(file, 0, plan.HeaderAfter, sizeof plan.HeaderAfter) ||
        !OsWriteTable(file, plan.MarkerOffset, &EndMark, 1))
        return wfWrite;
    if (!OsSetTableLength(file, plan.MarkerOffset + 1))
        return wfLength;
    if (!OsSyncTable(file) || !table.File.Close())
        return wfWrite;
    return wfNone;
}
