// What the repair plans to write: the new count and where the end-of-file byte
// goes; and what it refuses.
#include "../../app/Repair.h"
#include "../../table/Plan.h"

#include <gtest/gtest.h>

// The table's bytes as a repair finds them: a field list of the given record
// length where the header size fits, and flags that deny nothing.
static TEvidence Evidence(std::uint32_t length, bool headerFits = true, TWitness flags = {true, 6, 0, -1, false})
{
    TEvidence evidence = {};
    evidence.Fields.Found = true;
    evidence.Fields.Terminated = true;
    evidence.Fields.End = 193;
    evidence.Fields.Length = evidence.Fields.LongLength = length;
    evidence.HeaderSizeFits = headerFits;
    evidence.Flags = flags;
    return evidence;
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
        TRepairPlan plan = PlanRepair(header, c.FileSize, 0, Evidence(c.RecordSize), true, true);
        EXPECT_EQ(plan.Refusal, rfNone) << c.Case;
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
        TRepairPlan plan = PlanRepair(header, c.FileSize, 0, Evidence(c.RecordSize), true, true);
        EXPECT_EQ(plan.Refusal, c.Refusal) << c.HeaderSize << "/" << c.FileSize;
        EXPECT_NE(RefusalText(plan, header), "");
    }
}

TEST(Repair, EmptySlotsAreDroppedWithThePartialRecord)
{
    TDbfHeader header = {3, 104, 11, 23, 1250, 193, 72};
    // 1250 records, three slots of zeros, one more zero byte.
    TRepairPlan plan = PlanRepair(header, 90194 + 3 * 72, 3, Evidence(72), true, true);
    EXPECT_EQ(plan.Refusal, rfNone);
    EXPECT_EQ(plan.NewCount, 1250);
    EXPECT_EQ(plan.MarkerOffset + 1, 90194);
    // A hole of 8 GiB after two records: the count fits once the empty slots go.
    TDbfHeader big = {3, 104, 11, 23, 2, 32, 2};
    std::int64_t size = 32 + 8LL * 1024 * 1024 * 1024;
    plan = PlanRepair(big, size, (size - 32) / 2 - 2, Evidence(2), true, true);
    EXPECT_EQ(plan.Refusal, rfNone);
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
    fewFlags.Flags.Confirmed = 2;
    TEvidence zeroFlagsNoList = noList;
    zeroFlagsNoList.Flags.ZeroFlags = 1;
    TEvidence larger = Evidence(71), largerZero = Evidence(71), either = Evidence(72);
    largerZero.Flags.ZeroFlags = 1;
    either.Fields.LongLength = 72 + 256;
    const struct {
        const char* Case; TEvidence Evidence; bool Writable; TRefusal Refusal; const char* Text;
    } Cases[] = {
        {"fields agree", Evidence(72), true, rfNone, ""},
        {"zero flags beside a list", Evidence(72, true, {true, 0, 4, -1, false}), true, rfNone, ""},
        {"no list, flags confirm", noList, true, rfNone, ""},
        {"record size denied", Evidence(80), true, rfRecordSizeDenied,
         "Cannot correct: the record size 72 disagrees with the table's fields, which add up to 80"},
        {"record size smaller than the fields", Evidence(73), true, rfRecordSizeDenied, nullptr},
        {"one byte more, flags confirm", larger, true, rfNone, ""},
        {"one byte more, a flag of 0x00", largerZero, true, rfRecordSizeDenied, nullptr},
        {"long field reading, flags confirm", either, true, rfNone, ""},
        {"header size denied", Evidence(72, false), true, rfHeaderSizeDenied,
         "Cannot correct: the header size 193 disagrees with the table's fields, which end at 193"},
        {"flag denied", Evidence(72, true, {true, 5, 0, 6, false}), true, rfFlagDenied,
         "Cannot correct: no deletion flag at offset 625, where the header's sizes put record 7"},
        {"end mark ahead", Evidence(72, true, {true, 5, 0, 5, true}), true, rfDataAfterEndMark,
         "Cannot correct: data follows the table's own end-of-file mark at offset 553"},
        {"no list, too few flags", fewFlags, true, rfNotATable,
         "Cannot correct: the file does not look like a dBASE table"},
        {"no list, a flag of 0x00", zeroFlagsNoList, true, rfNotATable, nullptr},
        {"no list, a flag denied", [&] { TEvidence e = noList; e.Flags.Denied = 0; return e; }(), true, rfNotATable,
         nullptr},
        {"not writable", Evidence(72), false, rfNotWritable, "Cannot correct: the file cannot be written"},
        {"denied and not writable", Evidence(80), false, rfRecordSizeDenied, nullptr},
    };
    for (const auto& c : Cases) {
        TRepairPlan plan = PlanRepair(header, Size, 0, c.Evidence, c.Writable, true);
        EXPECT_EQ(plan.Refusal, c.Refusal) << c.Case;
        if (c.Text) {
            EXPECT_EQ(RefusalText(plan, header), c.Text) << c.Case;
        }
    }
    TEvidence longFields = Evidence(60);
    longFields.Fields.LongLength = 60 + 256;
    EXPECT_EQ(RefusalText(PlanRepair(header, Size, 0, longFields, true, true), header),
              "Cannot correct: the record size 72 disagrees with the table's fields, which add up to 60 "
              "(316 with long character fields)");
    TRepairPlan noLock = PlanRepair(header, Size, 0, Evidence(72), true, false);
    EXPECT_EQ(RefusalText(noLock, header), "Cannot correct: the file cannot be locked here");
    EXPECT_EQ(PlanRepair(header, Size, 0, Evidence(80), true, false).Refusal, rfRecordSizeDenied);
}

TEST(Repair, ASizeTheFieldsDoNotSettleNeverLowersTheCountOverAPartialRecord)
{
    // A long character field read two ways (72 or 72 + 256): the header says 9
    // records, the file holds 7 and a partial one; a count lowered over it
    // would cut what a wrong size made look partial.
    TDbfHeader header = {3, 104, 11, 23, 9, 193, 72};
    TEvidence either = Evidence(72);
    either.Fields.LongLength = 72 + 256;
    EXPECT_EQ(PlanRepair(header, 193 + 7 * 72 + 30, 0, either, true, true).Refusal, rfRecordSizeDenied);
    // Ending after a whole record and its end-of-file byte, it is records lost.
    EXPECT_EQ(PlanRepair(header, 193 + 7 * 72 + 1, 0, either, true, true).Refusal, rfNone);
    // A longer record than the fields need never lowers the count at all.
    EXPECT_EQ(PlanRepair(header, 193 + 7 * 72 + 1, 0, Evidence(71), true, true).Refusal, rfRecordSizeDenied);
}
