// The table as the run opens and reads it. One value owns it from the first
// open to the last close: its name, what it may be used for, its open file,
// the identity of the file opened, and what was read from it. An open after
// the question must find the same file, not whatever now stands under its
// name. The file is closed when the value goes, whichever way its scope ends.
#pragma once

#include "../platform/Platform.h"
#include "../table/Assess.h"

#include <string>
#include <vector>

// What the run may do with the table: write it, only read it (no write
// permission, a read-only medium), or read it without a lock, since the system
// has none to give. taCheckOnly: only read, by the user's choice (-n), with no
// lock; the check judges it as if it could be written, so that what a
// correction would do is told.
enum TTableAccess { taWrite, taReadOnly, taNoLock, taCheckOnly };

struct TTable {
    std::string Path;          // as named
    // Its file name, as the report names it, and as it goes to the console
    // (the console's own code page on Windows).
    std::string Shown, ShownOut;
    TTableAccess Access = taWrite;
    // The platform's file, open from the open to GiveBack or the value's end;
    // what the system said of its calls stays with it, closed too.
    TOsHandle File;
    // Why the last open (or the identity learned with it) failed, in the
    // system's own words; "" where an open without a lock was all it got.
    std::string OpenFailure;
    // Why the assessment's look could not read the table, in the system's
    // words, read before the table went back.
    std::string LookFailure;
    TFileIdentity Identity = {};
    // Its first 12 bytes as read, and its length, measured on the same open
    // file; kept in 64 bits so that tables of 2 GiB and more are judged by
    // their real length, never a wrapped one.
    TDbfHeader Header = {};
    std::int64_t Size = 0;
    // What the open's one read of its start took: the header and as far past
    // it as a field list may reach (PrefixBytes), the whole table where it is
    // no longer. Empty where that read failed and only the first 12 bytes
    // could be read, and after a new open until the next look reads it.
    std::vector<unsigned char> Start;
    // What the check learned of it: the header bytes from offset 0 as far as a
    // field list may reach, the judge's evidence, the verdict and the plan.
    TAssessment Assessment;

    TTable() = default;
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;
};

// Done with a table this run has not written, before its part ends: its file
// closed and its lock given back now, not when the table's scope ends,
// because what comes next may wait on the user (a question, a dialog) or go on
// to the next table, and nobody else should wait on us meanwhile. Nothing was
// written, so whatever the close says changes nothing.
void GiveBack(TTable& table);
// Closes a table this run has written, after its flush. A close that fails
// after a good flush may still have lost data on some file systems (NFS
// reports write-back errors here), so its result decides, as the write's
// would: false, and the table's error (TableErrorText) says why.
bool CloseWritten(TTable& table);
// The system's words for why the table's last failed call failed.
std::string TableErrorText(const TTable& table);

// Opens the table for reading and writing or, when only writing is denied, for
// reading, and learns which file it is; checkOnly: for reading, unlocked.
// False: not opened at all (table.OpenFailure says why).
// noLinks: the name must be the table itself, not a symbolic link.
bool OpenTable(TTable& table, const std::string& path, bool checkOnly, bool noLinks = false);
// The open table's one assessment (Assessment), on what the open read of it:
// scan, progress as TAssessAsk. The table goes back at once (its lock too),
// unless a correction follows without a question (correctsNow): nobody
// should wait on it while the report is read or the question waits, and a
// table asked about is opened again after a Yes. Where a look failed, the
// system's words for why are kept (LookFailure).
const TAssessment& AssessTable(TTable& table, bool scan, TScanProgress progress, bool correctsNow);
// What the look before a correction found: the table as checked; another
// file or other bytes; no open, or no lock, after the question; a read
// that failed.
enum TConfirmation { cfSame, cfChanged, cfNotOpened, cfNotRead };
// Before a correction's first write. After a question (reopen): the table
// opened again for writing, which must find the file checked, and held to
// the check's assessment (Confirm), since a record appended while the
// question waited would otherwise be cut off with the old length. Then, in
// every case, flushed, so that its holes are known from the system, and its
// header bytes and end read again just before the cut. why: the system's
// words where not opened ("" where the open got no lock; the table given
// back) or not read.
TConfirmation ConfirmBeforeCut(TTable& table, bool reopen, std::string& why);

// Which write of a correction failed, if any.
enum TWriteFailure { wfNone, wfWrite, wfLength };
// Writes the plan's correction and closes the table. Order of the changes: the
// 12 header bytes, the end-of-file byte after the last record kept, the new
// length, then a flush to stable storage and the close. Nothing is retried or
// rolled back: the first that fails ends it, and the next check shows what
// the file holds. A close that fails after a good flush may still have lost
// data on some file systems (NFS reports write-back errors here): it fails the
// correction as a write would.
TWriteFailure WriteCorrection(TTable& table, const TRepairPlan& plan);
