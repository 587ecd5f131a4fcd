// What a repair will write: the record count of the records the judge keeps,
// and one end-of-file byte after the last of them, where the file then ends.
// Or why no repair can be made at all.
#pragma once

#include "DbfHeader.h"
#include "Fields.h"
#include "Judge.h"
#include "Refusal.h"

#include <cstdint>

// What the table's own bytes say beyond its first 12.
struct TEvidence {
    TFieldList Fields;
    THeaderFit HeaderFit = hfDenied;
    TJudgement Records;
    TOtherReading Other = orNone;   // where the record size is one of two readings
};

// The one rule by which a later look at the table's end (after a question,
// before a cut) must agree with the check's: the same records kept, the
// same end mark to write, the same refusal.
bool SameEnd(const TJudgement& checked, const TJudgement& again);

struct TRepairPlan {
    TRefusalReason Refusal;
    std::int32_t NewCount = 0;       // the records kept
    std::int64_t MarkerOffset = 0;   // where the end-of-file byte goes; the file ends after it
    // The bytes the cut removes, [CutFrom, CutTo): after the end mark to the
    // old end; none where the table grows by its end mark.
    std::int64_t CutFrom = 0, CutTo = 0;
};

// The refusals that the header and the length decide before anything is read.
TRefusal RefusalBySize(const TDbfHeader& header, std::int64_t fileSize);

// The record size that the flags must confirm for a repair to trust it: the
// other reading of long character fields, or 0 where there is none.
unsigned OtherReading(const TFieldList& fields, unsigned recordSize);
// Do the records confirm a record size on their own, whatever the fields
// say? At least RecordsToBelieve slots that hold data, every flag in its
// place, the fields in their forms.
bool FlagsConfirmSize(const TJudgement& records);

// lockable: false where the system has no lock to give; a repair then could
// not keep other writers out.
TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize, const TEvidence& evidence, bool writable,
                       bool lockable);
