// The order of the looks is the order of their cost: the last slot and the
// end byte (one read, none where the table was read whole), the end judged
// under the last records' model, then every record. Each stops as soon as
// it has learned enough.
#include "Assess.h"

#include "Judge.h"

#include <algorithm>

// A table whose length agrees with its count: do its last slot and the byte
// after it show a whole end? lfEnd where they could not be read.
static TLookFailure EndWhole(const TDbfHeader& header, std::int64_t size, const std::vector<unsigned char>& whole,
                             const TTableReader& reader, bool& endWhole)
{
    std::int64_t from = std::max<std::int64_t>(header.HeaderSize, size - 1 - header.RecordSize);
    if (header.RecordCount == 0)
        from = size - 1;
    std::size_t count = static_cast<std::size_t>(size - from);
    if (static_cast<std::int64_t>(whole.size()) == size) {
        endWhole = EndLooksWhole(whole.data() + from, count);
        return lfNone;
    }
    std::vector<unsigned char> bytes(count);
    if (reader.ReadAt(from, bytes.data(), bytes.size()) != static_cast<long>(bytes.size()))
        return lfEnd;
    endWhole = EndLooksWhole(bytes.data(), bytes.size());
    return lfNone;
}

// The header bytes read afresh and the judge's look at the records.
static TLookFailure Look(const TDbfHeader& header, std::int64_t size, const TTableAccessors& table,
                         TAssessment& result, bool endOnly)
{
    result.Prefix.clear();
    TLookFailure failure = table.Prefix(table.Context, result.Prefix);
    if (failure != lfNone)
        return failure;
    if (!LookAtTableBytes(header, size, result.Prefix.data(), result.Prefix.size(), table.Reader, result.Evidence,
                          endOnly))
        return lfRead;
    result.Model = result.Evidence.Records.Model;
    result.Modelled = true;
    return lfNone;
}

TAssessment Assess(const TDbfHeader& header, std::int64_t size, const std::vector<unsigned char>& whole,
                   const TTableAccessors& table, bool writable, bool lockable)
{
    TAssessment result;
    result.Verdict = JudgeTable(header, size);
    bool agreed = result.Verdict.Consistent;
    if (agreed) {
        bool sound = false;
        result.Failure = EndWhole(header, size, whole, table.Reader, sound);
        if (result.Failure == lfNone && !sound) {
            result.Failure = Look(header, size, table, result, true);
            sound = result.Failure == lfNone && !EndInDoubt(result.Evidence.Records, header);
        }
        if (result.Failure != lfNone || sound) {
            result.Sound = sound;
            // Sound at its end alone: the field list, from the start the
            // open read, is all that is known of its records.
            if (result.Failure == lfNone && !result.Modelled && !whole.empty()) {
                result.Model = ModelOfFields(FindFieldList(whole.data(), whole.size(), header.HeaderSize));
                result.Modelled = true;
            }
            return result;
        }
    }
    result.Failure = Look(header, size, table, result, false);
    if (result.Failure != lfNone)
        return result;
    const TJudgement& judged = result.Evidence.Records;
    result.Verdict = JudgeTable(header, size, judged.Dropped, judged.TornFlag);
    if (agreed && !EndInDoubt(judged, header)) {
        result.Sound = true;
        return result;
    }
    // The length agrees, and what the end shows is refused: the report
    // shows the mismatch's lines all the same, and the refusal says why.
    result.Verdict.Consistent = false;
    result.Plan = PlanRepair(header, size, result.Evidence, writable, lockable);
    return result;
}

bool StillSame(const TAssessment& checked, const TAssessment& again)
{
    const TRepairPlan &a = checked.Plan, &b = again.Plan;
    return again.Failure == lfNone && again.Sound == checked.Sound && again.Prefix == checked.Prefix &&
           a.Refusal.Kind == b.Refusal.Kind && a.NewCount == b.NewCount && a.MarkerOffset == b.MarkerOffset &&
           SameEnd(checked.Evidence.Records, again.Evidence.Records);
}
