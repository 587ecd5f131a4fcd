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

struct TRepairPlan {
    TRefusalReason Refusal;
    std::int32_t NewCount = 0;       // the records kept
    std::int64_t MarkerOffset = 0;   // where the end-of-file byte goes; the file ends after it
    // The bytes the cut removes, [CutFrom, CutTo): after the end mark to the
    // old end; none where the table grows by its end mark.
    std::int64_t CutFrom = 0, CutTo = 0;
    // The first 12 bytes as checked, and as the correction writes them.
    unsigned char HeaderBefore[DbfHeaderBytes] = {}, HeaderAfter[DbfHeaderBytes] = {};
    // Where the slot of the record the cut drops unfinished begins, or the
    // flag that the end mark goes over; -1 where it drops neither.
    std::int64_t DroppedAt = -1;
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
