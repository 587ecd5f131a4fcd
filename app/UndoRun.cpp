// --undo (/U): puts back what a correction removed. The table must be the one
// corrected, in a state that the correction, or an undo stopped part way, can
// leave: the header and the end mark old or new, the length before or after,
// the bytes cut back or zeros. Anything else is refused before a byte is
// written. The writes go in an order that any stop leaves such a state, so a
// second run finishes what the first began; only after the flush is the undo
// file removed.
#include "Undo.h"

#include "Console.h"
#include "Notices.h"
#include "Outcome.h"
#include "Report.h"
#include "TableFile.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/UndoFile.h"

#include <algorithm>
#include <cstring>
#include <vector>

// An undo file holds a few header bytes and the bytes cut: less than a record
// and the slots of a crash. Nothing this tool writes comes near this.
static const std::size_t LargestUndoFile = std::size_t(1) << 30;

namespace {

std::string Numbered(const char* words, std::int64_t n1, std::int64_t n2)
{
    std::string text;
    for (const char* at = words; *at; at++) {
        if (at[0] == '%' && (at[1] == '1' || at[1] == '2'))
            text += std::to_string(*++at == '1' ? n1 : n2);
        else
            text += *at;
    }
    return text;
}

// Each byte of the cut range is the one kept or zero (the table's length set
// back by an undo that stopped before its data). Holes read as zeros, so only
// the ranges that may hold data are read. False: a read failed.
bool CutBytesBackOrZero(const std::vector<TUndoRun>& runs, std::int64_t& differs)
{
    differs = -1;
    std::vector<unsigned char> chunk;
    for (const TUndoRun& run : runs) {
        std::vector<TByteRange> ranges;
        std::int64_t end = run.Offset + static_cast<std::int64_t>(run.Count);
        if (!OsTableDataRanges(run.Offset, end, ranges))
            return false;
        for (const TByteRange& range : ranges)
            for (std::int64_t at = range.From; at < range.To;) {
                std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(1 << 20, range.To - at));
                chunk.resize(wanted);
                if (OsReadTable(at, chunk.data(), wanted) != static_cast<long>(wanted))
                    return false;
                for (std::size_t i = 0; i < wanted; i++) {
                    std::size_t k = static_cast<std::size_t>(at - run.Offset) + i;
                    unsigned char kept = run.Data ? run.Data[k] : run.Value;
                    if (chunk[i] != kept && chunk[i] != 0) {
                        differs = at + static_cast<std::int64_t>(i);
                        return true;
                    }
                }
                at += static_cast<std::int64_t>(wanted);
            }
    }
    return true;
}

enum TFit { ftFits, ftDiffers, ftReadFailed };

// What differs between the table and the states a correction or an undo
// leaves, in words; empty when it fits.
TFit TableFits(const TTable& table, const TUndoFacts& facts, const std::vector<TUndoRun>& runs, std::string& words)
{
    // Another disk: a copy put back, whose identity says nothing.
    if (table.Identity.Volume == facts.Volume && table.Identity.File != facts.File) {
        words = "Cannot undo: the table is another file than the one corrected";
        return ftDiffers;
    }
    std::int64_t length = 0;
    if (!OsTableLength(length))
        return ftReadFailed;
    if (length != facts.LengthAfter && length != facts.LengthBefore) {
        words = Numbered("Cannot undo: the table is %1 bytes long; the correction left it %2 bytes long", length,
                         facts.LengthAfter);
        return ftDiffers;
    }
    unsigned char header[DbfHeaderBytes];
    if (OsReadTable(0, header, sizeof header) != DbfHeaderBytes)
        return ftReadFailed;
    if (std::memcmp(header, facts.HeaderAfter, sizeof header) != 0 &&
        std::memcmp(header, facts.HeaderBefore, sizeof header) != 0) {
        words = "Cannot undo: the table's first 12 bytes are not those the correction wrote";
        return ftDiffers;
    }
    std::int64_t mark = facts.LengthAfter - 1;
    unsigned char byte = 0;
    if (mark < length) {
        if (OsReadTable(mark, &byte, 1) != 1)
            return ftReadFailed;
        if (byte != 0x1A && !(facts.HadByteUnderMark && byte == facts.ByteUnderMark)) {
            words = Numbered("Cannot undo: no end-of-file mark at offset %1, where the correction wrote one", mark, 0);
            return ftDiffers;
        }
    }
    std::int64_t differs = -1;
    if (length == facts.LengthBefore && !CutBytesBackOrZero(runs, differs))
        return ftReadFailed;
    if (differs >= 0) {
        words = Numbered("Cannot undo: the byte at offset %1 is not the one the correction cut", differs, 0);
        return ftDiffers;
    }
    return ftFits;
}

// The length first (a table that grew by its end mark loses it, one that was
// cut gets zeros), then the bytes cut, the byte under the mark, the header.
bool WriteBack(const TUndoFacts& facts, const std::vector<TUndoRun>& runs, const char*& failure)
{
    failure = "Truncate error";
    if (!OsSetTableLength(facts.LengthBefore))
        return false;
    failure = "File write error";
    std::vector<unsigned char> same;
    for (const TUndoRun& run : runs) {
        if (run.Data) {
            if (!OsWriteTable(run.Offset, run.Data, static_cast<std::size_t>(run.Count)))
                return false;
            continue;
        }
        if (run.Value == 0)
            continue;   // the new length gave zeros there
        for (std::uint64_t done = 0; done < run.Count;) {
            std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(1 << 20, run.Count - done));
            same.assign(piece, run.Value);
            if (!OsWriteTable(run.Offset + static_cast<std::int64_t>(done), same.data(), piece))
                return false;
            done += piece;
        }
    }
    if (facts.HadByteUnderMark && !OsWriteTable(facts.LengthAfter - 1, &facts.ByteUnderMark, 1))
        return false;
    return OsWriteTable(0, facts.HeaderBefore, DbfHeaderBytes) && OsSyncTable();
}

void Notice(TTableOutcome outcome, const std::string& text)
{
    TableOutcome = outcome;
    ReportMessage(text, dkError);
}

// The table named in the undo file, in the undo file's folder: never a path
// of its own, which a damaged or a crafted file could point anywhere.
bool TablePath(const std::string& undoPath, const std::string& name, std::string& path)
{
    if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string::npos ||
        ShownFileName(name, OsPathSeparators()) != name || name.find('/') != std::string::npos)
        return false;
    path = undoPath.substr(0, undoPath.size() - ShownFileName(undoPath, OsPathSeparators()).size()) + name;
    return true;
}

} // namespace

void UndoCorrection(const std::string& undoPath)
{
    std::string shownUndo = OsNameForOutput(ShownFileName(undoPath, OsPathSeparators()));
    Out("  Undo file : " + OsNameForOutput(undoPath) + " .. ");
    std::vector<unsigned char> bytes;
    if (!OsReadWholeFile(undoPath, bytes, LargestUndoFile)) {
        TableOutcome = ocNotOpened;
        Out("  Cannot open file " + OsNameForOutput(undoPath) + LineEnd);
        return;
    }
    Out(std::string("Ok") + LineEnd + LineEnd);
    TUndoFacts facts;
    std::vector<TUndoRun> runs;
    TUndoDecode decoded = DecodeUndoFile(bytes, facts, runs);
    std::string tablePath;
    if (decoded == udOk && !TablePath(undoPath, facts.TableName, tablePath))
        decoded = udDamaged;
    if (decoded != udOk) {
        const char* words = decoded == udNotUndoFile ? "Cannot undo: the file is no undo file of hdrmend"
                          : decoded == udLaterVersion ? "Cannot undo: the undo file is of a later version of hdrmend"
                                                      : "Cannot undo: the undo file is damaged";
        Notice(ocRefused, words);
        return;
    }
    Out("  File : " + OsNameForOutput(facts.TableName) + LineEnd + LineEnd);
    TTable table;
    if (!OpenTable(table, tablePath, false)) {
        Notice(ocNotOpened, "Cannot open file");
        return;
    }
    std::string words;
    TFit fit = ftDiffers;
    if (table.Access == taReadOnly)
        words = "Cannot undo: the table cannot be written";
    else if (table.Access == taNoLock)
        words = "Cannot undo: the table cannot be locked here";
    else
        fit = TableFits(table, facts, runs, words);
    if (fit != ftFits) {
        CloseTable(table);
        Notice(fit == ftReadFailed ? ocNotOpened : ocRefused, fit == ftReadFailed ? "File read error" : words);
        return;
    }
    TableChange = tcStarted;
    TableOutcome = ocWriteFailed;
    const char* failure = nullptr;
    if (!WriteBack(facts, runs, failure)) {
        ReportMessage(failure, dkError);
        CloseTable(table);
        return;
    }
    if (!CloseTable(table)) {
        ReportMessage("File write error", dkError);
        return;
    }
    TableChange = tcCorrected;
    TableOutcome = ocCorrected;
    ReportMessage("Ok, correction undone", dkInformation);
    // The table is back; an undo file left behind would only be run again
    // over the table as it now stands, which it accepts and leaves as it is.
    // So the folder's flush after the removal may fail without harm.
    if (!OsRemoveFile(undoPath))
        Out(NoticeLine(UndoWords("Note: %0 could not be removed (%5)", shownUndo, OsErrorText())));
    else
        OsSyncFolder(undoPath.substr(0, undoPath.size() - ShownFileName(undoPath, OsPathSeparators()).size()));
    Out(LineEnd);
}
