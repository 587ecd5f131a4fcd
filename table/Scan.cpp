// One pass over the records, in aligned reads: 512-byte blocks of zeros are
// gathered, every flag and every fixed-form field is looked at. Where there
// are blocks of zeros, a second pass learns which parts of a record (the
// flag, each field) ever hold a byte of zero outside them. Only then are the
// blocks judged: zeros are lost data only where this table's records never hold
// zeros (writers that pad text with NULs, or write an empty number as NULs,
// hold zeros there as values), and a flag of 0x00 is out of place only where
// the table's records are not flagged so. Both are learned here, from every
// record, not taken from the check's model, which learned from fewer and
// asks of zeros only at a value's end.
#include "Scan.h"

#include "Verdict.h"

#include <algorithm>
#include <cstring>

namespace {

// Findings of one kind this many records apart or closer make one run: the
// records after a shift show their flags in place now and then by chance.
const std::int64_t MergeGap = 16;
// Every this many records the fields' forms are looked at (LookAtRecords).
const std::int64_t FormStride = 4;

// A part of a record whose zeros are judged together: the flag, a field, or
// (without a field list) a single byte.
struct TUnit { std::int64_t From, To; };

struct TRunList {
    std::vector<TScanRun> Runs;
    std::int64_t LeftOut = 0;
};

struct TScan {
    const TDbfHeader& Header;
    const TFieldList& Fields;
    std::int64_t Size, Start, End, Slots;
    bool LongOffsets;
    std::vector<TUnit> Units;
    std::vector<int> UnitOf;               // per column; -1 outside every unit
    std::vector<bool> UnitHoldsZero;
    std::vector<std::pair<std::int64_t, std::int64_t>> Zeros;   // blocks of zeros, merged, [from, to)
    // The fixed-form fields that lie within a record, and where.
    std::vector<std::pair<std::int64_t, const TFormField*>> Forms;
    bool Dense = false;                    // the forms of every record looked at, after one out of place
    TRunList Misplaced, ZeroFlags;
    std::int64_t BlankFlags = 0, ZeroFlagsSeen = 0;

    TScan(const TDbfHeader& header, const TFieldList& fields, std::int64_t slots)
        : Header(header), Fields(fields), Size(header.RecordSize), Start(header.HeaderSize),
          End(SlotOffset(header, slots)), Slots(slots),
          LongOffsets(LongReading(fields, header.RecordSize))
    {
    }
};

void AddUnit(TScan& scan, std::int64_t from, std::int64_t to)
{
    to = std::min(to, scan.Size);
    if (from >= to)
        return;
    for (std::int64_t c = from; c < to; c++)
        scan.UnitOf[c] = static_cast<int>(scan.Units.size());
    scan.Units.push_back(TUnit{from, to});
}

void FindUnits(TScan& scan)
{
    scan.UnitOf.assign(static_cast<std::size_t>(scan.Size), -1);
    AddUnit(scan, 0, 1);
    if (scan.Fields.Found) {
        // A field reaches to the next one: under the long reading a character
        // field is longer than its length byte says.
        const std::vector<TFormField>& all = scan.Fields.All;
        std::int64_t fieldsEnd = FieldsLength(scan.Fields, scan.LongOffsets);
        for (std::size_t k = 0; k < all.size(); k++) {
            std::int64_t offset = FieldOffset(all[k], scan.LongOffsets);
            std::int64_t next = k + 1 < all.size() ? FieldOffset(all[k + 1], scan.LongOffsets) : fieldsEnd;
            AddUnit(scan, offset, next);
        }
    } else {
        for (std::int64_t c = 1; c < scan.Size; c++)
            AddUnit(scan, c, c + 1);
    }
    scan.UnitHoldsZero.assign(scan.Units.size(), false);
    for (const TFormField& field : scan.Fields.Forms) {
        std::int64_t offset = FieldOffset(field, scan.LongOffsets);
        if (offset + field.Length <= scan.Size)
            scan.Forms.emplace_back(offset, &field);
    }
}

// Records come in order but for those looked at again behind a sample
// (LookAtRecords): a run may grow at either end.
void AddToRuns(TRunList& list, std::int64_t record, unsigned evidence)
{
    if (!list.Runs.empty() && record - list.Runs.back().Last <= MergeGap &&
        list.Runs.back().First - record <= MergeGap) {
        TScanRun& run = list.Runs.back();
        run.First = std::min(run.First, record);
        run.Last = std::max(run.Last, record);
        run.Evidence |= evidence;
        return;
    }
    if (list.Runs.size() >= MostScanRuns) {
        list.LeftOut++;
        return;
    }
    TScanRun run = {skMisplaced, record, record};
    run.Evidence = evidence;
    list.Runs.push_back(run);
}

// Blocks from a 512-byte boundary of the file, inside the records, that hold
// nothing but zeros; the last one ends where the records end.
void FindZeroBlocks(TScan& scan, const unsigned char* buffer, std::int64_t bufferFrom, std::int64_t from,
                    std::int64_t to)
{
    std::int64_t first = SectorBoundaryFrom(std::max(from, scan.Start));
    for (std::int64_t block = first; block < to; block += SectorBytes) {
        std::int64_t end = std::min(block + SectorBytes, scan.End);
        if (buffer[block - bufferFrom] != 0 || !AllZero(buffer + (block - bufferFrom), end - block))
            continue;
        if (!scan.Zeros.empty() && scan.Zeros.back().second == block)
            scan.Zeros.back().second = end;
        else
            scan.Zeros.emplace_back(block, end);
    }
}

// The blocks of zeros around offset, or Zeros.end().
std::vector<std::pair<std::int64_t, std::int64_t>>::const_iterator ZerosAt(const TScan& scan, std::int64_t offset)
{
    auto after = std::upper_bound(scan.Zeros.begin(), scan.Zeros.end(), offset,
                                  [](std::int64_t at, const std::pair<std::int64_t, std::int64_t>& zeros) {
                                      return at < zeros.first;
                                  });
    return after != scan.Zeros.begin() && offset < (after - 1)->second ? after - 1 : scan.Zeros.end();
}

bool InZeros(const TScan& scan, std::int64_t offset)
{
    return ZerosAt(scan, offset) != scan.Zeros.end();
}

// Every byte of zero in [from, to) outside the blocks of zeros: the unit it
// lies in may hold zeros. The rest of that unit in that record is passed
// over, so that a table of NUL-padded text costs a few looks per record.
void LearnZeros(TScan& scan, const unsigned char* buffer, std::int64_t bufferFrom, std::int64_t from,
                std::int64_t to)
{
    std::int64_t at = from;
    while (at < to) {
        const void* found = std::memchr(buffer + (at - bufferFrom), 0, static_cast<std::size_t>(to - at));
        if (found == nullptr)
            return;
        std::int64_t offset = bufferFrom + (static_cast<const unsigned char*>(found) - buffer);
        auto zeros = ZerosAt(scan, offset);
        if (zeros != scan.Zeros.end()) {
            at = zeros->second;
            continue;
        }
        std::int64_t column = (offset - scan.Start) % scan.Size;
        int unit = scan.UnitOf[column];
        if (unit < 0) {
            at = offset + 1;
            continue;
        }
        scan.UnitHoldsZero[unit] = true;
        at = offset - column + scan.Units[unit].To;
    }
}

// Do most of ValuesToDeny or more fixed-form fields lack their types' forms?
// Looked at until the majority is known either way.
bool FormsOutOfPlace(const TScan& scan, const unsigned char* record)
{
    const std::int64_t values = static_cast<std::int64_t>(scan.Forms.size());
    std::int64_t passes = 0, failures = 0;
    for (std::size_t f = 0; values >= ValuesToDeny && f < scan.Forms.size(); f++) {
        if (ValueHasForm(*scan.Forms[f].second, record + scan.Forms[f].first)) {
            if (++passes * 2 >= values)
                return false;
        } else if (++failures * 2 > values) {
            return true;
        }
    }
    return false;
}

// A record's flag and, where asked, its fields. Where the fields of a
// sampled record are out of place, the records since the last sample are
// looked at too (from `earliest` on, those still in the buffer), and every
// record after it until one is in place.
void LookAtRecord(TScan& scan, const unsigned char* record, std::int64_t index, bool forms, std::int64_t earliest)
{
    unsigned evidence = 0;
    // A flag of zero inside a block of zeros is no writer's flag: the block
    // is judged on its own.
    bool inZeros = record[0] == ZeroFlag && InZeros(scan, SlotOffset(scan.Header, index));
    if (RealFlag(record[0]))
        scan.BlankFlags++;
    else if (inZeros)
        return;
    else if (record[0] == ZeroFlag)
        scan.ZeroFlagsSeen++;
    else
        evidence |= ScanByFlag;
    if (forms && FormsOutOfPlace(scan, record)) {
        evidence |= ScanByForms;
        for (std::int64_t back = index - 1; !scan.Dense && back >= earliest; back--) {
            if (!FormsOutOfPlace(scan, record - (index - back) * scan.Size))
                break;
            AddToRuns(scan.Misplaced, back + 1, ScanByForms);
        }
        scan.Dense = true;
    } else if (forms) {
        scan.Dense = false;
    }
    if (evidence != 0)
        AddToRuns(scan.Misplaced, index + 1, evidence);
    else if (record[0] == ZeroFlag)
        AddToRuns(scan.ZeroFlags, index + 1, ScanByFlag);
}

// The records, from the first to the last in the buffer: most hold a real
// flag and, in many tables, no field of a fixed form, and are counted at
// once, so that the pass costs little more than the read. (Counted in
// locals: the compiler must take a byte read through the buffer for a write
// to anything.)
//
// The fields' forms cost far more than the read: they are looked at in
// every FormStride-th record, and around each one out of place.
void LookAtRecords(TScan& scan, const unsigned char* record, std::int64_t& next, std::int64_t last,
                   std::int64_t firstInBuffer)
{
    const std::int64_t size = scan.Size;
    const bool sampling = scan.Forms.size() >= static_cast<std::size_t>(ValuesToDeny);
    std::int64_t blanks = 0;
    for (; next < last; next++, record += size) {
        bool forms = sampling && (scan.Dense || next % FormStride == 0);
        if (!forms && RealFlag(record[0])) {
            blanks++;
            continue;
        }
        scan.BlankFlags += blanks;
        blanks = 0;
        LookAtRecord(scan, record, next, forms, std::max(firstInBuffer, next - FormStride + 1));
    }
    scan.BlankFlags += blanks;
}

// learning false: the blocks of zeros and the records. learning true, only
// where there are blocks of zeros: where else the records hold zeros.
bool Pass(TScan& scan, const TTableReader& reader, TScanProgress progress, bool learning)
{
    std::vector<unsigned char> buffer;
    std::int64_t next = 0;   // the first record not yet looked at
    for (std::int64_t from = scan.Start; from < scan.End;) {
        std::int64_t to = std::min(scan.End, (from / ScanRead + 1) * ScanRead);
        // From the start of the record that holds `from`, so that every
        // record that ends in this read lies in the buffer whole, and a few
        // records before it, for a look back behind a sample.
        std::int64_t firstInBuffer = std::max<std::int64_t>(0, next - FormStride + 1);
        std::int64_t bufferFrom = learning ? from : SlotOffset(scan.Header, firstInBuffer);
        buffer.resize(static_cast<std::size_t>(to - bufferFrom));
        if (reader.ReadAt(bufferFrom, buffer.data(), buffer.size()) != static_cast<long>(buffer.size()))
            return false;
        if (learning) {
            LearnZeros(scan, buffer.data(), bufferFrom, from, to);
        } else {
            FindZeroBlocks(scan, buffer.data(), bufferFrom, from, to);
            std::int64_t last = std::min(scan.Slots, (to - scan.Start) / scan.Size);
            LookAtRecords(scan, buffer.data() + (SlotOffset(scan.Header, next) - bufferFrom), next, last, firstInBuffer);
        }
        from = to;
        if (progress)
            progress(to - scan.Start, scan.End - scan.Start);
    }
    return true;
}

// Does the part [from, to) of record `index` reach a column where the
// table's records always hold data?
bool ReachesData(const TScan& scan, const std::vector<bool>& data, std::int64_t index, std::int64_t from,
                 std::int64_t to)
{
    std::int64_t first = SlotOffset(scan.Header, index);
    std::int64_t low = std::max(from, first) - first, high = std::min(to, first + scan.Size) - first;
    for (std::int64_t c = low; c < high; c++)
        if (scan.UnitOf[c] >= 0 && data[scan.UnitOf[c]])
            return true;
    return false;
}

// Blocks of zeros that reach data in any record: every record they touch,
// whole or in part, first to last (where a record's own zeros may stand,
// nothing tells whether its bytes were lost too).
void JudgeZeros(TScan& scan, bool zeroConvention, std::vector<TScanRun>& lost)
{
    if (scan.BlankFlags + scan.ZeroFlagsSeen < RecordsForAHabit)
        return;
    // A unit is data where no record holds a zero in it outside the blocks,
    // and enough records show it outside them: a unit that lies inside a
    // block in every record (NUL padding where records are a multiple of 512
    // bytes long) has shown nothing.
    std::vector<std::int64_t> inside(scan.Units.size(), 0);
    std::int64_t wholeInside = 0;
    for (const auto& zeros : scan.Zeros) {
        std::int64_t first = (zeros.first - scan.Start) / scan.Size, last = (zeros.second - 1 - scan.Start) / scan.Size;
        wholeInside += std::max<std::int64_t>(0, last - first - 1);
        for (std::int64_t index : {first, last}) {
            std::int64_t start = SlotOffset(scan.Header, index);
            for (std::size_t u = 0; u < scan.Units.size(); u++)
                inside[u] += start + scan.Units[u].From >= zeros.first && start + scan.Units[u].To <= zeros.second;
            if (first == last)
                break;
        }
    }
    std::vector<bool> data(scan.Units.size());
    bool anyData = false;
    for (std::size_t u = 0; u < scan.Units.size(); u++) {
        data[u] = !scan.UnitHoldsZero[u] && scan.Slots - wholeInside - inside[u] >= RecordsForAHabit;
        anyData = anyData || data[u];
    }
    data[0] = !zeroConvention && scan.BlankFlags >= RecordsForAHabit;
    anyData = anyData || data[0];
    for (const auto& zeros : scan.Zeros) {
        std::int64_t first = (zeros.first - scan.Start) / scan.Size, last = (zeros.second - 1 - scan.Start) / scan.Size;
        // A record wholly inside holds every unit.
        bool reaches = last - first >= 2 && anyData;
        for (std::int64_t index : {first, last})
            reaches = reaches || ReachesData(scan, data, index, zeros.first, zeros.second);
        if (!reaches)
            continue;
        TScanRun run = {skLost, first + 1, last + 1, zeros.first, zeros.second};
        lost.push_back(run);
    }
}

// Runs of both lists in record order, those close together made one.
std::vector<TScanRun> Merged(std::vector<TScanRun> runs)
{
    std::sort(runs.begin(), runs.end(), [](const TScanRun& a, const TScanRun& b) { return a.First < b.First; });
    std::vector<TScanRun> merged;
    for (const TScanRun& run : runs) {
        if (!merged.empty() && run.First - merged.back().Last <= MergeGap) {
            merged.back().Last = std::max(merged.back().Last, run.Last);
            merged.back().Evidence |= run.Evidence;
        } else {
            merged.push_back(run);
        }
    }
    return merged;
}

// The misplaced runs without the records the lost blocks reach: zeros
// explain their flags and fields.
std::vector<TScanRun> Without(const std::vector<TScanRun>& runs, const std::vector<TScanRun>& lost)
{
    std::vector<TScanRun> left;
    for (TScanRun run : runs) {
        for (const TScanRun& hole : lost) {
            if (hole.Last < run.First || hole.First > run.Last)
                continue;
            if (hole.First > run.First) {
                TScanRun before = run;
                before.Last = hole.First - 1;
                left.push_back(before);
            }
            run.First = hole.Last + 1;
            if (run.First > run.Last)
                break;
        }
        if (run.First <= run.Last)
            left.push_back(run);
    }
    return left;
}

} // namespace

std::int64_t ScannedSlots(const TDbfHeader& header, std::int64_t fileSize)
{
    return std::min(VouchedSlots(header), WholeSlots(header, fileSize));
}

TScanResult ScanRecords(const TDbfHeader& header, const TRecordModel& model, const TTableReader& reader,
                        std::int64_t slots, TScanProgress progress)
{
    TScanResult result;
    if (header.RecordSize < 2 || slots <= 0)
        return result;
    TScan scan(header, model.Fields, slots);
    FindUnits(scan);
    // Only blocks of zeros need to know where else the records hold zeros:
    // most tables have none, and are read once.
    if (!Pass(scan, reader, progress, false) || (!scan.Zeros.empty() && !Pass(scan, reader, progress, true))) {
        result.Read = false;
        return result;
    }
    // The scan's own rule of the flag convention, over every slot it read,
    // not the judge's first slot (Model.h).
    bool zeroConvention = ZeroFlagsByMajority(scan.BlankFlags, scan.ZeroFlagsSeen);
    std::vector<TScanRun> misplaced = scan.Misplaced.Runs;
    std::int64_t leftOut = scan.Misplaced.LeftOut;
    if (!zeroConvention) {
        misplaced.insert(misplaced.end(), scan.ZeroFlags.Runs.begin(), scan.ZeroFlags.Runs.end());
        leftOut += scan.ZeroFlags.LeftOut;
    }
    std::vector<TScanRun> lost;
    JudgeZeros(scan, zeroConvention, lost);
    std::vector<TScanRun> runs = Without(Merged(misplaced), lost);
    runs.insert(runs.end(), lost.begin(), lost.end());
    std::stable_sort(runs.begin(), runs.end(), [](const TScanRun& a, const TScanRun& b) { return a.First < b.First; });
    if (runs.size() > MostScanRuns) {
        leftOut += static_cast<std::int64_t>(runs.size() - MostScanRuns);
        runs.resize(MostScanRuns);
    }
    result.Runs = runs;
    result.RunsLeftOut = leftOut;
    return result;
}

std::string ScanRunWords(const TScanRun& run)
{
    bool one = run.First == run.Last;
    if (run.Kind == skLost)
        return "zeros from offset " + std::to_string(run.From) + " to " + std::to_string(run.To) +
               (one ? ", its data lost" : ", their data lost");
    std::string why = run.Evidence == (ScanByFlag | ScanByForms) ? "no deletion flag, fields out of their types' forms"
                      : run.Evidence == ScanByFlag                ? "no deletion flag"
                                                                  : "fields out of their types' forms";
    return std::string("not where the header's sizes put ") + (one ? "it" : "them") + " (" + why + ")";
}

std::string ScanRunText(const TScanRun& run)
{
    std::string records = run.First == run.Last ? "record " + std::to_string(run.First)
                                                : "records " + std::to_string(run.First) + " to " +
                                                      std::to_string(run.Last);
    return records + ": " + ScanRunWords(run);
}
