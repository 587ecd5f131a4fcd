// The one judge of a table's records: it reads the records the header
// vouches for, learns from them what a record of this table looks like, and
// says once what lies at the end (the last slots holding data, every whole
// slot past the count, and the bytes after the last one) is: a record, a
// record its writer never finished, no record, or something out of place. The plan (Plan.h) follows
// from its verdicts. Pure: the header, the field list and a reader in, the
// judgement out.
#pragma once

#include "DbfHeader.h"
#include "Fields.h"
#include "Model.h"
#include "Refusal.h"
#include "TableReader.h"

#include <cstdint>
#include <vector>

// The deletion flags where the sizes put the records.
struct TFlagEvidence {
    std::int64_t Confirmed = 0;    // slots holding data whose flag is ' ' or '*'
    std::int64_t ZeroFlags = 0;    // slots holding data whose flag is 0x00
    std::int64_t FirstConfirmed = -1, FirstZeroFlag = -1;
    // The first slot holding data flagged unlike the first such slot (a blank
    // or '*', or 0x00); -1 when none.
    std::int64_t FirstOtherFlag = -1;
    std::int64_t Denied = -1;      // the first slot holding data under any other flag; -1 when none
    // Records flagged 0x00: a column after the flag that holds 0x00 in every
    // sampled slot, or (BlankColumn) a blank or '*' in every one, as a table
    // shifted onto bytes of zeros shows its real flags. -1 when none.
    std::int64_t ZeroColumn = -1, BlankColumn = -1;
    // No field list: the column after the flag, or the record's last one,
    // holds a blank or '*' in every sampled slot, so the flags would stand as
    // well one byte away. Its offset in the record; -1 when none.
    std::int64_t FlagLikeColumn = -1;
};

// Fixed-form fields at the sampled slots: the values looked at, those
// without their form, the first slot most of whose values lack it.
struct TFormEvidence {
    std::int64_t Values = 0, Failures = 0;
    std::int64_t FirstDenied = -1, FirstFailure = -1;
};

struct TJudgement {
    bool Read = true;              // false: a read failed, nothing is known
    TFlagEvidence Flags;
    TFormEvidence Forms;
    TRecordModel Model;
    // The model as the judgement of the end began: a later look at the end
    // (before a cut) starts from it, so that it judges as the first did; its
    // flag convention by the counts of the whole look (FlagByCounts).
    TRecordModel EndModel;
    // Whole slots at the end that a repair drops: slots that hold no record,
    // and one record its writer never finished.
    std::int64_t Dropped = 0;
    std::int64_t Kept = 0;         // whole slots less the dropped ones
    // The record never finished that the repair drops: its slot, and where
    // the bytes that never reached the disk begin (zeros, or the end mark);
    // -1 when there is none.
    std::int64_t Unfinished = -1, UnfinishedFrom = -1;
    // The byte after the last record kept is a flag alone, where the end
    // mark belongs: an append torn after its first byte.
    bool TornFlag = false;
    // Rows behind the writer's own end mark: the slot at the count begins
    // with 0x1A, and data follows it.
    bool EndMarkAhead = false;
    // What the records past the count, the bytes after the last whole slot
    // or the end mark forbid; rfNone where they allow the repair.
    TRefusalReason Records;
};

// Reads every slot from the first to the last holding data, holes aside,
// and the bytes after the last whole slot. The fields' forms are held at a
// sample of the vouched slots (the first and last few, a spread between) and
// at every slot past the count.
// endOnly: a table whose length agrees with its count, its end in doubt:
// the model is learned from the last few records only, so that a sound
// table costs a few reads, whatever its size.
TJudgement JudgeRecords(const TDbfHeader& header, std::int64_t fileSize, const TFieldList& fields,
                        const TTableReader& reader, bool endOnly = false);

// The end of the table judged again, under the model first learned (its
// field list too), with another reader: before a cut, with one that reads
// holes too, since what is about to be cut was taken for zeros and must be
// seen to be zeros.
TJudgement JudgeEndAgain(const TDbfHeader& header, std::int64_t fileSize, const TJudgement& first,
                         const TTableReader& reader);
