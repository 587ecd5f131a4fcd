// What the repair plans to write: the new count and where the end-of-file byte
// goes; and what it refuses.
#include "../../app/Repair.h"
#include "../../table/Plan.h"
#include "../../table/Verdict.h"

#include <gtest/gtest.h>

// Slots holding data under each flag, the first slot under another, an end
// mark ahead.
static TJudgement Flags(std::int64_t confirmed, std::int64_t zeroFlags = 0, std::int64_t denied = -1,
                        bool endMark = false)
{
    TJudgement judged;
    TFlagEvidence& flags = judged.Flags;
    flags.Confirmed = confirmed;
    flags.FirstConfirmed = confirmed > 0 ? 0 : -1;
    flags.ZeroFlags = zeroFlags;
    flags.FirstZeroFlag = zeroFlags > 0 ? confirmed : -1;
    flags.FirstOtherFlag = confirmed > 0 && zeroFlags > 0 ? confirmed : -1;
    flags.Denied = denied;
    judged.EndMarkAhead = endMark;
    return judged;
}

// What the judge found past the count: a refusal about a slot.
static TRefusalReason AtSlot(TRefusal kind, std::int64_t offset, std::int64_t record)
{
    TRefusalReason reason;
    reason.Kind = kind;
    reason.Offset = offset;
    reason.Record = record;
    return reason;
}

// The table's bytes as a repair finds them: a field list of the given record
// length where the header size fits, and flags that deny nothing.
static TEvidence Evidence(std::uint32_t length, bool headerFits = true, TJudgement flags = Flags(6))
{
    TEvidence evidence = {};
    evidence.Fields.Found = true;
    evidence.Fields.Terminated = true;
    evidence.Fields.End = 193;
    evidence.Fields.Length = evidence.Fields.LongLength = length;
    evidence.HeaderFit = headerFits ? hfFits : hfDenied;
    evidence.Records = flags;
    return evidence;
}

// The plan for a table whose last `dropped` whole slots the judge drops.
static TRepairPlan Plan(const TDbfHeader& header, std::int64_t fileSize, std::int64_t dropped, TEvidence evidence,
                        bool writable, bool lockable)
{
    evidence.Records.Dropped = dropped;
    evidence.Records.Kept = WholeSlots(header, fileSize) - dropped;
    return PlanRepair(header, fileSize, evidence, writable, lockable);
}

TEST(Repair, PlanKeepsEveryWholeRecordAndEndsInTheMarker)
{
    const struct {
        const char* Case; std::int32_t Count; int HeaderSize, RecordSize; std::int64_t FileSize;
        std::int32_t NewCount; std::int64_t NewLength;
    } Cases[] = {
        {"A", 1250, 193, 72, 91058, 1262, 91058},
        {"B", 1262, 193, 72, 90194, 1250, 90194},
        {"C", 1251, 193, 72, 90233, 1250, 90194},
        {"D", 1251, 193, 72, 90234, 1250, 90194},
        {"E", 1250, 193, 72, 90193, 1250, 90194},
        {"F", 1250, 193, 72, 90265, 1251, 90266},
        {"record size 1", 5, 32, 1, 40, 8, 41},
        {"header only", 3, 193, 72, 193, 0, 194},
        {"header of 12", 9, 12, 10, 35, 2, 33},
        {"4 GiB + 100", 0, 193, 72, 4294967396LL, 59652322, 4294967378LL},
        {"largest count", 0, 12, 1, 12 + 2147483647LL, 2147483647, 12 + 2147483648LL},
    };
    // Each case also with slots that hold no record at its end: they go with
    // the partial record.
    for (const auto& c : Cases) {
        TDbfHeader header = {3, 104, 11, 23, c.Count, std::uint16_t(c.HeaderSize), std::uint16_t(c.RecordSize)};
        TRepairPlan plan = Plan(header, c.FileSize, 0, Evidence(c.RecordSize), true, true);
        EXPECT_EQ(plan.Refusal.Kind, rfNone) << c.Case;
        EXPECT_EQ(plan.NewCount, c.NewCount) << c.Case;
        EXPECT_EQ(plan.MarkerOffset + 1, c.NewLength) << c.Case;
        // Never shorter than the header and the records the new count promises.
        EXPECT_EQ(plan.MarkerOffset, c.HeaderSize + std::int64_t(c.NewCount) * c.RecordSize) << c.Case;
        EXPECT_LE(plan.MarkerOffset, c.FileSize) << c.Case;
    }
}

TEST(Repair, RefusesWhatItCannotMend)
{
    const struct { int HeaderSize, RecordSize; std::int64_t FileSize; TRefusal Refusal; } Cases[] = {
        {193, 0, 300, rfNoRecordSize},
        {0, 0, 300, rfNoRecordSize},
        {11, 10, 300, rfSmallHeader},
        {0, 72, 300, rfSmallHeader},
        {193, 72, 192, rfShortFile},
        {193, 72, 0, rfShortFile},
        {12, 1, 12 + 2147483648LL, rfTooManyRecords},
    };
    for (const auto& c : Cases) {
        TDbfHeader header = {3, 104, 11, 23, 1, std::uint16_t(c.HeaderSize), std::uint16_t(c.RecordSize)};
        TRepairPlan plan = Plan(header, c.FileSize, 0, Evidence(c.RecordSize), true, true);
        EXPECT_EQ(plan.Refusal.Kind, c.Refusal) << c.HeaderSize << "/" << c.FileSize;
        EXPECT_NE(RefusalText(plan.Refusal, header), "");
    }
}

TEST(Repair, EmptySlotsAreDroppedWithThePartialRecord)
{
    TDbfHeader header = {3, 104, 11, 23, 1250, 193, 72};
    // 1250 records, three slots of zeros, one more zero byte.
    TRepairPlan plan = Plan(header, 90194 + 3 * 72, 3, Evidence(72), true, true);
    EXPECT_EQ(plan.Refusal.Kind, rfNone);
    EXPECT_EQ(plan.NewCount, 1250);
    EXPECT_EQ(plan.MarkerOffset + 1, 90194);
    // A hole of 8 GiB after two records: the count fits once the empty slots go.
    TDbfHeader big = {3, 104, 11, 23, 2, 32, 2};
    std::int64_t size = 32 + 8LL * 1024 * 1024 * 1024;
    plan = Plan(big, size, (size - 32) / 2 - 2, Evidence(2), true, true);
    EXPECT_EQ(plan.Refusal.Kind, rfNone);
    EXPECT_EQ(plan.NewCount, 2);
}

TEST(Repair, RefusesWhatTheTablesBytesDoNotConfirm)
{
    // 5 records in the header, 7 whole records and the end-of-file byte in the file.
    TDbfHeader header = {3, 104, 11, 23, 5, 193, 72};
    const std::int64_t Size = 193 + 7 * 72 + 1;
    TEvidence noList = Evidence(72);
    noList.Fields = TFieldList();
    TEvidence fewFlags = noList;
    fewFlags.Records.Flags.Confirmed = 2;
    TEvidence zeroFlagsNoList = noList;
    zeroFlagsNoList.Records.Flags.ZeroFlags = 1;
    TEvidence larger = Evidence(71), largerZero = Evidence(71), either = Evidence(72);
    largerZero.Records = Flags(6, 1);
    either.Fields.LongLength = 72 + 256;
    TEvidence eitherDenied = either, eitherOther = either;
    eitherDenied.Records = eitherOther.Records = Flags(6, 0, 3);
    eitherDenied.Other = orDenied;
    eitherOther.Other = orConfirmed;
    // A header size right after the terminator, followed by 0x00: a first
    // record flagged 0x00 only where every record is.
    TEvidence zeroOrShort = Evidence(72), zeroThroughout = Evidence(72, true, Flags(0, 7));
    zeroOrShort.HeaderFit = zeroThroughout.HeaderFit = hfIfZeroFlags;
    zeroOrShort.Records = Flags(6, 1);
    TEvidence outOfForm = Evidence(72), someJunk = Evidence(72);
    outOfForm.Records.Forms.Values = someJunk.Records.Forms.Values = 10;
    outOfForm.Records.Forms.Failures = 2;
    someJunk.Records.Forms.Failures = 1;
    outOfForm.Records.Forms.FirstDenied = 4;
    // Flagged 0x00, with the real flags one column on: zeros put in after
    // the header.
    TEvidence shiftedOntoZeros = Evidence(72, true, Flags(0, 7));
    shiftedOntoZeros.Records.Flags.BlankColumn = 1;
    const struct {
        const char* Case; TEvidence Evidence; bool Writable; TRefusal Refusal; const char* Text;
    } Cases[] = {
        {"fields agree", Evidence(72), true, rfNone, ""},
        {"zero flags throughout", Evidence(72, true, Flags(0, 4)), true, rfNone, ""},
        {"blank and zero flags", Evidence(72, true, Flags(4, 2)), true, rfNoRecordThere,
         "Cannot correct: the records are not where the header's sizes put them (no record starts at offset 481)"},
        {"first record flagged 0x00, the rest not", zeroOrShort, true, rfNoRecordThere, nullptr},
        {"every record flagged 0x00 after the terminator", zeroThroughout, true, rfNone, ""},
        {"flagged 0x00, a column of blanks", shiftedOntoZeros, true, rfZeroFlagsUnconfirmed,
         "Cannot correct: every record's flag is 0x00, and nothing else in the records confirms where they start"},
        {"fixed-form values out of form", outOfForm, true, rfFieldsOutOfForm,
         "Cannot correct: the fields of record 5, at offset 481, do not hold what their types allow; the records "
         "may not be where the header's sizes put them"},
        {"one value of junk", someJunk, true, rfNone, ""},
        {"no list, flags confirm", noList, true, rfNone, ""},
        {"record size denied", Evidence(80), true, rfRecordSizeDenied,
         "Cannot correct: the record size 72 disagrees with the table's fields, which add up to 80"},
        {"record size smaller than the fields", Evidence(73), true, rfRecordSizeDenied, nullptr},
        {"one byte more, flags confirm", larger, true, rfNone, ""},
        {"one byte more, a flag of 0x00", largerZero, true, rfRecordSizeDenied, nullptr},
        {"long field reading, flags confirm", either, true, rfNone, ""},
        {"long field reading, flags confirm neither", eitherDenied, true, rfRecordSizeDenied,
         "Cannot correct: the record size 72 is one reading of the table's fields (72, or 328 with long character "
         "fields), and the records' flags confirm neither"},
        {"long field reading, flags confirm the other", eitherOther, true, rfRecordSizeDenied,
         "Cannot correct: the record size 72 is one reading of the table's fields (72, or 328 with long character "
         "fields), and the records stand where 328 puts them"},
        {"header size denied", Evidence(72, false), true, rfHeaderSizeDenied,
         "Cannot correct: the header size 193 disagrees with the table's fields, which end at 193"},
        {"flag denied", Evidence(72, true, Flags(5, 0, 6)), true, rfFlagDenied,
         "Cannot correct: no deletion flag at offset 625, where the header's sizes put record 7"},
        {"the end mark inside a record", [] { TEvidence e = Evidence(72); e.Records.Records = AtSlot(rfEndMarkInsideRecord, 700, 8);
                                              return e; }(), true, rfEndMarkInsideRecord,
         "Cannot correct: the table's own end-of-file mark at offset 700 stands inside a record, not where one "
         "ends"},
        {"zeros before records past the count", [] { TEvidence e = Evidence(72); e.Records.Records = AtSlot(rfEmptyBeforeRecords, 193 + 5 * 72, 6);
                                                     return e; }(), true, rfEmptyBeforeRecords,
         "Cannot correct: past the header's count, record 6 at offset 553 holds nothing but zeros, and records "
         "follow it"},
        {"end mark ahead", Evidence(72, true, Flags(5, 0, 5, true)), true, rfDataAfterEndMark,
         "Cannot correct: data follows the table's own end-of-file mark at offset 553"},
        {"no list, too few flags", fewFlags, true, rfNotATable,
         "Cannot correct: the file does not look like a dBASE table"},
        {"no list, a flag of 0x00", zeroFlagsNoList, true, rfNotATable, nullptr},
        {"no list, a flag denied", [&] { TEvidence e = noList; e.Records.Flags.Denied = 0; return e; }(), true, rfNotATable,
         nullptr},
        {"not writable", Evidence(72), false, rfNotWritable, "Cannot correct: the file cannot be written"},
        {"denied and not writable", Evidence(80), false, rfRecordSizeDenied, nullptr},
    };
    for (const auto& c : Cases) {
        TRepairPlan plan = Plan(header, Size, 0, c.Evidence, c.Writable, true);
        EXPECT_EQ(plan.Refusal.Kind, c.Refusal) << c.Case;
        if (c.Text) {
            EXPECT_EQ(RefusalText(plan.Refusal, header), c.Text) << c.Case;
        }
    }
    TEvidence longFields = Evidence(60);
    longFields.Fields.LongLength = 60 + 256;
    EXPECT_EQ(RefusalText(Plan(header, Size, 0, longFields, true, true).Refusal, header),
              "Cannot correct: the record size 72 disagrees with the table's fields, which add up to 60 "
              "(316 with long character fields)");
    TRepairPlan noLock = Plan(header, Size, 0, Evidence(72), true, false);
    EXPECT_EQ(RefusalText(noLock.Refusal, header), "Cannot correct: the file cannot be locked here");
    EXPECT_EQ(Plan(header, Size, 0, Evidence(80), true, false).Refusal.Kind, rfRecordSizeDenied);
}

TEST(Repair, ASizeTheFieldsDoNotSettleNeedsTwoRecordsFlags)
{
    // A long character field read two ways (72 or 72 + 256): the header says 9
    // records, the file holds 7 and a partial one. The first record's flag
    // stands wherever the size puts the second: alone it confirms nothing.
    TDbfHeader header = {3, 104, 11, 23, 9, 193, 72};
    TEvidence either = Evidence(72), alone = Evidence(72, true, Flags(1));
    either.Fields.LongLength = alone.Fields.LongLength = 72 + 256;
    EXPECT_EQ(Plan(header, 193 + 7 * 72 + 30, 0, either, true, true).Refusal.Kind, rfNone);
    EXPECT_EQ(Plan(header, 193 + 7 * 72 + 30, 0, alone, true, true).Refusal.Kind, rfRecordSizeDenied);
    // A longer record than the fields need never lowers the count at all.
    EXPECT_EQ(Plan(header, 193 + 7 * 72 + 1, 0, Evidence(71), true, true).Refusal.Kind, rfRecordSizeDenied);
}
