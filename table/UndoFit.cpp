// What an undo may do: the undo file's names, the bound on what it writes,
// and the fit of the table's states. Every check here comes before the first
// write of an undo, so a file that fails one leaves the table as it was.
#include "UndoFit.h"

#include "DbfHeader.h"

#include <algorithm>
#include <cstring>

std::string UndoFileName(const std::string& tableName, int n)
{
    return tableName + (n == 1 ? "" : "." + std::to_string(n)) + UndoExtension;
}

bool UndoFileNamesTable(const std::string& undoName, const std::string& tableName)
{
    if (tableName.empty() || tableName == "." || tableName == ".." ||
        tableName.find_first_of(std::string("/\0", 2)) != std::string::npos)
        return false;
    std::string first = UndoFileName(tableName, 1), extension = UndoExtension;
    if (undoName == first)
        return true;
    // "T.DBF." then 2 to MostUndoNames without leading zeros, then the extension.
    std::size_t from = tableName.size() + 1;
    if (undoName.size() <= first.size() + 1 || undoName.compare(0, tableName.size(), tableName) != 0 ||
        undoName[tableName.size()] != '.' ||
        undoName.compare(undoName.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    std::string number = undoName.substr(from, undoName.size() - extension.size() - from);
    if (number.empty() || number.size() > 3 || number[0] == '0' ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int n = std::stoi(number);
    return n >= 2 && n <= MostUndoNames;
}

namespace {

// Where a correction of this table may have cut bytes other than zeros.
struct TCutShape {
    std::int64_t SlotSize;
    std::int64_t SlotsFrom;      // the first slot's offset (the end of the header)
    std::int64_t FirstEnd;       // the end of the slot whose flag the end mark replaced
    std::int64_t TailFrom;       // the bytes after the last whole slot
    std::int64_t Padding = 0;    // 0x1A bytes counted so far outside those
};

bool AnyByteMayBe(const TCutShape& shape, std::int64_t at)
{
    return at < shape.FirstEnd || at >= shape.TailFrom;
}

bool IsFlag(const TCutShape& shape, std::int64_t at)
{
    // A slot of one byte is its flag alone, and then a flag other than 0x00
    // or 0x1A is a record, which no correction drops.
    return shape.SlotSize > 1 && (at - shape.SlotsFrom) % shape.SlotSize == 0;
}

bool ByteMayBe(TCutShape& shape, std::int64_t at, unsigned char value)
{
    if (value == 0 || AnyByteMayBe(shape, at) || IsFlag(shape, at))
        return true;
    return value == EndMark && ++shape.Padding <= MostPaddingPutBack;
}

// count copies of value from at: only the part between the first slot and
// the tail is held to the rule, so a run of gigabytes is judged at once.
bool RepeatMayBe(TCutShape& shape, std::int64_t at, std::uint64_t count, unsigned char value)
{
    if (value == 0)
        return true;
    std::int64_t end = at + static_cast<std::int64_t>(count);
    std::int64_t from = std::max(at, shape.FirstEnd), to = std::min(end, shape.TailFrom);
    if (from >= to)
        return true;
    if (value == EndMark) {
        shape.Padding += to - from;
        return shape.Padding <= MostPaddingPutBack;
    }
    return to - from == 1 && IsFlag(shape, from);
}

} // namespace

bool UndoStaysInCut(const TUndoFacts& facts, const std::vector<TUndoRun>& runs)
{
    TDbfHeader before = DecodeHeader(facts.HeaderBefore), after = DecodeHeader(facts.HeaderAfter);
    unsigned char same[DbfHeaderBytes];
    EncodeHeader(before, same);
    std::memcpy(same + 4, facts.HeaderAfter + 4, 4);
    if (std::memcmp(same, facts.HeaderAfter, DbfHeaderBytes) != 0 || after.RecordCount < 0 ||
        facts.LengthAfter != SlotOffset(before, after.RecordCount) + 1)
        return false;
    TCutShape shape;
    shape.SlotSize = before.RecordSize;
    shape.SlotsFrom = before.HeaderSize;
    shape.FirstEnd = facts.LengthAfter - 1 + shape.SlotSize;
    shape.TailFrom = facts.LengthBefore;
    if (shape.SlotSize > 0 && facts.LengthBefore > shape.SlotsFrom)
        shape.TailFrom -= (facts.LengthBefore - shape.SlotsFrom) % shape.SlotSize;
    for (const TUndoRun& run : runs) {
        if (!run.Data) {
            if (!RepeatMayBe(shape, run.Offset, run.Count, run.Value))
                return false;
            continue;
        }
        for (std::uint64_t i = 0; i < run.Count; i++)
            if (!ByteMayBe(shape, run.Offset + static_cast<std::int64_t>(i), run.Data[i]))
                return false;
    }
    return true;
}

namespace {

// Each byte of the cut range is the one kept or zero (the table's length set
// back by an undo that stopped before its data). Holes read as zeros, so only
// the ranges that may hold data are read. False: a read failed.
bool CutBytesBackOrZero(const std::vector<TUndoRun>& runs, const TTableReader& reader, std::int64_t& differs)
{
    differs = -1;
    std::vector<unsigned char> chunk;
    for (const TUndoRun& run : runs) {
        std::vector<TByteRange> ranges;
        std::int64_t end = run.Offset + static_cast<std::int64_t>(run.Count);
        if (!reader.DataRanges(run.Offset, end, ranges))
            return false;
        for (const TByteRange& range : ranges)
            for (std::int64_t at = range.From; at < range.To;) {
                std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(LargestRead, range.To - at));
                chunk.resize(wanted);
                if (reader.ReadAt(at, chunk.data(), wanted) != static_cast<long>(wanted))
                    return false;
                for (std::size_t i = 0; i < wanted; i++) {
                    std::size_t k = static_cast<std::size_t>(at - run.Offset) + i;
                    unsigned char kept = run.Data ? run.Data[k] : run.Value;
                    if (chunk[i] != kept && chunk[i] != 0) {
                        differs = at + static_cast<std::int64_t>(i);
                        return true;
                    }
                }
                at += static_cast<std::int64_t>(wanted);
            }
    }
    return true;
}

TUndoFit Mismatch(TUndoMismatch kind, std::int64_t offset = 0, std::int64_t length = 0)
{
    TUndoFit fit;
    fit.Kind = kind;
    fit.Offset = offset;
    fit.Length = length;
    return fit;
}

} // namespace

TUndoFit FitUndoToTable(const TUndoFacts& facts, const std::vector<TUndoRun>& runs, const TFileIdentity& table,
                        std::int64_t length, const TTableReader& reader)
{
    // Another disk (a folder copied): the content alone decides.
    if (MatchIdentity(table, TFileIdentity{facts.Volume, facts.File}) == imOther)
        return Mismatch(umOtherFile);
    if (length != facts.LengthAfter && length != facts.LengthBefore)
        return Mismatch(umLength, 0, length);
    unsigned char header[DbfHeaderBytes];
    if (reader.ReadAt(0, header, sizeof header) != DbfHeaderBytes)
        return Mismatch(umReadFailed);
    if (std::memcmp(header, facts.HeaderAfter, sizeof header) != 0 &&
        std::memcmp(header, facts.HeaderBefore, sizeof header) != 0)
        return Mismatch(umHeader);
    std::int64_t mark = facts.LengthAfter - 1;
    unsigned char byte = 0;
    if (mark < length) {
        if (reader.ReadAt(mark, &byte, 1) != 1)
            return Mismatch(umReadFailed);
        if (byte != EndMark && !(facts.HadByteUnderMark && byte == facts.ByteUnderMark))
            return Mismatch(umNoEndMark, mark);
    }
    std::int64_t differs = -1;
    if (length == facts.LengthBefore && !CutBytesBackOrZero(runs, reader, differs))
        return Mismatch(umReadFailed);
    if (differs >= 0)
        return Mismatch(umCutByte, differs);
    return TUndoFit();
}
