// What an undo may do, decided before its first write: the names an undo file
// may have, the bytes it may put back (no more than a correction of that
// table could have cut), and the states of a table it may put back (those a
// correction, or an undo stopped part way, leaves). Pure: facts, runs and a
// reader in, a verdict out; app/UndoRun.cpp says the words.
#pragma once

#include "Identity.h"
#include "TableReader.h"
#include "UndoFile.h"

#include <cstdint>
#include <string>
#include <vector>

// How many names a table's undo files may take: "T.DBF.hdrmend-undo", then
// "T.DBF.2.hdrmend-undo" and on. Past that the folder holds more undo files
// than anyone will read.
const int MostUndoNames = 999;

// The n-th name of the undo file of the table named tableName (no folder).
std::string UndoFileName(const std::string& tableName, int n);

// Does the undo file's own name (no folder) belong to the table named
// tableName, as stored in it? Only then does it restore the file of that
// name beside it: the name inside never reaches any other file.
bool UndoFileNamesTable(const std::string& undoName, const std::string& tableName);

// The 0x1A bytes an undo may write past the flags of the slots a correction
// dropped: copy tools pad a table with end marks to their block, which is
// never near this. A file that asks for more is taken for damaged, not
// followed: it could fill the disk.
const std::int64_t MostPaddingPutBack = std::int64_t(1) << 20;

// Do the runs put back only what a correction could have cut? Zeros anywhere
// (they come back as the new length's holes, never written). Any byte in the
// slot whose flag the end mark replaced (a record never finished) and in the
// bytes after the last whole slot (less than a record). In each other whole
// slot, which held no record, its flag byte and end marks, the end marks at
// most MostPaddingPutBack in all. The header after must be the one before
// with another count, and the end mark right after that count's records.
bool UndoStaysInCut(const TUndoFacts& facts, const std::vector<TUndoRun>& runs);

// How the table differs from every state a correction or an undo leaves.
enum TUndoMismatch {
    umNone,
    umOtherFile,     // the identity names another file on the same volume
    umLength,        // Length: neither length before nor after
    umHeader,        // the first 12 bytes are neither old nor new
    umNoEndMark,     // Offset: no end mark where the correction wrote one
    umCutByte,       // Offset: a byte that is neither the one cut nor zero
    umReadFailed,
};
struct TUndoFit {
    TUndoMismatch Kind = umNone;
    std::int64_t Offset = 0, Length = 0;
};

// The table as it is now: its identity, its length and its bytes.
TUndoFit FitUndoToTable(const TUndoFacts& facts, const std::vector<TUndoRun>& runs, const TFileIdentity& table,
                        std::int64_t length, const TTableReader& reader);
