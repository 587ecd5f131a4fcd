// What the repair plans to write: the new count and where the end-of-file byte goes.
#include "../../table/Repair.h"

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
    for (const auto& c : Cases) {
        TDbfHeader header = {3, 104, 11, 23, c.Count, std::uint16_t(c.HeaderSize), std::uint16_t(c.RecordSize)};
        TRepairPlan plan = PlanRepair(header, c.FileSize);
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
        EXPECT_EQ(PlanRepair(header, c.FileSize).Refusal, c.Refusal) << c.HeaderSize << "/" << c.FileSize;
        EXPECT_STRNE(RefusalText(c.Refusal), "");
    }
}
