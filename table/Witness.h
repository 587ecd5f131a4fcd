// What the records' own bytes say about where they stand. Every record begins
// with its flag at HeaderSize + k x RecordSize: ' ' or '*', or 0x00 in every
// record where a writer flags them all so (octave-io); and fields with a fixed
// form (Fields.h) hold it. Records that are not where the sizes put them (a
// header rewritten without its area, bytes lost inside a record, zeros put in
// after the header) show other bytes there. A slot that holds no record
// (TailScan.h) witnesses nothing either way.
#pragma once

#include "DbfHeader.h"
#include "Fields.h"
#include "TailScan.h"

#include <cstdint>

// As it stands before anything is looked at: nothing witnessed either way.
struct TWitness {
    bool Read = true;              // false: a read failed, nothing is known
    std::int64_t Confirmed = 0;    // slots holding data whose flag is ' ' or '*'
    std::int64_t ZeroFlags = 0;    // slots holding data whose flag is 0x00
    std::int64_t FirstConfirmed = -1, FirstZeroFlag = -1;
    // The first slot holding data whose flag is not of the kind the first
    // such slot has (a blank or '*', or 0x00); -1 when none.
    std::int64_t FirstOtherFlag = -1;
    std::int64_t Denied = -1;      // the first slot holding data under any other flag; -1 when none
    // A slot beyond the header's count that holds nothing, with records after
    // it: what a crash leaves where a write was lost. -1 when none.
    std::int64_t EmptyBeforeData = -1;
    // The file ends in the writer's end-of-file mark (a run of 0x1A), and it
    // stands inside a slot that holds data, not where a record ends: bytes
    // were lost or put in before it. Its offset; -1 when none.
    std::int64_t EndMarkInsideRecord = -1;
    // The partial record reads as a record's last fields, not its first: its
    // offset; -1 when not.
    std::int64_t PartialIsRecordEnd = -1;
    bool EndMarkAhead = false;     // the slot at the header's count begins with 0x1A, and data follows it
    // Fixed-form fields at the sampled slots: the values looked at, those
    // without their form, and the slots most of whose values lack it.
    std::int64_t FormValues = 0, FormFailures = 0;
    std::int64_t FormSlots = 0, FormSlotsDenied = 0, FirstFormDenied = -1, FirstFormFailure = -1;
    // Records flagged 0x00: a column after the flag that holds 0x00 in every
    // sampled slot, or (BlankColumn) a blank or '*' in every one, as a table
    // shifted onto bytes of zeros shows its real flags. -1 when none.
    std::int64_t ZeroColumn = -1, BlankColumn = -1;
};

// Looks at every slot from the first up to newCount, those in holes aside, and
// at the bytes after the last whole slot, the partial record a repair cuts, as
// a slot of its own (index: the whole slots). Fields are held to their forms
// at a sample: the first and last slots, a few between, every slot beyond the
// header's count, and the partial record's whole fields.
TWitness WitnessRecords(const TDbfHeader& header, std::int64_t fileSize, std::int64_t newCount,
                        const TTableReader& reader, const TFieldList& fields);
