// --undo (/U): puts back what a correction removed. The undo file must be one
// a correction of its table wrote (table/UndoFit.h decides: its own name
// names the table beside it, and it writes no more than was cut), and the
// table the one corrected, in a state that the correction, or an undo stopped
// part way, can leave: the header and the end mark old or new, the length
// before or after, the bytes cut back or zeros. Anything else is refused
// before a byte is written. The writes go in an order that any stop leaves
// such a state, so a second run finishes what the first began; only after the
// flush is the undo file removed.
#include "Undo.h"

#include "Console.h"
#include "Notices.h"
#include "Report.h"
#include "Say.h"
#include "TableFile.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/UndoFile.h"
#include "../table/UndoFit.h"

#include <algorithm>
#include <cstring>
#include <vector>

// An undo file holds a few header bytes and the bytes cut: less than a record
// and the slots of a crash. Nothing this tool writes comes near this.
static const std::size_t LargestUndoFile = std::size_t(1) << 30;

namespace {

// The length first (a table that grew by its end mark loses it, one that was
// cut gets zeros), then the bytes cut, the byte under the mark, the header.
bool WriteBack(TOsFile* table, const TUndoFacts& facts, const std::vector<TUndoRun>& runs, TProblem& failure)
{
    failure = pbTruncateError;
    if (!OsSetTableLength(table, facts.LengthBefore))
        return false;
    failure = pbWriteError;
    std::vector<unsigned char> same;
    for (const TUndoRun& run : runs) {
        if (run.Data) {
            if (!OsWriteTable(table, run.Offset, run.Data, static_cast<std::size_t>(run.Count)))
                return false;
            continue;
        }
        if (run.Value == 0)
            continue;   // the new length gave zeros there
        for (std::uint64_t done = 0; done < run.Count;) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(LargestRead, run.Count - done));
            same.assign(piece, run.Value);
            if (!OsWriteTable(table, run.Offset + static_cast<std::int64_t>(done), same.data(), piece))
                return false;
            done += piece;
        }
    }
    if (facts.HadByteUnderMark && !OsWriteTable(table, facts.LengthAfter - 1, &facts.ByteUnderMark, 1))
        return false;
    return OsWriteTable(table, 0, facts.HeaderBefore, DbfHeaderBytes) && OsSyncTable(table);
}

// A name from inside an undo file goes into the report only when it has
// nothing that would act on the terminal.
bool Printable(const std::string& name)
{
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            return false;
    return !name.empty();
}

TProblem ProblemOf(const TUndoFit& fit)
{
    switch (fit.Kind) {
    case umOtherFile: return pbUndoOtherFile;
    case umLength: return pbUndoLength;
    case umHeader: return pbUndoHeader;
    case umNoEndMark: return pbUndoNoEndMark;
    case umCutByte: return pbUndoCutByte;
    default: return pbReadError;
    }
}

} // namespace

void UndoCorrection(TTableRun& run, const std::string& undoPath)
{
    const char* separators = OsFolderSeparators();
    // The table's name is read from the undo file's own: from its long name,
    // where the user gave the short one that redirected output may show.
    std::string undoName = ShownFileName(OsLongName(undoPath), separators);
    std::string shownUndo = OsNameForOutput(ShownFileName(undoPath, OsPathSeparators()));
    Out("  Undo file : " + OsNameForOutput(undoPath) + " .. ");
    std::vector<unsigned char> bytes;
    if (!OsReadWholeFile(undoPath, bytes, LargestUndoFile)) {
        std::string reason = OsPathErrorText();
        run.Result.Outcome = Problem(pbOpenFailed).Outcome;
        Out(NoticeLine(SayProblem(pbOpenFailed, {OsNameForOutput(undoPath), {}, ""})));
        SayWhy("cannot open", undoPath, reason);
        return;
    }
    Out(std::string("Ok") + LineEnd + LineEnd);
    TUndoFacts facts;
    std::vector<TUndoRun> runs;
    TUndoDecode decoded = DecodeUndoFile(bytes, facts, runs);
    // A file that would write more than a correction could have cut is no
    // undo file this tool wrote, whatever its checksum says.
    if (decoded == udOk && !UndoStaysInCut(facts, runs))
        decoded = udDamaged;
    if (decoded != udOk) {
        ReportMessage(run, decoded == udNotUndoFile    ? pbNoUndoFile
                  : decoded == udLaterVersion ? pbUndoLaterVersion
                                              : pbUndoDamaged);
        return;
    }
    // The table is the file the undo file's own name names, beside it; the
    // name inside only confirms it, and is never a path.
    if (!UndoFileNamesTable(undoName, facts.TableName)) {
        if (Printable(facts.TableName))
            ReportMessage(run, pbUndoOtherNamed, {OsNameForOutput(facts.TableName), {}, ""});
        else
            ReportMessage(run, pbUndoOtherName);
        return;
    }
    std::string tablePath = FolderOfPath(undoPath, separators) + facts.TableName;
    Out("  File : " + OsNameForOutput(ShownFileName(tablePath, OsPathSeparators())) + LineEnd + LineEnd);
    TTable table;
    if (!OpenTable(table, tablePath, false, true)) {
        ReportMessage(run, pbCannotOpen);
        SayWhy("cannot open", tablePath, table.OpenFailure);
        return;
    }
    TUndoFit fit;
    fit.Kind = umOtherFile;
    std::int64_t length = 0;
    TProblem problem = pbUndoOtherFile;
    if (table.Access == taReadOnly)
        problem = pbUndoNotWritable;
    else if (table.Access == taNoLock)
        problem = pbUndoNoLock;
    else if (!OsTableLength(table.File.Get(), length))
        problem = pbReadError;
    else {
        fit = FitUndoToTable(facts, runs, table.Identity, length, OsTableReader(table.File.Get()));
        problem = ProblemOf(fit);
    }
    if (table.Access != taWrite || fit.Kind != umNone) {
        // The lock goes back before the notice, whose dialog may wait.
        GiveBack(table);
        ReportMessage(run, problem, {"", {fit.Kind == umLength ? fit.Length : fit.Offset, facts.LengthAfter}, ""});
        return;
    }
    OutFlush();
    run.Result.Change = tcStarted;
    run.Result.Outcome = Problem(pbWriteError).Outcome;
    TProblem failure = pbWriteError;
    // Where a write failed, the notice is read with the table still locked:
    // it is closed when its scope ends, after the notice.
    if (!WriteBack(table.File.Get(), facts, runs, failure)) {
        ReportMessage(run, failure);
        SayWhy("cannot write", tablePath, TableErrorText(table),
               std::string("; the same ") + OsBuildNames().Undo + " run again finishes the undo");
        return;
    }
    if (!CloseWritten(table)) {
        std::string reason = TableErrorText(table);
        ReportMessage(run, pbWriteError);
        SayWhy("cannot write", tablePath, reason,
               std::string("; the same ") + OsBuildNames().Undo + " run again finishes the undo");
        return;
    }
    run.Result.Change = tcCorrected;
    ReportMessage(run, pbUndone);
    // The table is back; an undo file left behind would only be run again
    // over the table as it now stands, which it accepts and leaves as it is.
    // So the folder's flush after the removal may fail without harm.
    if (!OsRemoveFile(undoPath))
        Out(NoticeLine(SayProblem(pbUndoNotRemoved, {shownUndo, {}, OsPathErrorText()})));
    else
        OsSyncFolder(FolderOfPath(undoPath, separators));
    Out(LineEnd);
}
