// What a record of this table looks like, learned once per look: from the
// field list (which columns are text, which hold binary numbers), then from
// the records the check reads (the flag convention, what each column holds).
// The judge learns it and holds the end to it; the scan reads the same one.
#pragma once

#include "Fields.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What a record's first byte says: a real flag (' ' or '*'), 0x00 (the flag
// octave-io writes), or anything else; fkNone before any slot holding data.
enum TFlagKind { fkNone = 0, fkReal = 1, fkZero = 2, fkOther = 3 };
TFlagKind FlagKind(unsigned char flag);

// The flag convention of a table is decided by four rules, each where its
// answer is needed. They differ on tables that mix flags, and each answer
// stands as it is:
// - the judge: the kind of the first slot holding data (TRecordModel::Flag);
// - a later look at the end, before a cut: from the first look's counts,
//   real flags before zeros, whatever came first (FlagByCounts, kept in
//   TJudgement::EndModel);
// - the scan: zeros where more of every vouched slot's flags are zeros than
//   real ones (ZeroFlagsByMajority);
// - the plan: one convention in every slot that holds data, or the table is
//   refused (OneFlagConvention, Plan.cpp).
TFlagKind FlagByCounts(std::int64_t realFlags, std::int64_t zeroFlags);
bool ZeroFlagsByMajority(std::int64_t realFlags, std::int64_t zeroFlags);

// One column of the record: a field of the list, or (last) the bytes the
// record size leaves after the fields. What its type says is fixed by the
// list; what its values hold is learned from the records. Bytes the records
// hold as values are never a sign of a write that never reached the disk.
struct TColumnModel {
    // A field whose type is not text (TextField): 0x00 and 0x1A may be values
    // there, whatever the records showed. False for the bytes after the fields.
    bool BinaryType = false;
    // A character field (CharacterField): its control bytes make it Binary.
    bool Character = false;
    bool AllZeros = false;         // a value of nothing but 0x00 (an empty one, some writers)
    bool ZeroPadded = false;       // a value padded with 0x00 after its data
    bool HoldsMark = false;        // a value whose last byte is 0x1A
    // A character field whose values hold control bytes: binary data (a
    // GUID, a hash, Visual FoxPro's binary character fields), where 0x00
    // and 0x1A are values like any other byte.
    bool Binary = false;
};

// What this table's own records show of a record: the vouched ones, and
// (where the count vouches for few or none) the whole records past it.
struct TRecordModel {
    // The field list it is learned for (Found false where the table shows none).
    TFieldList Fields;
    // Whether a real flag followed by nothing but zeros is a record is asked
    // under two rules, and they differ on purpose:
    // - ZerosAreNumbers, for the vouched slots: a binary number field
    //   (ZeroIsNumber) makes bytes of zero the number 0;
    // - ZerosMayBeRecord, for the slots at the end: no field is text
    //   (TextField), or a vouched record is all zeros after its flag.
    bool ZerosAreNumbers = false;
    bool ZerosMayBeRecord = false;
    // The kind of the first slot holding data: the judge's flag convention.
    TFlagKind Flag = fkNone;
    std::int64_t Records = 0;      // the records it was learned from
    std::int64_t EndInMark = 0;    // records whose last byte is 0x1A
    bool HoldsMark = false;        // a sampled record holds a byte 0x1A
    // Per field of the list (TFieldList::All), and the bytes after the fields.
    // The scan asks where records hold zeros too, and learns its own answer
    // (Scan.cpp): any byte of zero in any vouched record, outside blocks of
    // zeros, where these columns learn from a value's last byte in the
    // records the judge reads.
    std::vector<TColumnModel> Columns;
    // Per character field (TFieldList::Texts), at the sampled slots: values
    // that are not empty, and those that begin with a blank.
    std::vector<std::int64_t> TextValues, TextLeadingBlanks;
};

// The model before any record is read: what the field list alone says.
TRecordModel ModelOfFields(const TFieldList& fields);
// The same, of the field list found in the table's start (the file from
// offset 0, as far as it was read), where nothing else of it was read.
TRecordModel ModelOfStart(const unsigned char* start, std::size_t available, unsigned headerSize);
