// The order of the looks is the order of their cost: the last slot and the
// end byte (one read, none where the table was read whole), the end judged
// under the last records' model, then every record (and, where the record
// size is one of two readings, every record under the other). Each stops as
// soon as it has learned enough.
#include "Assess.h"

#include "Dbf.h"
#include "Fields.h"
#include "Judge.h"

#include <algorithm>

// A table whose length agrees with its count: do its last slot and the
// byte after it (bytes, length) show a whole end, a record with nothing of
// 0x00 or 0x1A after its flag, then the end mark? Where not, the judge reads
// the table as it reads one whose length disagrees.
static bool EndLooksWhole(const unsigned char* bytes, std::size_t length)
{
    if (length == 0 || bytes[length - 1] != EndMark)
        return false;
    return length == 1 || (RealFlag(bytes[0]) && std::none_of(bytes + 1, bytes + length - 1, Filler));
}

// Did the judge find anything at the end of a table whose length agrees
// with its count: slots it drops, a flag over the end mark, a refusal, a
// flag out of the table's convention, another number of records kept (a
// record of one byte, its flag, where the end mark belongs)?
static bool EndInDoubt(const TJudgement& judgement, const TDbfHeader& header)
{
    const TFlagEvidence& flags = judgement.Flags;
    return judgement.Dropped > 0 || judgement.TornFlag || judgement.Records.Kind != rfNone || flags.Denied >= 0 ||
           flags.FirstOtherFlag >= 0 || judgement.Kept != std::max<std::int64_t>(header.RecordCount, 0);
}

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

// Where the record size is one of two readings that the flags do not
// confirm: do they confirm the other? Every slot under the other reading,
// as under the header's.
static TOtherReading LookAtOtherReading(const TDbfHeader& header, std::int64_t fileSize, const TEvidence& evidence,
                                        const TTableReader& reader)
{
    unsigned other = OtherReading(evidence.Fields, header.RecordSize);
    if (other == 0 || FlagsConfirmSize(evidence.Records))
        return orNone;
    TDbfHeader otherHeader = header;
    otherHeader.RecordSize = static_cast<std::uint16_t>(other);
    TJudgement records = JudgeRecords(otherHeader, fileSize, evidence.Fields, reader);
    if (!records.Read)
        return orNone;
    return FlagsConfirmSize(records) ? orConfirmed : orDenied;
}

// Everything the table's bytes say beyond its first 12: the field list in
// headerBytes (the file from offset 0, as far as a list may reach), the fit
// of both sizes, the judge's reading of the records through reader, and
// where the record size is one of two readings, what the flags say of the
// other. False where a read failed. endOnly: as JudgeRecords.
static bool LookAtTableBytes(const TDbfHeader& header, std::int64_t fileSize, const unsigned char* headerBytes,
                             std::size_t available, const TTableReader& reader, TEvidence& evidence, bool endOnly)
{
    evidence = TEvidence();
    evidence.Fields = FindFieldList(headerBytes, available, header.HeaderSize);
    evidence.HeaderFit = HeaderSizeFits(evidence.Fields, headerBytes, available, header.HeaderSize, header.RecordSize);
    evidence.Records = JudgeRecords(header, fileSize, evidence.Fields, reader, endOnly);
    if (!evidence.Records.Read || endOnly)
        return evidence.Records.Read;
    evidence.Other = LookAtOtherReading(header, fileSize, evidence, reader);
    return true;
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

static TAssessment Check(const TDbfHeader& header, std::int64_t size, const std::vector<unsigned char>& whole,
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
                result.Model = ModelOfStart(whole.data(), whole.size(), header.HeaderSize);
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

// The scan after a check that read what it needed: every slot the count
// vouches for, fewer where the judge keeps fewer, under the judge's model
// or, where it read no record, the field list's of the table's start, read
// here for the scan alone.
static TLookFailure ScanAll(const TDbfHeader& header, std::int64_t size, const TTableReader& reader,
                            TScanProgress progress, TAssessment& result)
{
    std::int64_t slots = ScannedSlots(header, size);
    if (!result.Prefix.empty() && result.Evidence.Records.Read)
        slots = std::min(slots, result.Evidence.Records.Kept);
    TRecordModel model = result.Model;
    if (!result.Modelled) {
        std::vector<unsigned char> start(PrefixBytes(size));
        long got = reader.ReadAt(0, start.data(), start.size());
        if (got < 0)
            return lfScan;
        model = ModelOfStart(start.data(), static_cast<std::size_t>(got), header.HeaderSize);
    }
    TScanResult scan = ScanRecords(header, model, reader, slots, progress);
    if (!scan.Read)
        return lfScan;
    result.Scanned = true;
    result.Scan = std::move(scan);
    return lfNone;
}

TAssessment Assess(const TDbfHeader& header, std::int64_t size, const std::vector<unsigned char>& whole,
                   const TTableAccessors& table, const TAssessAsk& ask)
{
    TAssessment result = Check(header, size, whole, table, ask.Writable, ask.Lockable);
    if (ask.Scan && result.Failure == lfNone)
        result.Failure = ScanAll(header, size, table.Reader, ask.Progress, result);
    return result;
}

bool StillSame(const TAssessment& checked, const TAssessment& again)
{
    const TRepairPlan &a = checked.Plan, &b = again.Plan;
    return again.Failure == lfNone && again.Sound == checked.Sound && again.Prefix == checked.Prefix &&
           a.Refusal.Kind == b.Refusal.Kind && a.NewCount == b.NewCount && a.MarkerOffset == b.MarkerOffset &&
           SameEnd(checked.Evidence.Records, again.Evidence.Records);
}
