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
#include <cstring>

// A table whose length agrees with its count: do its last slot and the
// byte after it (bytes, length) show a whole end, a record with nothing of
// 0x00 or 0x1A after its flag, then the end mark? Where not, the judge reads
// the table as it reads one whose length disagrees.
static bool EndLooksWhole(const unsigned char* bytes, std::size_t length)
{
    if (length == 0 || bytes[length - 1] != EndMark)
        return false;
    if (length == 1)
        return true;
    // The fillers (Filler) by the library's search: a folder run looks at
    // the end of every table.
    std::size_t inside = length - 2;
    return RealFlag(bytes[0]) && std::memchr(bytes + 1, 0x00, inside) == nullptr &&
           std::memchr(bytes + 1, EndMark, inside) == nullptr;
}

namespace {

// One assessment under way: the table as the open read it, and what was
// learned of it so far.
class TAssessor {
public:
    TAssessor(const TDbfHeader& header, std::int64_t size, const std::vector<unsigned char>& whole,
              const TTableAccessors& table, const TAssessAsk& ask, TAssessment& result)
        : Header(header), Size(size), Whole(whole), Table(table), Ask(ask), Result(result)
    {
    }

    void Run()
    {
        Check();
        if (Ask.Scan && Result.Failure == lfNone)
            Result.Failure = ScanAll();
    }

    // Before a cut: the table still the one checked (Confirm).
    TLookFailure Confirm(const TConfirmAsk& confirm);

private:
    const TDbfHeader& Header;
    const std::int64_t Size;
    const std::vector<unsigned char>& Whole;
    const TTableAccessors& Table;
    const TAssessAsk& Ask;
    TAssessment& Result;

    // Did the judge find anything at the end of a table whose length agrees
    // with its count: slots it drops, a flag over the end mark, a refusal, a
    // flag out of the table's convention, another number of records kept (a
    // record of one byte, its flag, where the end mark belongs)?
    bool EndInDoubt(const TJudgement& judgement) const
    {
        const TFlagEvidence& flags = judgement.Flags;
        return judgement.Dropped > 0 || judgement.TornFlag || judgement.Records.Kind != rfNone || flags.Denied >= 0 ||
               flags.FirstOtherFlag >= 0 || judgement.Kept != std::max<std::int64_t>(Header.RecordCount, 0);
    }

    // A table whose length agrees with its count: do its last slot and the
    // byte after it show a whole end? lfEnd where they could not be read.
    TLookFailure EndWhole(bool& endWhole) const
    {
        std::int64_t from = std::max<std::int64_t>(Header.HeaderSize, Size - 1 - Header.RecordSize);
        if (Header.RecordCount == 0)
            from = Size - 1;
        std::size_t count = static_cast<std::size_t>(Size - from);
        if (static_cast<std::int64_t>(Whole.size()) == Size) {
            endWhole = EndLooksWhole(Whole.data() + from, count);
            return lfNone;
        }
        std::vector<unsigned char> bytes(count);
        if (Table.Reader.ReadAt(from, bytes.data(), bytes.size()) != static_cast<long>(bytes.size()))
            return lfEnd;
        endWhole = EndLooksWhole(bytes.data(), bytes.size());
        return lfNone;
    }

    // Where the record size is one of two readings that the flags do not
    // confirm: do they confirm the other? Every slot under the other reading,
    // as under the header's.
    TOtherReading LookAtOtherReading(const TEvidence& evidence) const
    {
        unsigned other = OtherReading(evidence.Fields, Header.RecordSize);
        if (other == 0 || FlagsConfirmSize(evidence.Records))
            return orNone;
        TDbfHeader otherHeader = Header;
        otherHeader.RecordSize = static_cast<std::uint16_t>(other);
        TJudgement records = JudgeRecords(otherHeader, Size, evidence.Fields, Table.Reader);
        if (!records.Read)
            return orNone;
        return FlagsConfirmSize(records) ? orConfirmed : orDenied;
    }

    // The header bytes read afresh, and everything the table's bytes say
    // beyond its first 12: the field list in them (the file from offset 0, as
    // far as a list may reach), the fit of both sizes, the judge's reading of
    // the records, and where the record size is one of two readings, what the
    // flags say of the other. endOnly: as JudgeRecords.
    TLookFailure Look(bool endOnly)
    {
        Result.Prefix.clear();
        TLookFailure failure = Table.Prefix(Table.Context, Result.Prefix);
        if (failure != lfNone)
            return failure;
        const unsigned char* headerBytes = Result.Prefix.data();
        std::size_t available = Result.Prefix.size();
        TEvidence& evidence = Result.Evidence;
        evidence = TEvidence();
        evidence.Fields = FindFieldList(headerBytes, available, Header.HeaderSize);
        evidence.HeaderFit =
            HeaderSizeFits(evidence.Fields, headerBytes, available, Header.HeaderSize, Header.RecordSize);
        evidence.Records = JudgeRecords(Header, Size, evidence.Fields, Table.Reader, endOnly);
        if (!evidence.Records.Read)
            return lfRead;
        if (!endOnly)
            evidence.Other = LookAtOtherReading(evidence);
        Result.Model = evidence.Records.Model;
        Result.Modelled = true;
        return lfNone;
    }

    void Check()
    {
        Result.Verdict = JudgeTable(Header, Size);
        bool agreed = Result.Verdict.Consistent;
        if (agreed) {
            bool sound = false;
            Result.Failure = EndWhole(sound);
            if (Result.Failure == lfNone && !sound) {
                Result.Failure = Look(true);
                sound = Result.Failure == lfNone && !EndInDoubt(Result.Evidence.Records);
            }
            if (Result.Failure != lfNone || sound) {
                Result.Sound = sound;
                return;
            }
        }
        Result.Failure = Look(false);
        if (Result.Failure != lfNone)
            return;
        const TJudgement& judged = Result.Evidence.Records;
        Result.Verdict = JudgeTable(Header, Size, judged.Dropped, judged.TornFlag);
        if (agreed && !EndInDoubt(judged)) {
            Result.Sound = true;
            return;
        }
        // The length agrees, and what the end shows is refused: the report
        // shows the mismatch's lines all the same, and the refusal says why.
        Result.Verdict.Consistent = false;
        Result.Plan = PlanRepair(Header, Size, Result.Evidence, Ask.Writable, Ask.Lockable);
    }

    // The scan after a check that read what it needed: every slot the count
    // vouches for, fewer where the judge keeps fewer, under the judge's model
    // or, where it read no record, the field list's of the table's start (as
    // the open read it, or read here for the scan alone).
    TLookFailure ScanAll()
    {
        std::int64_t slots = ScannedSlots(Header, Size);
        if (!Result.Prefix.empty() && Result.Evidence.Records.Read)
            slots = std::min(slots, Result.Evidence.Records.Kept);
        TRecordModel model = Result.Model;
        if (!Result.Modelled && !Whole.empty()) {
            // Sound at its end alone: the field list, from the start the
            // open read, is all that is known of its records.
            model = ModelOfStart(Whole.data(), Whole.size(), Header.HeaderSize);
        } else if (!Result.Modelled) {
            std::vector<unsigned char> start(PrefixBytes(Size));
            long got = Table.Reader.ReadAt(0, start.data(), start.size());
            if (got < 0)
                return lfScan;
            model = ModelOfStart(start.data(), static_cast<std::size_t>(got), Header.HeaderSize);
        }
        TScanResult scan = ScanRecords(Header, model, Table.Reader, slots, Ask.Progress);
        if (!scan.Read)
            return lfScan;
        Result.Scanned = true;
        Result.Scan = std::move(scan);
        return lfNone;
    }
};

} // namespace

// The records kept, the flag over the end mark and the refusal of the
// records, as the check found them.
static bool SameEnd(const TJudgement& checked, const TJudgement& again)
{
    return again.Read && again.Kept == checked.Kept && again.TornFlag == checked.TornFlag &&
           again.Records.Kind == checked.Records.Kind;
}

static bool StillSame(const TAssessment& checked, const TAssessment& again)
{
    const TRepairPlan &a = checked.Plan, &b = again.Plan;
    return again.Failure == lfNone && again.Sound == checked.Sound && again.Prefix == checked.Prefix &&
           a.Refusal.Kind == b.Refusal.Kind && a.NewCount == b.NewCount && a.MarkerOffset == b.MarkerOffset &&
           SameEnd(checked.Evidence.Records, again.Evidence.Records);
}

TLookFailure TAssessor::Confirm(const TConfirmAsk& confirm)
{
    if (confirm.Reopened) {
        if (MatchIdentity(confirm.Now, confirm.Checked) != imSame)
            return lfChanged;
        // The length first: a table that changed is told as changed, not as
        // an end that could not be read where it was.
        std::vector<unsigned char> start;
        TLookFailure failure = Table.Prefix(Table.Context, start);
        if (failure != lfNone)
            return failure;
        TAssessment again;
        TAssessor(Header, Size, start, Table, Ask, again).Run();
        bool same = StillSame(Result, again);
        Result = std::move(again);
        if (Result.Failure != lfNone)
            return Result.Failure;
        if (!same)
            return lfChanged;
    }
    // The length and the count the cut relies on; the rest of the header was
    // read on this open, under its lock.
    TLookFailure failure = confirm.Again(Table.Context);
    if (failure != lfNone)
        return failure;
    const TJudgement& first = Result.Evidence.Records;
    TJudgement again = JudgeEndAgain(Header, Size, first, Table.Reader);
    if (!again.Read)
        return lfRead;
    return SameEnd(first, again) ? lfNone : lfChanged;
}

TAssessment Assess(const TDbfHeader& header, std::int64_t size, const std::vector<unsigned char>& whole,
                   const TTableAccessors& table, const TAssessAsk& ask)
{
    TAssessment result;
    TAssessor(header, size, whole, table, ask, result).Run();
    return result;
}

TLookFailure Confirm(const TDbfHeader& header, std::int64_t size, TAssessment& checked, const TTableAccessors& table,
                     const TAssessAsk& ask, const TConfirmAsk& confirm)
{
    // The look reads the start it needs through the accessors.
    std::vector<unsigned char> none;
    return TAssessor(header, size, none, table, ask, checked).Confirm(confirm);
}
