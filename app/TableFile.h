// The table as the run opens and reads it, beyond the first 12 bytes: every open
// follows the same rules, and every later look makes sure the file is still the
// one the first read measured.
#pragma once

#include "../table/Plan.h"
#include "../table/TailScan.h"

#include <string>
#include <vector>

// What the run may do with the table: write it, only read it (no write
// permission, a read-only medium), or read it without a lock, since the system
// has none to give.
enum TTableAccess { taWrite, taReadOnly, taNoLock };

// Opens the table for reading and writing or, when only writing is denied, for
// reading. False: not opened at all.
bool OpenTable(const std::string& path, TTableAccess& access);

struct TTableLook {
    // From offset 0: the header, and past it as far as a field list may reach.
    std::vector<unsigned char> HeaderBytes;
    TTailScan Tail;
    TEvidence Evidence;
};

enum TLook { lkSame, lkChanged, lkFailed };

// lmCheck: the header, the tail, and the records' flags (Evidence).
// lmBeforeCut: the header and the tail only, holes read as well: what is about
// to be cut was taken for zeros, and must have been seen to be zeros.
enum TLookMode { lmCheck, lmBeforeCut };

// With the table open: reads its header and what follows it as far as a field
// list may reach, and scans its tail. lkChanged when the length or the first
// 12 bytes are no longer those of Header and FileSize.
TLook LookAtTable(TTableLook& look, TLookMode mode);
