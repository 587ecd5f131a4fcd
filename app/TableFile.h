// The table as the run opens and reads it. One value owns it from the first
// open to the last close: its name, what it may be used for, the identity of
// the file opened, and what was read from it. An open after the question must
// find the same file, not whatever now stands under its name.
#pragma once

#include "../platform/Platform.h"
#include "../table/Plan.h"
#include "../table/TailScan.h"

#include <string>
#include <vector>

// What the run may do with the table: write it, only read it (no write
// permission, a read-only medium), or read it without a lock, since the system
// has none to give. taCheckOnly: only read, by the user's choice (-n), with no
// lock; the check judges it as if it could be written, so that what a
// correction would do is told.
enum TTableAccess { taWrite, taReadOnly, taNoLock, taCheckOnly };

struct TTable {
    std::string Path;
    TTableAccess Access = taWrite;
    bool Open = false;
    TFileIdentity Identity = {};
    // From offset 0: the header, and past it as far as a field list may reach.
    std::vector<unsigned char> HeaderBytes;
    TTailScan Tail;
    TEvidence Evidence;
};

enum TLook { lkSame, lkChanged, lkFailed };

// Opens the table for reading and writing or, when only writing is denied, for
// reading, and learns which file it is; checkOnly: for reading, unlocked.
// False: not opened at all (OsOpenFailure says why).
bool OpenTable(TTable& table, const std::string& path, bool checkOnly);
// Opens it again for writing, after a question. lkChanged: the name now names
// another file; lkFailed: no open, or no lock any more.
TLook ReopenTable(TTable& table);
// False: the close reported a failure.
bool CloseTable(TTable& table);

// lmCheck: the header, the tail, and every record the repair would keep
// (Evidence).
// lmBeforeCut: the header and the tail only, holes read as well: what is about
// to be cut was taken for zeros, and must have been seen to be zeros.
enum TLookMode { lmCheck, lmBeforeCut };

// With the table open: reads its header and what follows it as far as a field
// list may reach, scans its tail and, for lmCheck, its records. Fills
// table's HeaderBytes, Tail and Evidence. lkChanged when the length or the
// first 12 bytes are no longer those of Header and FileSize.
TLook LookAtTable(TTable& table, TLookMode mode);
