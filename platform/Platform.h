// The operations hdrmend needs of the operating system, declared once.
// platform/Posix*.cpp and platform/Win32*.cpp implement them; the build picks one
// set. Nothing outside platform/ includes an OS header or asks which OS it runs on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../table/Identity.h"
#include "../table/TableReader.h"

enum TDialogKind { dkWarning, dkError, dkInformation };
// dbYesNoNoFirst: the question opens with the focus on No, for a terminal whose
// keys another program may be reading at the same time.
// dbYesNoAll, dbYesNoAllNoFirst: the same with a third answer, Yes for this
// and every question after it, where the dialog can offer one (the system's
// message box on Windows has none: there they are dbYesNo, dbYesNoNoFirst).
enum TDialogButtons { dbOk, dbYesNo, dbYesNoNoFirst, dbYesNoAll, dbYesNoAllNoFirst };
// daNone: the dialog could not be shown (no terminal, no display) or was torn
// down without an answer. Callers treat it like any other answer but Yes.
enum TDialogAnswer { daNone, daOk, daYes, daNo, daAll };

// Process. OsStartup comes before any other call; OsShutdown releases whatever
// is still held (a terminal in dialog mode; open files close with the process).
void OsStartup(int argc, char** argv);
void OsShutdown();
int OsArgCount();                 // arguments after the program's own name
std::string OsArg(int n);         // 1 .. OsArgCount(); UTF-8 on Windows
// The tables a table argument names. A Windows shell leaves * and ? to the
// program: there a pattern gives the files it matches, sorted by name, or
// itself when it matches none. A POSIX shell has expanded it already.
std::vector<std::string> OsExpandTableName(const std::string& name);
// True where the name is a pattern that OsExpandTableName expands (so one
// left as it is matched nothing); never on POSIX, where * is a name's byte.
bool OsIsPattern(const std::string& name);

// Standard output, written unconverted on POSIX. On a Windows console the bytes
// are UTF-8 and shown through the console's wide calls. A false result means
// the bytes did not all reach the OS; the run then ends with OsWriteError.
bool OsWriteOut(const char* bytes, std::size_t count);
// True when standard output shows Unicode text: a POSIX terminal in a UTF-8
// locale, or a Windows console. Everything else gets the bytes as they stand.
bool OsOutputIsUnicode();
// A name (a path, so that the system can be asked about the file) as it goes
// into the console text: converted to code page 437 for redirected output on
// Windows, where a name 437 cannot show becomes its short name; unchanged
// everywhere else. Take the shown part of the result, not of the name.
std::string OsNameForOutput(const std::string& name);
// True when standard output is a terminal or console, where a progress line
// can be drawn and taken away again.
bool OsOutputIsTerminal();
// One diagnostic line on standard error (the caller supplies the line end).
void OsWriteError(const std::string& text);

// One open file: the table, or the undo file being written. The platform
// hands it out on the open; it keeps none of its own, so that each open file
// carries what was learned when it was opened, and what the system said of
// its calls since (OsErrorText), closed too, until its owner lets it go.
struct TOsFile;
// Closes it, table or undo file alike; null or closed already: true. False:
// the close failed, and OsErrorText(file) says why.
bool OsCloseFile(TOsFile* file);
// Gives back what the platform kept of a file its owner closed (or, where
// the owner never did, closes it first, its result unasked). Null: nothing.
void OsFreeFile(TOsFile* file);

// The one owner of an open file: the file is closed when its owner goes, so
// that no way out of a scope (a failed console write too) leaves it open or
// locked. Close closes it sooner, where the order matters; its result is
// the close's.
class TOsHandle {
public:
    TOsHandle() = default;
    TOsHandle(const TOsHandle&) = delete;
    TOsHandle& operator=(const TOsHandle&) = delete;
    ~TOsHandle() { OsFreeFile(File); }
    TOsFile* Get() const { return File; }
    bool Close() { return OsCloseFile(File); }
    // The file an open handed out, in place of the one held, which goes: its
    // owner closed it first (a close here would go unchecked).
    void Take(TOsFile* file)
    {
        OsFreeFile(File);
        File = file;
    }

private:
    TOsFile* File = nullptr;
};

// The table file. An existing regular file, reached by its name as it stands:
// never through a symbolic link or a reparse point where noLinks asks so.
// Others may read it while it is open, nobody else may write it. toUnlocked:
// opened and held, but the system cannot lock at all (NFS without its lock
// daemon), so nothing keeps others from writing it. toNotWritable: the
// read-write open failed only because the file or its medium cannot be
// written. keepOthersOut false: only read, taking no lock and no share mode
// that would stand in another program's way (a check that writes nothing).
// table holds the file on toOpened and toUnlocked, none otherwise. failure:
// why the open failed, in the system's own words, on one line ("" where
// nothing did).
enum TTableOpen { toOpened, toUnlocked, toNotWritable, toFailed };
TTableOpen OsOpenTable(TOsHandle& table, std::string& failure, const std::string& path, bool forWriting,
                       bool keepOthersOut = true, bool noLinks = false);
// Bytes read at offset (fewer at end of file), or -1 when the read failed.
long OsReadTable(TOsFile* table, std::int64_t offset, void* buffer, std::size_t count);
// All count bytes written at offset, or false (OsErrorText says why).
bool OsWriteTable(TOsFile* table, std::int64_t offset, const void* bytes, std::size_t count);
bool OsTableLength(TOsFile* table, std::int64_t& length);
// What makes the open table this file and no other (table/Identity.h). A
// part of the open: where it cannot be had, failure says why as the open's
// would.
bool OsTableIdentity(TOsFile* table, TFileIdentity& identity, std::string& failure);
// The identity of the file a name names now, links followed, without opening
// it for reading or writing; false where there is none (no such file).
bool OsNamedIdentity(const std::string& path, TFileIdentity& identity);
// The parts of [from, to) that may hold data, in order; the rest are holes of a
// sparse file and read as zeros. Where the system cannot tell, all of it.
bool OsTableDataRanges(TOsFile* table, std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges);
bool OsSetTableLength(TOsFile* table, std::int64_t length);
bool OsSyncTable(TOsFile* table);               // to stable storage
// A reader over the open table, for the judge: the same two calls, whatever the OS.
inline TTableReader OsTableReader(TOsFile* table)
{
    auto read = [](void* file, std::int64_t offset, void* buffer, std::size_t count) {
        return OsReadTable(static_cast<TOsFile*>(file), offset, buffer, count);
    };
    auto ranges = [](void* file, std::int64_t from, std::int64_t to, std::vector<TByteRange>& found) {
        return OsTableDataRanges(static_cast<TOsFile*>(file), from, to, found);
    };
    return TTableReader{read, ranges, table};
}

// The undo file beside the open table: created new, never over an existing
// file (nfExists: the name is taken), written from its start to its end,
// flushed and closed. It holds the table's bytes, so it gets no permission
// the table does not have, and (POSIX) the table's owner and group where the
// run may give them, so that the table's owner can use it. Where it was not
// created, failure says why, as OsErrorText would.
enum TNewFile { nfCreated, nfExists, nfFailed };
TNewFile OsCreateUndoFile(TOsFile* table, const std::string& path, TOsHandle& undo, std::string& failure);
bool OsWriteUndoFile(TOsFile* undo, const void* bytes, std::size_t count);   // all of them, at the end
bool OsSyncUndoFile(TOsFile* undo);
// The system's words, on one line, for the error as the file's last call left
// it (a read, write, length, data ranges, flush or close of the table or the
// undo file): asked right after a call that failed, why it failed. Each call
// leaves its error in its own file, so that another file's calls, or the
// console's, cannot put their words in its place.
std::string OsErrorText(const TOsFile* file);

// A whole file read into memory: false when it is not a regular file, cannot
// be read, or is longer than limit bytes.
bool OsReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t limit);
bool OsRemoveFile(const std::string& path);
// The folder's entries to stable storage, so that a name just made or removed
// survives a power cut. folder "" is the current one.
bool OsSyncFolder(const std::string& folder);
// The system's words for why the last of the calls above that name a path
// failed (OsReadWholeFile, OsRemoveFile, OsSyncFolder): no file of the run's
// own is open for them to keep it in.
std::string OsPathErrorText();

// Another file beside the table, only read: up to count bytes from its start
// and its length. False when it is not a regular file or cannot be read.
bool OsReadFileHead(const std::string& path, void* bytes, std::size_t count, std::int64_t& length);

// The path with its last name as the folder holds it: on Windows the long
// name of a short (8.3) one; the path as given where it names nothing.
std::string OsLongName(const std::string& path);

// The names in a folder ("" is the current one) that end in the extension
// in any mix of case, files and others alike. False when it cannot be listed.
bool OsListFolder(const std::string& folder, const std::string& extension, std::vector<std::string>& names);

// How this build names itself and its command, and the arguments that ask for
// help or the version instead of naming a table (each may be the only argument).
struct TBuildNames {
    const char* Banner;           // banner line 2's first cell, after its blank
    const char* Dialog;           // "Hdrmend 1.02, " and this, in the usage dialog
    const char* Command;          // the command as the usage lines spell it
    const char* Help[3];          // forms that ask for help; the list ends in nullptr
    const char* Version;          // the form that asks for the version, or nullptr
    const char* HelpMore;         // lines after the help's usage lines, each ending in \n, or nullptr
    const char* TextLineEnd;      // how --help and --version end their lines here
    char SwitchMark;              // what every switch begins with
    const char* EndOfSwitches;    // after it every argument is a table, or nullptr
    // True: the exit status tells the outcomes apart, as fsck's does. False:
    // 0 for every outcome, 1 when the output failed, as batch files expect.
    bool StatusPerOutcome;
    const char* CheckOnly[3];     // forms of the switch that only checks (fsck's -n); ends in nullptr
    const char* Json[3];          // forms of the switch for one JSON line per table; ends in nullptr
    const char* Undo;             // the switch before an undo file, as the usage spells it
    const char* NoUndo;           // the switch that corrects without an undo file
    const char* Scan;             // the switch that reads every record too, in any case on Windows
};
const TBuildNames& OsBuildNames();

// How the report separates the directory from the file name in a path.
const char* OsPathSeparators();
// What the system itself takes between folders: where a file's own name
// begins, as the undo file's name and the name stored in it need it.
const char* OsFolderSeparators();

// True when the keys typed on the terminal may be meant for another program
// that shares it, such as a pager reading standard output through a pipe.
bool OsKeysMayBeShared();

// Modal message dialog; blocks until closed, never when there is nobody to ask.
TDialogAnswer OsShowDialog(const std::string& text, TDialogKind kind, TDialogButtons buttons);
