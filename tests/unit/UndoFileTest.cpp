// The undo file's bytes: what goes in comes out, runs of one byte cost a few
// bytes whatever their length, and a decoder that takes nothing on trust.
#include "../../table/UndoFile.h"
#include "../../table/UndoFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

// Tests build undo files in memory and read them back. UndoFile encodes the facts, feeds the cut
// bytes through a TRunEncoder whose output Collect appends to one vector, then adds a checksum
// over all of it. DecodeUndoFile turns the bytes back into facts and runs, which are compared with
// what went in, or handed to UndoStaysInCut and FitUndoToTable. Those two decide whether the undo
// may be written and whether the table is the one it belongs to. The order matters: facts first,
// then the runs, FinishRuns, and the checksum last.
static bool Collect(const unsigned char* bytes, std::size_t count, void* context)
{
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    out.insert(out.end(), bytes, bytes + count);
    return true;
}

// LengthBefore and LengthAfter are the table's lengths around the correction. The cut given with
// these facts must be exactly before - after bytes long, or the decoder refuses the file.
static TUndoFacts Facts(std::int64_t before, std::int64_t after)
{
    TUndoFacts facts;
    facts.TableName = "TOWNS.DBF";
    facts.Volume = 0x0102030405060708u;
    facts.File = 42;
    facts.LengthBefore = before;
    facts.LengthAfter = after;
    // The two headers share no byte value at the same index, so a decoder that swapped them would
    // fail the comparison.
    for (int i = 0; i < DbfHeaderBytes; i++) {
        facts.HeaderBefore[i] = static_cast<unsigned char>(i);
        facts.HeaderAfter[i] = static_cast<unsigned char>(100 + i);
    }
    // The end mark is the last byte of the corrected table, at after - 1. With 1300 to 1000 it
    // covers the old byte at 999; with 337 to 338 it lies at 337, where the old table had no byte.
    facts.HadByteUnderMark = after <= before;
    facts.ByteUnderMark = facts.HadByteUnderMark ? ' ' : 0;
    return facts;
}

// The whole file for facts and the cut bytes, given to the encoder in pieces
// of the given size.
static std::vector<unsigned char> UndoFile(const TUndoFacts& facts, const std::vector<unsigned char>& cut,
                                           std::size_t piece)
{
    std::vector<unsigned char> out = EncodeUndoFacts(facts);
    // The encoder starts with no pending bytes and writes to the vector that already holds the
    // facts, so the runs follow them directly.
    TRunEncoder encoder = {Collect, &out, {}, 0, 0};
    // The last piece may be shorter, hence the min. A piece of 0 would never advance, and an empty
    // cut makes no call at all.
    for (std::size_t at = 0; at < cut.size(); at += piece)
        EXPECT_TRUE(EncodeRuns(encoder, cut.data() + at, std::min(piece, cut.size() - at)));
    // This must come before the checksum is taken, so that whatever the encoder still writes is
    // covered by it.
    EXPECT_TRUE(FinishRuns(encoder));
    // The checksum covers every byte before it and is stored low byte first: 0xCBF43926 would go
    // out as 26 39 F4 CB.
    std::uint32_t crc = Crc32(0, out.data(), out.size());
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<unsigned char>(crc >> (8 * i)));
    return out;
}

// A run with Data holds Count literal bytes; one without it stands for Value repeated Count times.
// Memory grows with Count, so this suits small cuts and not the terabyte run further down.
static std::vector<unsigned char> Expand(const std::vector<TUndoRun>& runs)
{
    std::vector<unsigned char> bytes;
    for (const TUndoRun& run : runs)
        for (std::uint64_t i = 0; i < run.Count; i++)
            bytes.push_back(run.Data ? run.Data[i] : run.Value);
    return bytes;
}

TEST(UndoFile, CrcIsZlibs)
{
    // These nine digits are the customary check input for CRC-32. The length of 9 leaves out the
    // literal's closing NUL.
    const unsigned char text[] = "123456789";
    EXPECT_EQ(Crc32(0, text, 9), 0xCBF43926u);
}

TEST(UndoFile, WhatGoesInComesOut)
{
    std::vector<unsigned char> partial = {' ', 'P', 'P', 'P', 'P', 'P', 'P', 'P', 'P'};
    // Three slots of 72 bytes, each a blank flag and 71 zeros: 216 bytes that must fit, facts
    // included, in a file of 160.
    std::vector<unsigned char> slots;
    for (int s = 0; s < 3; s++) {
        slots.push_back(' ');
        slots.insert(slots.end(), 71, 0);
    }
    std::vector<unsigned char> padding(127, 0x1A), mixed;
    // Almost nothing repeats here: the longest run is two zeros, at 511 (a multiple of 7) and 512
    // (whose low byte is 0). The limit of 1200 for 1000 bytes bounds what literal data may cost.
    for (int i = 0; i < 1000; i++)
        mixed.push_back(static_cast<unsigned char>(i % 7 == 0 ? 0 : i));
    // (cut bytes, longest file they may make)
    const struct { std::vector<unsigned char> Cut; std::size_t Longest; } Cases[] = {
        {{}, 120}, {partial, 120}, {slots, 160}, {padding, 120}, {mixed, 1200},
        {std::vector<unsigned char>(100000, 0), 120},
    };
    // Pieces of 1 and 7 split runs across calls, and 1 << 20 gives any of these cuts in one call.
    // The 100000 zeros must stay within 120 bytes even when given one at a time, so the encoder
    // has to join runs between calls.
    for (const auto& c : Cases)
        for (std::size_t piece : {std::size_t(1), std::size_t(7), std::size_t(1) << 20}) {
            SCOPED_TRACE(std::to_string(c.Cut.size()) + " bytes in pieces of " + std::to_string(piece));
            TUndoFacts facts = Facts(1000 + static_cast<std::int64_t>(c.Cut.size()), 1000);
            std::vector<unsigned char> file = UndoFile(facts, c.Cut, piece);
            EXPECT_LE(file.size(), c.Longest);
            TUndoFacts read;
            std::vector<TUndoRun> runs;
            // An assertion, because the comparisons below mean nothing if decoding failed.
            ASSERT_EQ(DecodeUndoFile(file, read, runs), udOk);
            EXPECT_EQ(read.TableName, facts.TableName);
            EXPECT_EQ(read.Volume, facts.Volume);
            EXPECT_EQ(read.File, facts.File);
            EXPECT_EQ(read.LengthBefore, facts.LengthBefore);
            EXPECT_EQ(read.LengthAfter, facts.LengthAfter);
            EXPECT_EQ(std::memcmp(read.HeaderBefore, facts.HeaderBefore, DbfHeaderBytes), 0);
            EXPECT_EQ(std::memcmp(read.HeaderAfter, facts.HeaderAfter, DbfHeaderBytes), 0);
            EXPECT_EQ(read.ByteUnderMark, ' ');
            EXPECT_EQ(Expand(runs), c.Cut);
            // An empty cut yields no runs. Otherwise the first run's Offset is a place in the
            // table, beginning at LengthAfter, and not an index into the cut.
            if (!runs.empty()) {
                EXPECT_EQ(runs[0].Offset, 1000);
            }
        }
}

TEST(UndoFile, ATableThatGrewByItsEndMarkHasNoByteUnderIt)
{
    TUndoFacts facts = Facts(337, 338);
    TUndoFacts read;
    std::vector<TUndoRun> runs;
    ASSERT_EQ(DecodeUndoFile(UndoFile(facts, {}, 1), read, runs), udOk);
    EXPECT_FALSE(read.HadByteUnderMark);
    EXPECT_TRUE(runs.empty());
}

TEST(UndoFile, DamageIsFound)
{
    std::vector<unsigned char> cut(300, 0);
    cut[0] = ' ';
    std::vector<unsigned char> good = UndoFile(Facts(1300, 1000), cut, 64);
    TUndoFacts read;
    std::vector<TUndoRun> runs;
    // The untouched file must decode first, so that each refusal below comes from the change made
    // to it.
    ASSERT_EQ(DecodeUndoFile(good, read, runs), udOk);
    for (std::size_t at = 0; at < good.size(); at++)
        for (int bit = 0; bit < 8; bit++) {
            // Only udOk is ruled out, since the result depends on where the bit lies: a changed
            // version byte, for example, can be told apart from other damage.
            std::vector<unsigned char> bad = good;
            bad[at] ^= static_cast<unsigned char>(1 << bit);
            EXPECT_NE(DecodeUndoFile(bad, read, runs), udOk) << at << " " << bit;
        }
    // Tries every proper beginning of the file, the empty one included.
    for (std::size_t length = 0; length < good.size(); length++)
        EXPECT_NE(DecodeUndoFile(std::vector<unsigned char>(good.begin(), good.begin() + length), read, runs), udOk);
    EXPECT_EQ(DecodeUndoFile(std::vector<unsigned char>(20, 'x'), read, runs), udNotUndoFile);
    // A checksum that matches does not make runs that miss the length right.
    for (std::int64_t before : {1299, 1301}) {
        // The cut of 300 bytes runs from 1000 to 1300, so these lengths are one byte short and one
        // byte over. UndoFile computes the checksum over the altered facts, which leaves the
        // length as the only thing wrong.
        TUndoFacts facts = Facts(before, 1000);
        EXPECT_EQ(DecodeUndoFile(UndoFile(facts, cut, 64), read, runs), udDamaged) << before;
    }
    // Nor a byte under the mark beyond the old length.
    TUndoFacts facts = Facts(1300, 1000);
    // The mark at 999 lies within the old 1300 bytes, so a cleared flag contradicts the lengths.
    facts.HadByteUnderMark = false;
    EXPECT_EQ(DecodeUndoFile(UndoFile(facts, cut, 64), read, runs), udDamaged);
}

TEST(UndoFile, AnotherVersionIsToldApart)
{
    std::vector<unsigned char> file = UndoFile(Facts(1000, 1000), {}, 1);
    // Byte 8 is the version. The checksum is not recomputed, so the version has to be judged
    // before it, or the answer would be udDamaged.
    file[8] = 2;
    TUndoFacts read;
    std::vector<TUndoRun> runs;
    EXPECT_EQ(DecodeUndoFile(file, read, runs), udLaterVersion);
}

TEST(UndoFile, ACutShortFileIsDamaged)
{
    std::vector<unsigned char> good = UndoFile(Facts(1000, 1000), {}, 1);
    TUndoFacts read;
    std::vector<TUndoRun> runs;
    // Even one byte that agrees with an undo file's beginning counts as a damaged undo file. No
    // bytes, or bytes that depart from that beginning, are no undo file.
    for (std::size_t length = 1; length < 10; length++)
        EXPECT_EQ(DecodeUndoFile(std::vector<unsigned char>(good.begin(), good.begin() + length), read, runs),
                  udDamaged) << length;
    EXPECT_EQ(DecodeUndoFile({}, read, runs), udNotUndoFile);
    EXPECT_EQ(DecodeUndoFile({'H', 'D', 'R', 'X'}, read, runs), udNotUndoFile);
}

TEST(UndoFit, TheUndoFilesOwnNameNamesItsTable)
{
    // (the undo file's own name, the table's name stored in it, fits)
    const struct { const char* Undo; const char* Table; bool Fits; } Cases[] = {
        {"T.DBF.hdrmend-undo", "T.DBF", true},
        {"T.DBF.2.hdrmend-undo", "T.DBF", true},
        {"T.DBF.999.hdrmend-undo", "T.DBF", true},
        {"T.DBF.2.hdrmend-undo", "T.DBF.2", true},           // the first undo file of a table named T.DBF.2
        {"T.DBF.hdrmend-undo", "notes.txt", false},
        {"ORDERS.DBF.hdrmend-undo", "notes.txt", false},
        {"T.DBF.hdrmend-undo", "sub/T.DBF", false},
        {"T.DBF.hdrmend-undo", "../T.DBF", false},
        {"..hdrmend-undo", ".", false},
        {"...hdrmend-undo", "..", false},
        {".hdrmend-undo", "", false},
        {"T.DBF.1.hdrmend-undo", "T.DBF", false},
        {"T.DBF.02.hdrmend-undo", "T.DBF", false},
        {"T.DBF.1000.hdrmend-undo", "T.DBF", false},
        {"T.DBF.x.hdrmend-undo", "T.DBF", false},
        {"T.DBF..hdrmend-undo", "T.DBF", false},
        {"T.DBF.hdrmend-undo.2", "T.DBF", false},
        {"t.dbf.hdrmend-undo", "T.DBF", false},
    };
    // The number in a name runs from 2 to 999 without leading zeros, as the first undo file
    // carries none. Letter case counts, and a stored name with a path or made of dots is refused.
    for (const auto& c : Cases)
        EXPECT_EQ(UndoFileNamesTable(c.Undo, c.Table), c.Fits) << c.Undo << " " << c.Table;
    EXPECT_EQ(UndoFileName("T.DBF", 1), "T.DBF.hdrmend-undo");
    EXPECT_EQ(UndoFileName("T.DBF", 7), "T.DBF.7.hdrmend-undo");
    // The highest number UndoFileName may be given must still be accepted when the name is read
    // back.
    EXPECT_TRUE(UndoFileNamesTable(UndoFileName("T.DBF", MostUndoNames), "T.DBF"));
}

// Facts of a correction of a table with a header of 193 bytes and records of
// 72, kept 3 records (the end mark at 409), from a table `before` bytes long.
static TUndoFacts CutFacts(std::int64_t before)
{
    TUndoFacts facts;
    facts.TableName = "T.DBF";
    TDbfHeader header = {3, 104, 11, 23, 5, 193, 72};
    EncodeHeader(header, facts.HeaderBefore);
    // Only the record count differs between the two headers, 5 before and 3 after; the sizes stay
    // the same.
    header.RecordCount = 3;
    EncodeHeader(header, facts.HeaderAfter);
    facts.LengthBefore = before;
    facts.LengthAfter = 193 + 3 * 72 + 1;
    // Set without looking at `before`, so callers must pass at least 410, the corrected length.
    facts.HadByteUnderMark = true;
    facts.ByteUnderMark = ' ';
    return facts;
}

// The runs go through a real encode and decode, so they are judged in the form the decoder gives
// them. The cut must fill the lengths in facts exactly.
static bool StaysInCut(const TUndoFacts& facts, const std::vector<unsigned char>& cut)
{
    TUndoFacts read;
    std::vector<TUndoRun> runs;
    std::vector<unsigned char> file = UndoFile(facts, cut, 4096);
    EXPECT_EQ(DecodeUndoFile(file, read, runs), udOk);
    return UndoStaysInCut(read, runs);
}

TEST(UndoFit, AnUndoWritesOnlyWhatACorrectionCouldHaveCut)
{
    const std::int64_t after = 193 + 3 * 72 + 1;
    auto bytes = [](std::size_t count, unsigned char value) { return std::vector<unsigned char>(count, value); };
    auto join = [](std::vector<unsigned char> a, const std::vector<unsigned char>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // A slot that held no record: a flag, then zeros.
    std::vector<unsigned char> empty = join(bytes(1, '*'), bytes(71, 0));
    // The mark at 409 stands on the fourth slot's flag, so the cut begins at 410 with that slot's
    // other 71 bytes; whole slots of 72 follow from 481. Data may stand in the first 71 bytes and
    // in a last partial slot, but not in a whole slot between them. Zeros have no bound here,
    // while end marks are limited by MostPaddingPutBack.
    const struct { const char* What; std::vector<unsigned char> Cut; bool Fits; } Cases[] = {
        {"a record never finished", bytes(71, 'R'), true},
        {"that record and slots with flags", join(join(bytes(71, 'R'), empty), empty), true},
        {"bytes after the last whole slot", join(join(bytes(71, 0), empty), bytes(40, 'T')), true},
        {"a mebibyte of zeros", bytes(1 << 20, 0), true},
        {"end marks as padding", join(bytes(71, 0), bytes(4000, 0x1A)), true},
        {"data in a second slot", join(bytes(71, 'R'), join(bytes(1, ' '), bytes(71, 'S'))), false},
        {"a repeated byte through slots", bytes(71 + 72 * 20, 'A'), false},
        {"end marks past the bound", join(bytes(71, 0), bytes(MostPaddingPutBack + 72 * 2, 0x1A)), false},
    };
    for (const auto& c : Cases) {
        std::vector<unsigned char> cut = c.Cut;
        // The length before makes the last slot whole where the cut ends in one.
        TUndoFacts facts = CutFacts(after + static_cast<std::int64_t>(cut.size()));
        EXPECT_EQ(StaysInCut(facts, cut), c.Fits) << c.What;
    }
    // A terabyte of one byte, given as one run of 9 bytes.
    for (unsigned char value : {0x00, 0x1A, 0x41}) {
        TUndoFacts facts = CutFacts(after + (std::int64_t(1) << 40));
        // Built by hand because UndoFile needs the cut in memory, while EncodeRepeat takes just a
        // value and a count.
        std::vector<unsigned char> file = EncodeUndoFacts(facts);
        TRunEncoder encoder = {Collect, &file, {}, 0, 0};
        EXPECT_TRUE(EncodeRepeat(encoder, value, std::uint64_t(1) << 40));
        EXPECT_TRUE(FinishRuns(encoder));
        std::uint32_t crc = Crc32(0, file.data(), file.size());
        for (int i = 0; i < 4; i++)
            file.push_back(static_cast<unsigned char>(crc >> (8 * i)));
        TUndoFacts read;
        std::vector<TUndoRun> runs;
        ASSERT_EQ(DecodeUndoFile(file, read, runs), udOk);
        // Of the three only zeros fit at this length: 0x1A passes the padding bound and 0x41 is
        // data in whole slots.
        EXPECT_EQ(UndoStaysInCut(read, runs), value == 0) << int(value);
    }
    // The headers must be one correction's: another record size after, or the
    // end mark elsewhere than after the kept records.
    TUndoFacts facts = CutFacts(after + 71);
    // Byte 10 is the low byte of the record size in a DBF header, so 72 becomes 16 after the
    // correction.
    facts.HeaderAfter[10] = 16;
    EXPECT_FALSE(StaysInCut(facts, bytes(71, 'R')));
    facts = CutFacts(after + 71);
    // Both lengths move by one record, so the cut is still 71 bytes and the file decodes. The mark
    // is then at 481, though 3 records end at 409.
    facts.LengthAfter += 72;
    facts.LengthBefore += 72;
    EXPECT_FALSE(StaysInCut(facts, bytes(71, 'R')));
}

TEST(UndoFit, IdentityIsComparedWhereBothSidesAreKnown)
{
    // (one, the other, match)
    const struct { TFileIdentity A, B; TIdentityMatch Match; } Cases[] = {
        {{7, 42}, {7, 42}, imSame},
        {{7, 42}, {7, 43}, imOther},
        {{0, 42}, {7, 43}, imOther},       // a volume of 0 is none: the file still differs
        {{7, 42}, {0, 43}, imOther},
        {{0, 42}, {7, 42}, imUnknown},
        {{7, 42}, {8, 43}, imUnknown},     // another disk: the content decides
        {{7, 42}, {8, 42}, imUnknown},
    };
    // Different file numbers mean another file unless both volumes are known and differ. Equal
    // numbers prove the same file only where both volumes are known and equal.
    for (const auto& c : Cases)
        EXPECT_EQ(MatchIdentity(c.A, c.B), c.Match) << c.A.Volume << " " << c.A.File << " " << c.B.Volume << " "
                                                    << c.B.File;
}

// The table as an in-memory reader: every byte may hold data.
static long ReadBytes(void* context, std::int64_t offset, void* buffer, std::size_t count)
{
    const std::string& bytes = *static_cast<const std::string*>(context);
    // This check comes first because the subtraction below is unsigned and would wrap for an
    // offset past the end. A read that crosses the end returns the shorter count.
    if (offset >= std::int64_t(bytes.size()))
        return 0;
    std::size_t got = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, bytes.data() + offset, got);
    return static_cast<long>(got);
}

static bool AllData(void*, std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    ranges.assign(1, TByteRange{from, to});
    return true;
}

TEST(UndoFit, TheTableFitsWhereOnlyTheContentCanTell)
{
    // A table corrected to 3 records: its header after, the end mark at 409.
    TUndoFacts facts = CutFacts(410 + 71);
    facts.Volume = 7;
    facts.File = 42;
    std::string corrected(410, ' ');
    std::memcpy(&corrected[0], facts.HeaderAfter, DbfHeaderBytes);
    corrected[409] = 0x1A;
    std::vector<unsigned char> cut(71, 'R');
    std::vector<unsigned char> file = UndoFile(facts, cut, 4096);
    TUndoFacts read;
    std::vector<TUndoRun> runs;
    ASSERT_EQ(DecodeUndoFile(file, read, runs), udOk);
    // The reader points at the string itself, so a later change to `corrected` is seen without
    // building a new reader.
    TTableReader reader = {ReadBytes, AllData, &corrected};
    // (the table's identity, the identity stored, what is found)
    const struct { TFileIdentity Table, Stored; TUndoMismatch Found; } Cases[] = {
        {{7, 42}, {7, 42}, umNone},
        {{7, 43}, {7, 42}, umOtherFile},
        {{7, 43}, {0, 42}, umOtherFile},   // a volume of 0 says nothing; the file number still does
        {{8, 43}, {7, 42}, umNone},        // a folder copied to another disk: the content decides
        {{8, 42}, {0, 42}, umNone},
    };
    for (const auto& c : Cases) {
        // Only the stored identity changes from case to case; the table's content fits each time.
        // Where the identity cannot decide, the result is therefore umNone.
        read.Volume = c.Stored.Volume;
        read.File = c.Stored.File;
        EXPECT_EQ(FitUndoToTable(read, runs, c.Table, 410, reader).Kind, c.Found) << c.Table.Volume << " "
                                                                                   << c.Table.File;
    }
    read.Volume = 7;
    read.File = 42;
    // The identity matches, but a length of 411 is not the 410 the correction left.
    EXPECT_EQ(FitUndoToTable(read, runs, {7, 42}, 411, reader).Kind, umLength);
    // With identity and length right, the overwritten mark is the only mismatch, and the fit
    // reports its offset.
    corrected[409] = '*';
    TUndoFit fit = FitUndoToTable(read, runs, {7, 42}, 410, reader);
    EXPECT_EQ(fit.Kind, umNoEndMark);
    EXPECT_EQ(fit.Offset, 409);
}
