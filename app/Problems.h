// Every notice, note and refusal a table's part of the run can end in, in one
// table: its code, its words (the marks that Say fills in: %0 a name, %1 to %4
// numbers, %5 the system's reason), the outcome it leaves the table in, the
// kind of its dialog and how it is shown. The report, the dialogs, the JSON
// line and the undo run take their words from here; the man page lists them.
#pragma once

#include "Outcome.h"
#include "Say.h"
#include "../platform/Platform.h"

enum TProblem {
    // How a table's part ends.
    pbOpenFailed, pbHeaderUnread, pbSound, pbMismatch, pbCorrected, pbUndone, pbCannotOpen, pbReadError, pbChanged, pbWriteError,
    pbTruncateError, pbDeclined, pbNobodyToAsk, pbOnlyChecked, pbInnerDamage,
    // Why a correction is refused.
    pbNoRecordSize, pbSmallHeader, pbShortFile, pbTooManyRecords, pbRecordSizeDenied, pbRecordSizeDeniedLong,
    pbRecordSizeReadingConfirmed, pbRecordSizeReadingDenied, pbNoRecordThere, pbZeroFlagsUnconfirmed,
    pbFieldsOutOfForm, pbEndMarkInsideRecord, pbTailNotABeginning, pbTailFieldNotABeginning, pbEmptyBeforeRecords,
    pbUnfinishedBeforeRecords, pbRecordOrUnfinished, pbMarkOrUnfinished, pbEndMarkEitherWay, pbTailEitherWay,
    pbRepeatedRows, pbRecordsMoved, pbFlagsEitherWay, pbHeaderSizeDenied, pbFlagDenied, pbNotATable,
    pbDataAfterEndMark, pbNotWritable, pbNoLock, pbUndoNotWritten,
    // Notes in the report.
    pbNeverFinished, pbTornFlag, pbUndoKept, pbShapeCount, pbSameTable, pbUndoNotRemoved,
    // Why an undo is refused.
    pbNoUndoFile, pbUndoLaterVersion, pbUndoDamaged, pbUndoOtherName, pbUndoOtherNamed, pbUndoOtherFile, pbUndoHeader,
    pbUndoNoEndMark, pbUndoCutByte, pbUndoNotWritable, pbUndoNoLock, pbUndoLength,
};

enum TProblemFlags : unsigned {
    // A line of the report alone, never a dialog.
    pfNote = 1,
    // The table can be corrected: the user is asked, unless /F or "All"
    // answered for him, or -n asked for a check alone.
    pfAsks = 2,
    // A refusal that comes with no question before it: its dialog names the
    // table above it, since a run over several tables must say which.
    pfNamesTable = 4,
};

struct TProblemEntry {
    TProblem Code;
    const char* Words;
    // What it makes of the table's part; ocNone: a note, which leaves it.
    TTableOutcome Outcome;
    TDialogKind Kind;
    unsigned Flags;
};

const TProblemEntry& Problem(TProblem code);
// Its words with the facts put in.
std::string SayProblem(TProblem code, const TSaid& said = {});
