// The words stand whole, as the man page lists them, so that a user who finds
// one in a log can find it there.
#include "Problems.h"

namespace {

// Rows that refuse a correction share this flag. It changes only the dialog: ReportMessage puts
// "File : " and the table's name above the words there, while the console line stays the notice
// alone. The flag is separate from the outcome: pbUndoNotWritten and the refusals to undo are
// ocRefused too but carry 0, so their dialogs show the bare words. Nothing here holds a dialog
// back. Since these rows are dkError, one still stops a run over several tables, unless the run is
// forced or only checks.
constexpr unsigned Refusal = pfNamesTable;

// Each row gives code, words, outcome, dialog kind and flags, and callers decide by these alone.
// ReportMessage copies the outcome into the table's result unless it is ocNone, so a note leaves
// the outcome as it was. Empty words, as for pbDeclined, set the outcome and print nothing.
// HowShown tests pfNote before pfAsks, so a row with both would never ask. A dkInformation row
// without flags has its dialog in a run over one table and is a line alone in a run over several.
constexpr TProblemEntry Problems[] = {
    // The end of the line that shows the open under way, no notice: no report
    // follows, and no dialog shows.
    {pbOpenFailed, "Cannot open file %0", ocNotOpened, dkError, pfNote},
    {pbHeaderUnread, "File read error !", ocNotOpened, dkError, pfNote},
    {pbSound, "Ok, no errors detected", ocSound, dkInformation, 0},
    {pbMismatch, "Correct this error?", ocNone, dkWarning, pfAsks},
    {pbCorrected, "Ok, error corrected", ocCorrected, dkInformation, 0},
    {pbUndone, "Ok, correction undone", ocCorrected, dkInformation, 0},
    {pbCannotOpen, "Cannot open file", ocNotOpened, dkError, 0},
    {pbReadError, "File read error", ocNotOpened, dkError, 0},
    {pbChanged, "File changed since the check, nothing corrected", ocNotCorrected, dkError, 0},
    {pbWriteError, "File write error", ocWriteFailed, dkError, 0},
    {pbTruncateError, "Truncate error", ocWriteFailed, dkError, 0},
    // The question answered No: the user knows, nothing more to say.
    {pbDeclined, "", ocNotCorrected, dkInformation, pfNote},
    // A script's log must show that nothing was corrected because nobody was
    // there, not because somebody said No.
    {pbNobodyToAsk, "Not corrected: nobody could be asked; use /F to correct without asking", ocNotCorrected,
     dkInformation, pfNote},
    {pbOnlyChecked, "Not corrected: only checked, nothing written", ocNotCorrected, dkInformation, pfNote},
    {pbInnerDamage, "Not corrected: records inside the table are damaged (above), and nothing can mend them",
     ocNotCorrected, dkWarning, 0},

    {pbNoRecordSize, "Cannot correct: the record size is 0", ocRefused, dkError, Refusal},
    {pbSmallHeader, "Cannot correct: the header size is below 12 bytes", ocRefused, dkError, Refusal},
    {pbShortFile, "Cannot correct: the file is shorter than its header", ocRefused, dkError, Refusal},
    {pbTooManyRecords, "Cannot correct: more records than the header can count", ocRefused, dkError, Refusal},
    {pbRecordSizeDenied, "Cannot correct: the record size %1 disagrees with the table's fields, which add up to %2",
     ocRefused, dkError, Refusal},
    {pbRecordSizeDeniedLong,
     "Cannot correct: the record size %1 disagrees with the table's fields, which add up to %2 "
     "(%3 with long character fields)",
     ocRefused, dkError, Refusal},
    // A size that is one of the fields' two readings: never "N disagrees ...
    // N"; say what the records' flags confirm instead.
    {pbRecordSizeReadingConfirmed,
     "Cannot correct: the record size %1 is one reading of the table's fields (%2, or %3 with long "
     "character fields), and the records stand where %4 puts them",
     ocRefused, dkError, Refusal},
    {pbRecordSizeReadingDenied,
     "Cannot correct: the record size %1 is one reading of the table's fields (%2, or %3 with long "
     "character fields), and the records' flags confirm neither",
     ocRefused, dkError, Refusal},
    {pbNoRecordThere,
     "Cannot correct: the records are not where the header's sizes put them (no record starts at offset %1)",
     ocRefused, dkError, Refusal},
    {pbZeroFlagsUnconfirmed,
     "Cannot correct: every record's flag is 0x00, and nothing else in the records confirms where they start",
     ocRefused, dkError, Refusal},
    {pbFieldsOutOfForm,
     "Cannot correct: the fields of record %2, at offset %1, do not hold what their types allow; the "
     "records may not be where the header's sizes put them",
     ocRefused, dkError, Refusal},
    {pbEndMarkInsideRecord,
     "Cannot correct: the table's own end-of-file mark at offset %1 stands inside a record, not where one ends",
     ocRefused, dkError, Refusal},
    {pbTailNotABeginning,
     "Cannot correct: the %3 bytes at offset %1, after the last record kept, do not begin as the table's "
     "records do (their first byte is not the records' flag): a cut could take the end of a record",
     ocRefused, dkError, Refusal},
    {pbTailFieldNotABeginning,
     "Cannot correct: the %3 bytes at offset %1, after the last record kept, do not begin as the table's "
     "records do (field %0 holds what it never holds in them): a cut could take the end of a record",
     ocRefused, dkError, Refusal},
    {pbEmptyBeforeRecords,
     "Cannot correct: past the header's count, record %2 at offset %1 holds nothing but zeros, and records "
     "follow it",
     ocRefused, dkError, Refusal},
    {pbUnfinishedBeforeRecords,
     "Cannot correct: past the header's count, record %2 at offset %1 was never finished (only zeros from "
     "offset %3, where the table's records hold data), and records follow it",
     ocRefused, dkError, Refusal},
    {pbRecordOrUnfinished,
     "Cannot correct: record %2 at offset %1, at the table's end, reads two ways: a complete record whose "
     "zeros from offset %3 are values, or one never finished whose bytes from there never reached the disk",
     ocRefused, dkError, Refusal},
    {pbMarkOrUnfinished,
     "Cannot correct: past the header's count, record %2 at offset %1 reads two ways: a complete record whose "
     "last byte is 0x1A, with no end-of-file byte after it, or one never finished, the end mark over its last "
     "byte",
     ocRefused, dkError, Refusal},
    {pbEndMarkEitherWay,
     "Cannot correct: the last record, at offset %2, reads two ways: a record whose last byte is 0x1A, with the "
     "table's end-of-file byte missing, or a record that bytes lost in it or before it moved, with the end mark "
     "at offset %1 after it",
     ocRefused, dkError, Refusal},
    {pbTailEitherWay,
     "Cannot correct: the %3 bytes at offset %1, after the last whole record, read two ways: a record's "
     "beginning cut short, or the end of the last record, moved by bytes lost before it (a record then starts "
     "at offset %4): a cut could take a record",
     ocRefused, dkError, Refusal},
    {pbRepeatedRows,
     "Cannot correct: past the header's count, the records from offset %1 repeat the last records it counts: "
     "rows a PACK left behind, or records appended twice",
     ocRefused, dkError, Refusal},
    {pbRecordsMoved,
     "Cannot correct: from record %2 on (offset %1), field %0 begins with a blank, which it never does in the "
     "records before: the records may have moved",
     ocRefused, dkError, Refusal},
    {pbFlagsEitherWay,
     "Cannot correct: the table's field list cannot be read, and its records' flags would stand as well one "
     "byte away (at offset %1): nothing confirms where the records start",
     ocRefused, dkError, Refusal},
    {pbHeaderSizeDenied, "Cannot correct: the header size %1 disagrees with the table's fields, which end at %2",
     ocRefused, dkError, Refusal},
    {pbFlagDenied, "Cannot correct: no deletion flag at offset %1, where the header's sizes put record %2",
     ocRefused, dkError, Refusal},
    {pbNotATable, "Cannot correct: the file does not look like a dBASE table", ocRefused, dkError, Refusal},
    {pbDataAfterEndMark, "Cannot correct: data follows the table's own end-of-file mark at offset %1", ocRefused,
     dkError, Refusal},
    {pbNotWritable, "Cannot correct: the file cannot be written", ocRefused, dkError, Refusal},
    {pbNoLock, "Cannot correct: the file cannot be locked here", ocRefused, dkError, Refusal},
    // Its dialog comes after the question, which named the table already.
    {pbUndoNotWritten, "Cannot correct: the undo file %0 could not be written (%5)", ocRefused, dkError, 0},

    {pbNeverFinished,
     "Note: record %2, at offset %1, was never finished: its bytes from offset %3 never reached the disk; the "
     "correction drops it",
     ocNone, dkInformation, pfNote},
    {pbTornFlag,
     "Note: the byte at offset %1, after the last record, is a record's flag where the end mark belongs, an "
     "append torn after its first byte; the correction writes the end mark back",
     ocNone, dkInformation, pfNote},
    {pbUndoKept, "Note: %0 keeps what the correction removed", ocNone, dkInformation, pfNote},
    {pbShapeCount, "Note: %0 lists %1 shapes; the table holds %2 records", ocNone, dkInformation, pfNote},
    {pbSameTable, "Note: %0 is a table checked above, not checked again", ocNone, dkInformation, pfNote},
    {pbUndoNotRemoved, "Note: %0 could not be removed (%5)", ocNone, dkInformation, pfNote},

    {pbNoUndoFile, "Cannot undo: the file is no undo file of hdrmend", ocRefused, dkError, 0},
    {pbUndoLaterVersion, "Cannot undo: the undo file is of a later version of hdrmend", ocRefused, dkError, 0},
    {pbUndoDamaged, "Cannot undo: the undo file is damaged", ocRefused, dkError, 0},
    {pbUndoOtherName, "Cannot undo: the undo file's name is not that of the table it was made for", ocRefused,
     dkError, 0},
    // The name stored inside, where it holds nothing that would act on the
    // terminal.
    {pbUndoOtherNamed, "Cannot undo: the undo file's name is not that of the table it was made for (%0)",
     ocRefused, dkError, 0},
    {pbUndoOtherFile, "Cannot undo: the table is another file than the one corrected", ocRefused, dkError, 0},
    {pbUndoHeader, "Cannot undo: the table's first 12 bytes are not those the correction wrote", ocRefused,
     dkError, 0},
    {pbUndoNoEndMark, "Cannot undo: no end-of-file mark at offset %1, where the correction wrote one", ocRefused,
     dkError, 0},
    {pbUndoCutByte, "Cannot undo: the byte at offset %1 is not the one the correction cut", ocRefused, dkError,
     0},
    {pbUndoNotWritable, "Cannot undo: the table cannot be written", ocRefused, dkError, 0},
    {pbUndoNoLock, "Cannot undo: the table cannot be locked here", ocRefused, dkError, 0},
    {pbUndoLength, "Cannot undo: the table is %1 bytes long; the correction left it %2 bytes long", ocRefused,
     dkError, 0},
};

// Each entry stands at its code's place, so that a code finds its words at once.
constexpr bool InOrder()
{
    // Counts the place in the table, starting at 0 because Problem uses the code itself as the
    // index. The codes must therefore run from 0 without gaps, and the first row must be the one
    // whose code is 0.
    int at = 0;
    // The comparison uses the old value of at and then steps it, so each row is held against its
    // own index. With the rows of pbSound (2) and pbMismatch (3) exchanged, the third row would
    // bring code 3 where at is 2, and the check fails there. A row left out in the middle or
    // written twice fails the same way, at the first row that stands off its place.
    for (const TProblemEntry& entry : Problems)
        if (entry.Code != at++)
            return false;
    // The loop sees only the rows that exist, so rows left off at the end need this test. Without
    // the row of pbUndoLength every comparison would still hold, but at would end equal to
    // pbUndoLength, one short. The test also fails for a row added after it, so whoever adds a
    // code at the end must give it a row and name it here in place of pbUndoLength.
    return at == pbUndoLength + 1;
}
// The table and the check are both constexpr, so a misplaced row stops the build. Problem relies
// on this and compares no codes when it runs: without the assertion, a row in the wrong place
// would silently give a table another problem's words, outcome and dialog.
static_assert(InOrder(), "the problems stand in the order of their codes");

} // namespace

// Returns a reference into the constant table, which lasts the whole run, so callers may keep it
// and nothing is copied or allocated even in a folder run. The code must be one of those the table
// has a row for, since no range is tested here. Callers that take Words directly, as ReportSound
// does for pbSound, print them without Say, so a placeholder put into that row would reach the
// user unfilled.
const TProblemEntry& Problem(TProblem code)
{
    // The code is the index: pbMismatch is 3 and finds the fourth row, the one question in the
    // table.
    return Problems[code];
}

// Gives the words with the facts put in, for a caller that wants the text alone. Unlike
// ReportMessage it prints nothing, opens no dialog and leaves the table's outcome untouched, so a
// caller that needs those effects must see to them itself. The facts in said must suit the row,
// because a placeholder's meaning changes between rows: %1 is an offset in pbFlagDenied, a record
// size in pbRecordSizeDenied and a count of shapes in pbShapeCount.
std::string SayProblem(TProblem code, const TSaid& said)
{
    // Goes through the same Say and the same row as ReportMessage, so both give the same sentence
    // for the same code and facts.
    return Say(Problem(code).Words, said);
}
