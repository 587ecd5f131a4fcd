// Writing the undo file. It must be whole and on the disk, its name in its
// folder too, before the table's first byte changes: a power cut after that
// leaves a table that the undo can always put back. A file that could not be
// finished is removed again, so that no half undo file is ever taken for one.
#include "Undo.h"

#include "Notices.h"
#include "Report.h"
#include "Say.h"
#include "../platform/Platform.h"
#include "../table/UndoFile.h"
#include "../table/UndoFit.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Cuts longer than this are read by their data ranges.
static const std::int64_t LongCut = std::int64_t(1) << 20;

namespace {

// The undo file's bytes on their way out, in blocks, with their checksum.
struct TUndoOut {
    TOsFile* File;
    std::vector<unsigned char> Block;
    std::uint32_t Crc = 0;
};

bool Flush(TUndoOut& out)
{
    bool ok = out.Block.empty() || OsWriteUndoFile(out.File, out.Block.data(), out.Block.size());
    out.Block.clear();
    return ok;
}

bool Sink(const unsigned char* bytes, std::size_t count, void* context)
{
    TUndoOut& out = *static_cast<TUndoOut*>(context);
    out.Crc = Crc32(out.Crc, bytes, count);
    out.Block.insert(out.Block.end(), bytes, bytes + count);
    return out.Block.size() < (1 << 16) || Flush(out);
}

enum TKept { kpKept, kpNotWritten, kpNotRead };

// Writes the facts and the cut bytes, read from the open table.
TKept WriteUndo(TOsFile* table, TOsFile* undo, const TUndoFacts& facts)
{
    TUndoOut out = {undo, {}, 0};
    std::vector<unsigned char> head = EncodeUndoFacts(facts);
    if (!Sink(head.data(), head.size(), &out))
        return kpNotWritten;
    TRunEncoder runs = {Sink, &out, {}, 0, 0};
    // A long cut (a hole of gigabytes) is read by its data ranges. Systems
    // have reported holes over data not yet written back: the flush first
    // makes them tell the truth. A short one is read whole.
    std::vector<TByteRange> ranges;
    if (facts.LengthAfter < facts.LengthBefore)
        ranges.assign(1, TByteRange{facts.LengthAfter, facts.LengthBefore});
    if (facts.LengthBefore - facts.LengthAfter > LongCut &&
        (!OsSyncTable(table) || !OsTableDataRanges(table, facts.LengthAfter, facts.LengthBefore, ranges)))
        return kpNotRead;
    std::vector<unsigned char> chunk(static_cast<std::size_t>(LargestRead));
    std::int64_t at = facts.LengthAfter;
    for (const TByteRange& range : ranges) {
        if (!EncodeRepeat(runs, 0, static_cast<std::uint64_t>(range.From - at)))
            return kpNotWritten;
        for (at = range.From; at < range.To;) {
            std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(chunk.size(), range.To - at));
            if (OsReadTable(table, at, chunk.data(), wanted) != static_cast<long>(wanted))
                return kpNotRead;
            if (!EncodeRuns(runs, chunk.data(), wanted))
                return kpNotWritten;
            at += static_cast<std::int64_t>(wanted);
        }
    }
    if (at < facts.LengthBefore && !EncodeRepeat(runs, 0, static_cast<std::uint64_t>(facts.LengthBefore - at)))
        return kpNotWritten;
    if (!FinishRuns(runs))
        return kpNotWritten;
    unsigned char crc[4];
    for (int i = 0; i < 4; i++)
        crc[i] = static_cast<unsigned char>(out.Crc >> (8 * i));
    out.Block.insert(out.Block.end(), crc, crc + 4);
    return Flush(out) ? kpKept : kpNotWritten;
}

} // namespace

// The table stays open and locked until its scope ends, after the notice.
static bool Refuse(TTableRun& run, TProblem problem, const TSaid& said = {})
{
    ReportMessage(run, problem, said);
    return false;
}

bool KeepUndo(TTableRun& run, TTable& table, const TRepairPlan& plan)
{
    if (!run.Options.KeepUndoFiles)
        return true;
    TUndoFacts facts;
    // The table's own name, without any folder by the system's rule (on
    // Windows / too), so that the undo file's name and the name inside agree.
    facts.TableName = ShownFileName(table.Path, OsFolderSeparators());
    std::string folder = FolderOfPath(table.Path, OsFolderSeparators());
    facts.Volume = table.Identity.Volume;
    facts.File = table.Identity.File;
    facts.LengthBefore = plan.CutTo;
    facts.LengthAfter = plan.CutFrom;
    std::memcpy(facts.HeaderBefore, plan.HeaderBefore, sizeof facts.HeaderBefore);
    std::memcpy(facts.HeaderAfter, plan.HeaderAfter, sizeof facts.HeaderAfter);
    facts.HadByteUnderMark = plan.MarkerOffset < plan.CutTo;
    TOsFile* file = table.File.Get();
    if (facts.HadByteUnderMark && OsReadTable(file, plan.MarkerOffset, &facts.ByteUnderMark, 1) != 1) {
        TellWhy(run, "read", OsErrorText(file));
        return Refuse(run, pbReadError);
    }
    std::string name, path, reason;
    TNewFile created = nfExists;
    TOsHandle undo;
    // The name that failed is the one named: a name one byte too long for
    // the folder fails at its second number, not at the first name.
    for (int n = 1; n <= MostUndoNames && created == nfExists; n++) {
        name = UndoFileName(facts.TableName, n);
        path = folder + name;
        created = OsCreateUndoFile(file, path, undo, reason);
    }
    TKept kept = kpNotWritten;
    if (created == nfCreated) {
        kept = WriteUndo(file, undo.Get(), facts);
        if (kept == kpNotRead)
            reason = OsErrorText(file);
        if (kept == kpKept && (!OsSyncUndoFile(undo.Get()) || !undo.Close()))
            kept = kpNotWritten;
        if (kept == kpNotWritten)
            reason = OsErrorText(undo.Get());
        // Its name too must be on the disk before the table changes.
        if (kept == kpKept && !OsSyncFolder(folder)) {
            kept = kpNotWritten;
            reason = OsPathErrorText();
        }
        // Closed before its name goes: Windows removes no open file.
        if (kept != kpKept) {
            undo.Close();
            OsRemoveFile(path);
        }
    }
    if (kept == kpNotRead) {
        TellWhy(run, "read", reason);
        return Refuse(run, pbReadError);
    }
    if (kept == kpNotWritten) {
        // The JSON line is UTF-8 whatever code page the console text uses.
        run.Result.Refusal = SayProblem(pbUndoNotWritten, {name, {}, reason});
        return Refuse(run, pbUndoNotWritten, {ShownFileName(OsNameForOutput(path), OsPathSeparators()), {}, reason});
    }
    run.Result.UndoKept = name;
    run.Result.UndoKeptPath = path;
    return true;
}

std::string UndoNote(const TTableResult& result)
{
    if (result.UndoKept.empty())
        return std::string();
    return NoticeLine(
        SayProblem(pbUndoKept, {ShownFileName(OsNameForOutput(result.UndoKeptPath), OsPathSeparators()), {}, ""}));
}
