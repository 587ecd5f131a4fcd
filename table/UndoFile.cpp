// The undo file's bytes, in and out. A decoder that trusts nothing: every
// length is checked against what is left, and the runs must add up to exactly
// the bytes the correction cut.
#include "UndoFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

// Writes the undo file's facts as one block and turns the cut bytes into runs, then reads a whole
// file back into both. An encoder carries one open stretch of equal bytes and the data gathered
// before it from call to call, so EncodeRuns and EncodeRepeat may alternate in table order, and
// FinishRuns must come last or that tail is lost. The closing CRC is not part of what the encoding
// functions give out, yet DecodeUndoFile demands it.
const char* const UndoExtension = ".hdrmend-undo";

static const char Magic[8] = {'H', 'D', 'R', 'M', 'U', 'N', 'D', 'O'};
static const std::uint64_t RepeatBit = std::uint64_t(1) << 63;
// Shorter stretches of one byte cost more as a run than as data.
static const std::uint64_t ShortestRepeat = 16;
// A threshold, not a cap: it is tested after a short stretch has joined, so Literal can reach
// 65535 + 15 bytes before it is flushed.
static const std::size_t LongestLiteral = 1 << 16;

std::uint32_t Crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t count)
{
    // crc32_z, not crc32: its length is a size_t, where crc32's stops at 4 GiB.
    return static_cast<std::uint32_t>(crc32_z(crc, bytes, count));
}

// Low byte first, whatever the machine's own order: 0x0102 in 2 bytes becomes 02 01.
static void Put(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::vector<unsigned char> EncodeUndoFacts(const TUndoFacts& facts)
{
    std::vector<unsigned char> out(Magic, Magic + sizeof Magic);
    Put(out, UndoVersion, 2);
    Put(out, facts.TableName.size(), 2);
    out.insert(out.end(), facts.TableName.begin(), facts.TableName.end());
    Put(out, facts.Volume, 8);
    Put(out, facts.File, 8);
    Put(out, static_cast<std::uint64_t>(facts.LengthBefore), 8);
    Put(out, static_cast<std::uint64_t>(facts.LengthAfter), 8);
    out.insert(out.end(), facts.HeaderBefore, facts.HeaderBefore + DbfHeaderBytes);
    out.insert(out.end(), facts.HeaderAfter, facts.HeaderAfter + DbfHeaderBytes);
    out.push_back(facts.HadByteUnderMark ? 1 : 0);
    out.push_back(facts.HadByteUnderMark ? facts.ByteUnderMark : 0);
    return out;
}

static bool EmitWord(TRunEncoder& encoder, std::uint64_t word)
{
    std::vector<unsigned char> bytes;
    Put(bytes, word, 8);
    return encoder.Sink(bytes.data(), bytes.size(), encoder.Context);
}

// Empty data writes nothing, since the decoder refuses a run of count 0. Literal is cleared even
// when Sink fails, so an encoder that returned false cannot be carried on.
static bool FlushLiteral(TRunEncoder& encoder)
{
    if (encoder.Literal.empty())
        return true;
    bool ok = EmitWord(encoder, encoder.Literal.size()) &&
              encoder.Sink(encoder.Literal.data(), encoder.Literal.size(), encoder.Context);
    encoder.Literal.clear();
    return ok;
}

// A stretch of one byte too short for a run of its own joins the data.
static bool FlushRepeat(TRunEncoder& encoder)
{
    std::uint64_t count = encoder.RepeatCount;
    encoder.RepeatCount = 0;
    if (count == 0)
        return true;
    if (count < ShortestRepeat) {
        encoder.Literal.insert(encoder.Literal.end(), static_cast<std::size_t>(count), encoder.RepeatValue);
        return encoder.Literal.size() < LongestLiteral || FlushLiteral(encoder);
    }
    // The gathered data stands before this stretch in the table, and runs carry no offset, so it
    // has to go out first. 100 zeros become the word 0x8000000000000064 and one byte 00.
    return FlushLiteral(encoder) && EmitWord(encoder, RepeatBit | count) &&
           encoder.Sink(&encoder.RepeatValue, 1, encoder.Context);
}

// The last stretch stays open on return, so one split between two calls still makes one run. Five
// 'A' then 20 zeros: the zeros close the 'A' stretch into Literal, and FinishRuns writes word 5,
// the five bytes, then the repeat word for 20 and a 00, 22 bytes in all.
bool EncodeRuns(TRunEncoder& encoder, const unsigned char* bytes, std::size_t count)
{
    std::size_t i = 0;
    while (i < count) {
        if (encoder.RepeatCount > 0 && bytes[i] == encoder.RepeatValue) {
            std::size_t from = i;
            while (i < count && bytes[i] == encoder.RepeatValue)
                i++;
            encoder.RepeatCount += i - from;
            continue;
        }
        if (!FlushRepeat(encoder))
            return false;
        encoder.RepeatValue = bytes[i++];
        encoder.RepeatCount = 1;
    }
    return true;
}

bool EncodeRepeat(TRunEncoder& encoder, unsigned char value, std::uint64_t count)
{
    // Returning here keeps an empty hole from closing the open stretch and splitting its run.
    if (count == 0)
        return true;
    if (encoder.RepeatCount > 0 && encoder.RepeatValue == value) {
        encoder.RepeatCount += count;
        return true;
    }
    if (!FlushRepeat(encoder))
        return false;
    encoder.RepeatValue = value;
    encoder.RepeatCount = count;
    return true;
}

// The order matters: a short last stretch joins Literal, which is then written with it. After a
// long one Literal is already empty.
bool FinishRuns(TRunEncoder& encoder)
{
    return FlushRepeat(encoder) && FlushLiteral(encoder);
}

namespace {

// Number checks no bounds and moves At; Take only checks and moves nothing. Callers must test
// before they read.
struct TReader {
    const std::vector<unsigned char>& Bytes;
    std::size_t At;
    bool Take(std::size_t count) { return Bytes.size() - At >= count; }
    std::uint64_t Number(int count)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; i++)
            value |= std::uint64_t(Bytes[At + i]) << (8 * i);
        At += count;
        return value;
    }
};

} // namespace

TUndoDecode DecodeUndoFile(const std::vector<unsigned char>& bytes, TUndoFacts& facts, std::vector<TUndoRun>& runs)
{
    runs.clear();
    TReader in = {bytes, 0};
    // A file cut inside its magic or version is an undo file cut short; an
    // empty one shows nothing of an undo file.
    std::size_t magic = std::min(bytes.size(), sizeof Magic);
    if (magic == 0 || std::memcmp(bytes.data(), Magic, magic) != 0)
        return udNotUndoFile;
    if (!in.Take(sizeof Magic + 2))
        return udDamaged;
    in.At = sizeof Magic;
    // Told before the CRC is looked at, so another version's file is reported as such even if its
    // remaining layout differs.
    if (in.Number(2) != UndoVersion)
        return udLaterVersion;
    if (bytes.size() < in.At + 4)
        return udDamaged;
    // The check above keeps this from wrapping and leaves end no lower than in.At.
    std::size_t end = bytes.size() - 4;
    std::uint32_t stored = static_cast<std::uint32_t>(TReader{bytes, end}.Number(4));
    if (Crc32(0, bytes.data(), end) != stored)
        return udDamaged;
    // Measured to end, not to the file's size, so the CRC's bytes are never taken for facts or
    // runs.
    auto left = [&](std::size_t count) { return end - in.At >= count; };
    if (!left(2))
        return udDamaged;
    std::size_t nameLength = static_cast<std::size_t>(in.Number(2));
    // One check covers every read down to ByteUnderMark. The facts are filled in before they are
    // judged, so they count only when the result is udOk.
    if (!left(nameLength + 4 * 8 + 2 * DbfHeaderBytes + 2))
        return udDamaged;
    facts.TableName.assign(reinterpret_cast<const char*>(&bytes[in.At]), nameLength);
    in.At += nameLength;
    facts.Volume = in.Number(8);
    facts.File = in.Number(8);
    facts.LengthBefore = static_cast<std::int64_t>(in.Number(8));
    facts.LengthAfter = static_cast<std::int64_t>(in.Number(8));
    std::memcpy(facts.HeaderBefore, &bytes[in.At], DbfHeaderBytes);
    std::memcpy(facts.HeaderAfter, &bytes[in.At + DbfHeaderBytes], DbfHeaderBytes);
    in.At += 2 * DbfHeaderBytes;
    facts.HadByteUnderMark = in.Number(1) != 0;
    facts.ByteUnderMark = static_cast<unsigned char>(in.Number(1));
    // The end mark stands at LengthAfter - 1; a byte under it lay inside the
    // old length, none where the table grew by it.
    if (nameLength == 0 || facts.LengthAfter < DbfHeaderBytes + 1 || facts.LengthBefore < 0 ||
        facts.HadByteUnderMark != (facts.LengthAfter <= facts.LengthBefore) ||
        (!facts.HadByteUnderMark && facts.LengthBefore != facts.LengthAfter - 1))
        return udDamaged;
    // Where the table grew by its mark, say from 100 to 101, offset starts beyond LengthBefore:
    // any run is refused, and having none passes the last check.
    std::int64_t offset = facts.LengthAfter;
    while (in.At < end) {
        if (!left(8))
            return udDamaged;
        std::uint64_t word = in.Number(8);
        TUndoRun run = {offset, word & ~RepeatBit, nullptr, 0};
        std::uint64_t room = static_cast<std::uint64_t>(facts.LengthBefore - offset);
        // Holding Count to room also keeps offset from passing LengthBefore or overflowing below.
        if (run.Count == 0 || offset >= facts.LengthBefore || run.Count > room)
            return udDamaged;
        if (word & RepeatBit) {
            if (!left(1))
                return udDamaged;
            run.Value = bytes[in.At++];
        } else {
            if (!left(static_cast<std::size_t>(run.Count)))
                return udDamaged;
            run.Data = &bytes[in.At];
            in.At += static_cast<std::size_t>(run.Count);
        }
        runs.push_back(run);
        offset += static_cast<std::int64_t>(run.Count);
    }
    if (offset < facts.LengthBefore)
        return udDamaged;
    return udOk;
}
