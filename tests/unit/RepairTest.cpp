// What the repair plans to write: the new count and where the end-of-file byte
// goes; and what it refuses.
#include "../../app/Repair.h"
#include "../../table/Plan.h"

#include <gtest/gtest.h>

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
        TRepairPlan plan = PlanRepair(header, c.FileSize, 0, fvAgree, true);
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
        EXPECT_EQ(PlanRepair(header, c.FileSize, 0, fvAgree, true).Refusal, c.Refusal)
            << c.HeaderSize << "/" << c.FileSize;
        EXPECT_STRNE(RefusalText(c.Refusal), "");
    }
}

TEST(Repair, EmptySlotsAreDroppedWithThePartialRecord)
{
    TDbfHeader header = {3, 104, 11, 23, 1250, 193, 72};
    // 1250 records, three slots of zeros, one more zero byte.
    TRepairPlan plan = PlanRepair(header, 90194 + 3 * 72, 3, fvAgree, true);
    EXPECT_EQ(plan.Refusal, rfNone);
    EXPECT_EQ(plan.NewCount, 1250);
    EXPECT_EQ(plan.MarkerOffset + 1, 90194);
    // A hole of 8 GiB after two records: the count fits once the empty slots go.
    TDbfHeader big = {3, 104, 11, 23, 2, 32, 2};
    std::int64_t size = 32 + 8LL * 1024 * 1024 * 1024;
    plan = PlanRepair(big, size, (size - 32) / 2 - 2, fvAgree, true);
    EXPECT_EQ(plan.Refusal, rfNone);
    EXPECT_EQ(plan.NewCount, 2);
}

TEST(Repair, RefusesWhatTheFieldsDenyAndWhatCannotBeWritten)
{
    TDbfHeader header = {3, 104, 11, 23, 5, 193, 72};
    const struct { TFieldsVerdict Fields; bool Writable; TRefusal Refusal; } Cases[] = {
        {fvUnreadable, true, rfNone},
        {fvAgree, true, rfNone},
        {fvRecordSizeDenied, true, rfRecordSizeDenied},
        {fvHeaderSizeDenied, true, rfHeaderSizeDenied},
        {fvAgree, false, rfNotWritable},
        {fvRecordSizeDenied, false, rfRecordSizeDenied},
    };
    for (const auto& c : Cases) {
        EXPECT_EQ(PlanRepair(header, 193 + 7 * 72 + 1, 0, c.Fields, c.Writable).Refusal, c.Refusal);
        EXPECT_STRNE(RefusalText(c.Refusal == rfNone ? rfShortFile : c.Refusal), "");
    }
}
