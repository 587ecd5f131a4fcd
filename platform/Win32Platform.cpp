// Win32 implementation of the platform layer, except the dialog (Win32Dialog.cpp).
// Everything that names a file goes through the wide calls: the ANSI ones map
// an unmappable character to a look-alike ("best fit"), so that a name with
// a character outside the code page could open, and mend, another file.
// Inside the tool names are UTF-8; they meet a code page only on their way to
// redirected output. The table is a handle that others may read but not write.
#include "Platform.h"
#include "CommandLine.h"
#include "Faults.h"
#include "Win32Text.h"

#include <algorithm>
#include <windows.h>
#include <winioctl.h>

static std::vector<std::string> Words;   // Words[0] is the program's own name
static HANDLE StdOut = INVALID_HANDLE_VALUE, StdErr = INVALID_HANDLE_VALUE;
static bool OutIsConsole = false;

struct TOsFile {
    HANDLE Handle = INVALID_HANDLE_VALUE;
    bool Undo = false;   // the undo file: its close is its own fault point
    // GetLastError() as the last call on this file left it, closed too.
    DWORD Error = NO_ERROR;
};

// Keeps the system's last error in the file on every way out of a call on
// it: the call's own failure, or what the system last said where the call
// failed by our own measure (a read that came short).
struct TKeepError {
    TOsFile* File;
    ~TKeepError()
    {
        if (File)
            File->Error = GetLastError();
    }
};

// The system's words for an error, on one line: "error N" where it has
// none. Where the open failed they stand alone, its message whole; where a
// notice goes on after them (ErrorWords), the sentence's full stop is left off.
static std::string MessageWords(DWORD error, bool goesOn)
{
    wchar_t* text = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageW(flags | (goesOn ? 0 : FORMAT_MESSAGE_MAX_WIDTH_MASK), nullptr, error, 0,
                                  reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words = length > 0 && text ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    // The system's sentence ends in a full stop and CR LF.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r' || words.back() == L' ' ||
                              (goesOn && words.back() == L'.')))
        words.pop_back();
    return words.empty() ? "error " + std::to_string(error) : Utf8(words);
}

static std::string SystemWords(DWORD error)
{
    return MessageWords(error, false);
}

static std::string ErrorWords(DWORD error)
{
    return MessageWords(error, true);
}

// A standard handle that is missing, or a value left over from a handle the
// parent closed, names nothing; the table's own handle could take that value
// later. Taken once, before the table is opened, and never looked up again;
// a missing one swallows what is written to it, as the null device would.
static HANDLE StandardHandle(DWORD which)
{
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    SetLastError(NO_ERROR);
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR)
        return INVALID_HANDLE_VALUE;
    return handle;
}

void OsStartup(int, char**)
{
    StdOut = StandardHandle(STD_OUTPUT_HANDLE);
    StdErr = StandardHandle(STD_ERROR_HANDLE);
    for (const std::wstring& word : SplitCommandLine(GetCommandLineW()))
        Words.push_back(Utf8(word));
    // No "insert a disk" or "cannot read drive" boxes: a failed open is a result.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    DWORD mode;
    OutIsConsole = StdOut != INVALID_HANDLE_VALUE && GetConsoleMode(StdOut, &mode) != 0;
}

void OsShutdown()
{
}

int OsArgCount()
{
    return Words.empty() ? 0 : static_cast<int>(Words.size()) - 1;
}

std::string OsArg(int n)
{
    return n >= 1 && n <= OsArgCount() ? Words[n] : std::string();
}

// As a C runtime's wildcard expansion does: the pattern's folder in front of
// each name found, files only, in the order of their names, case ignored, as
// NTFS lists them.
std::vector<std::string> OsExpandTableName(const std::string& name)
{
    if (name.find_first_of("*?") == std::string::npos)
        return {name};
    std::wstring pattern = Wide(name, CP_UTF8);
    std::size_t cut = pattern.find_last_of(L"\\/:");
    std::wstring folder = cut == std::wstring::npos ? std::wstring() : pattern.substr(0, cut + 1);
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                found.push_back(entry.cFileName);
        while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    if (found.empty())
        return {name};
    std::sort(found.begin(), found.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_LESS_THAN;
    });
    std::vector<std::string> names;
    for (const std::wstring& file : found)
        names.push_back(Utf8(folder + file));
    return names;
}

bool OsIsPattern(const std::string& name)
{
    return name.find_first_of("*?") != std::string::npos;
}

// WriteFile may move fewer bytes than asked (a pipe, a console); go on until
// all are out. Writing through the handle, not the C runtime, means no text
// mode: CR LF stays CR LF and no byte is converted.
static bool WriteAll(HANDLE handle, const char* bytes, std::size_t count)
{
    while (count > 0) {
        DWORD chunk = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
        DWORD done = 0;
        if (!WriteFile(handle, bytes, chunk, &done, nullptr) || done == 0)
            return false;
        bytes += done;
        count -= done;
    }
    return true;
}

// A console shows characters, not bytes: whatever its code page, the text
// arrives as UTF-16 and every character shows as it is.
static bool WriteConsoleAll(HANDLE handle, const std::wstring& text)
{
    const wchar_t* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        DWORD chunk = left > 0x4000 ? 0x4000 : static_cast<DWORD>(left);
        DWORD done = 0;
        if (!WriteConsoleW(handle, at, chunk, &done, nullptr) || done == 0)
            return false;
        at += done;
        left -= done;
    }
    return true;
}

bool OsWriteOut(const char* bytes, std::size_t count)
{
    if (OsFaultAt("out") != fNone)
        return false;
    if (StdOut == INVALID_HANDLE_VALUE)
        return true;
    if (OutIsConsole)
        return WriteConsoleAll(StdOut, Wide(std::string(bytes, count), CP_UTF8));
    return WriteAll(StdOut, bytes, count);
}

bool OsOutputIsUnicode()
{
    return OutIsConsole;
}

// Redirected output is code page 437 throughout: the banner's box is 437 by
// its bytes, and a name in the ANSI code page beside it reads wrongly in
// whatever shows the file ("Müller" as "Mⁿller" in a console). A name with a
// character 437 lacks goes out as the short (8.3) name the system keeps for
// it, which names the same file; where there is none, each such character
// is '?', which this tool's own patterns take for any one character.
static const UINT OutputCodePage = 437;

bool OsOutputIsTerminal()
{
    return OutIsConsole;
}

std::string OsNameForOutput(const std::string& name)
{
    if (OutIsConsole)
        return name;
    std::wstring wide = Wide(name, CP_UTF8);
    BOOL lacking = FALSE;
    std::string text = Narrow(wide, OutputCodePage, WC_NO_BEST_FIT_CHARS, "?", &lacking);
    if (!lacking)
        return text;
    DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0)
        return text;
    std::wstring shortName(length, L'\0');
    length = GetShortPathNameW(wide.c_str(), &shortName[0], length);
    shortName.resize(length);
    BOOL stillLacking = FALSE;
    std::string shortText = Narrow(shortName, OutputCodePage, WC_NO_BEST_FIT_CHARS, "?", &stillLacking);
    return length > 0 && !stillLacking ? shortText : text;
}

std::string OsLongName(const std::string& path)
{
    std::wstring wide = Wide(path, CP_UTF8);
    DWORD length = GetLongPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0)
        return path;
    std::wstring longName(length, L'\0');
    length = GetLongPathNameW(wide.c_str(), &longName[0], length);
    if (length == 0 || length >= longName.size())
        return path;
    longName.resize(length);
    // Only the last name is taken: the folders stay as the user wrote them.
    std::size_t cut = longName.find_last_of(L"\\/:");
    std::size_t given = path.find_last_of("\\/:");
    std::string folder = given == std::string::npos ? std::string() : path.substr(0, given + 1);
    return folder + Narrow(cut == std::wstring::npos ? longName : longName.substr(cut + 1), CP_UTF8, 0, nullptr, nullptr);
}

void OsWriteError(const std::string& text)
{
    if (StdErr != INVALID_HANDLE_VALUE)
        WriteAll(StdErr, text.data(), text.size());
}

// Paths of MAX_PATH characters and more open only in their "\\?\" form, which
// must be absolute and takes no relative parts. What counts is the full path
// the system makes of the name: a short relative name in a deep current
// folder reaches the limit too.
static std::wstring TablePath(const std::string& path)
{
    std::wstring wide = Wide(path, CP_UTF8);
    if (wide.compare(0, 4, L"\\\\?\\") == 0 || wide.compare(0, 4, L"\\\\.\\") == 0)
        return wide;
    DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return wide;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(wide.c_str(), length, &full[0], nullptr);
    full.resize(length);
    if (full.size() < MAX_PATH - 12)
        return wide;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

TTableOpen OsOpenTable(TOsHandle& table, std::string& failure, const std::string& path, bool forWriting,
                       bool keepOthersOut, bool noLinks)
{
    failure = SystemWords(ERROR_GEN_FAILURE);
    table.Take(nullptr);
    TTableOpen faulted;
    if (OsOpenFaulted(forWriting, faulted))
        return faulted;
    DWORD access = forWriting ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    // Only looking: whoever has the table open, for writing too, keeps it.
    DWORD share = keepOthersOut ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // FILE_FLAG_OPEN_REPARSE_POINT: a symbolic link or junction is opened as
    // itself, and then refused, instead of the file it points to.
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (noLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = CreateFileW(TablePath(path).c_str(), access, share, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        failure = SystemWords(error);
        return forWriting && (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) ? toNotWritable
                                                                                              : toFailed;
    }
    // CON, a named pipe or a device would open and then block on the read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        failure = "not a file on a disk";
        return toFailed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (noLinks && (!GetFileInformationByHandle(handle, &info) ||
                    (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)) {
        CloseHandle(handle);
        failure = "a symbolic link, not the table itself";
        return toFailed;
    }
    TOsFile* file = new TOsFile;
    file->Handle = handle;
    file->Error = GetLastError();
    table.Take(file);
    return toOpened;
}

static bool Seek(TOsFile* table, std::int64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(table->Handle, to, nullptr, FILE_BEGIN) != 0;
}

long OsReadTable(TOsFile* table, std::int64_t offset, void* buffer, std::size_t count)
{
    TKeepError keep{table};
    if (OsFaultAt("read") != fNone) {
        SetLastError(ERROR_READ_FAULT);
        return -1;
    }
    if (!Seek(table, offset))
        return -1;
    char* into = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        DWORD done = 0;
        if (!ReadFile(table->Handle, into + total, static_cast<DWORD>(count - total), &done, nullptr))
            return -1;
        if (done == 0)
            break;
        total += done;
    }
    return static_cast<long>(total);
}

bool OsWriteTable(TOsFile* table, std::int64_t offset, const void* bytes, std::size_t count)
{
    TKeepError keep{table};
    TFault fault = OsFaultAt("write");
    if (fault != fNone) {
        if (fault == fShort && count > 1 && Seek(table, offset))
            WriteAll(table->Handle, static_cast<const char*>(bytes), count / 2);
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return Seek(table, offset) && WriteAll(table->Handle, static_cast<const char*>(bytes), count);
}

bool OsTableLength(TOsFile* table, std::int64_t& length)
{
    TKeepError keep{table};
    LARGE_INTEGER size;
    if (OsFaultAt("length") != fNone) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    if (!GetFileSizeEx(table->Handle, &size))
        return false;
    length = size.QuadPart;
    return true;
}

bool OsTableIdentity(TOsFile* table, TFileIdentity& identity, std::string& failure)
{
    BY_HANDLE_FILE_INFORMATION info;
    TFault fault = OsFaultAt("identity");
    if (fault == fFail || !GetFileInformationByHandle(table->Handle, &info)) {
        failure = SystemWords(fault == fFail ? ERROR_GEN_FAILURE : GetLastError());
        return false;
    }
    identity = {info.dwVolumeSerialNumber,
                (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    // The test build's other file, put in the table's place under its name.
    if (fault == fChanged)
        identity.File = ~identity.File;
    if (fault == fNoIdentity)
        identity = {0, 0};
    return true;
}

// No access asked for: the open takes no share mode from anyone.
bool OsNamedIdentity(const std::string& path, TFileIdentity& identity)
{
    HANDLE handle = CreateFileW(TablePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (known)
        identity = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return known;
}

bool OsTableDataRanges(TOsFile* table, std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    TKeepError keep{table};
    ranges.clear();
    TFault fault = OsFaultAt("ranges");
    if (fault == fHole)
        return true;   // the test build's lie: nothing but a hole
    if (fault != fNone)
        return false;
    FILE_ALLOCATED_RANGE_BUFFER query, found[64];
    query.FileOffset.QuadPart = from;
    query.Length.QuadPart = to - from;
    for (;;) {
        DWORD bytes = 0;
        BOOL done = DeviceIoControl(table->Handle, FSCTL_QUERY_ALLOCATED_RANGES, &query, sizeof query, found,
                                    sizeof found, &bytes, nullptr);
        if (!done && GetLastError() != ERROR_MORE_DATA) {
            // Not NTFS, or wine (ERROR_NOT_SUPPORTED): every byte may hold data.
            ranges.assign(1, TByteRange{from, to});
            return true;
        }
        DWORD count = bytes / sizeof found[0];
        for (DWORD i = 0; i < count; i++) {
            std::int64_t start = found[i].FileOffset.QuadPart;
            ranges.push_back(TByteRange{start, start + found[i].Length.QuadPart});
        }
        if (count == 0 && !done)
            ranges.push_back(TByteRange{query.FileOffset.QuadPart, to});   // unknown: may hold data
        if (done || count == 0)
            return true;
        std::int64_t next = ranges.back().To;
        query.FileOffset.QuadPart = next;
        query.Length.QuadPart = to - next;
    }
}

bool OsSetTableLength(TOsFile* table, std::int64_t length)
{
    TKeepError keep{table};
    // Without this check SetEndOfFile would cut wherever the pointer was left.
    if (OsFaultAt("seek") != fNone || !Seek(table, length)) {
        SetLastError(ERROR_SEEK);
        return false;
    }
    if (OsFaultAt("setlength") != fNone) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return SetEndOfFile(table->Handle) != 0;
}

bool OsSyncTable(TOsFile* table)
{
    TKeepError keep{table};
    if (OsFaultAt("sync") != fNone) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return FlushFileBuffers(table->Handle) != 0;
}

bool OsCloseFile(TOsFile* file)
{
    if (!file || file->Handle == INVALID_HANDLE_VALUE)
        return true;
    TKeepError keep{file};
    HANDLE handle = file->Handle;
    file->Handle = INVALID_HANDLE_VALUE;
    bool closed = CloseHandle(handle) != 0;
    if (!file->Undo)
        return OsFaultAt("close") == fNone && closed;
    if (OsFaultAt("undoclose") != fNone) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return closed;
}

void OsFreeFile(TOsFile* file)
{
    OsCloseFile(file);
    delete file;
}

// The undo file takes the permissions its folder gives new files, as the
// table did when it was made there; owner and group are not copied.
TNewFile OsCreateUndoFile(TOsFile*, const std::string& path, TOsHandle& undo, std::string& failure)
{
    undo.Take(nullptr);
    TFault fault = OsFaultAt("create");
    if (fault != fNone) {
        SetLastError(fault == fDenied ? ERROR_ACCESS_DENIED : ERROR_WRITE_FAULT);
        failure = ErrorWords(GetLastError());
        return nfFailed;
    }
    // CREATE_NEW: a file already under the name is never replaced.
    HANDLE handle = CreateFileW(TablePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        failure = ErrorWords(error);
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? nfExists : nfFailed;
    }
    TOsFile* file = new TOsFile;
    file->Handle = handle;
    file->Undo = true;
    file->Error = GetLastError();
    undo.Take(file);
    return nfCreated;
}

bool OsWriteUndoFile(TOsFile* undo, const void* bytes, std::size_t count)
{
    TKeepError keep{undo};
    TFault fault = OsFaultAt("undowrite");
    if (fault != fNone) {
        if (fault == fShort && count > 1)
            WriteAll(undo->Handle, static_cast<const char*>(bytes), count / 2);
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return WriteAll(undo->Handle, static_cast<const char*>(bytes), count);
}

bool OsSyncUndoFile(TOsFile* undo)
{
    TKeepError keep{undo};
    if (OsFaultAt("undosync") != fNone) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return FlushFileBuffers(undo->Handle) != 0;
}

bool OsReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t limit)
{
    bytes.clear();
    if (OsFaultAt("undoread") != fNone) {
        SetLastError(ERROR_READ_FAULT);
        return false;
    }
    HANDLE file = CreateFileW(TablePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) &&
              static_cast<std::uint64_t>(size.QuadPart) <= limit;
    if (ok)
        bytes.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t total = 0;
    while (ok && total < bytes.size()) {
        DWORD done = 0;
        DWORD chunk = bytes.size() - total > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size() - total);
        ok = ReadFile(file, bytes.data() + total, chunk, &done, nullptr) && done > 0;
        total += done;
    }
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return ok;
}

bool OsRemoveFile(const std::string& path)
{
    if (OsFaultAt("remove") != fNone) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return DeleteFileW(TablePath(path).c_str()) != 0;
}

bool OsSyncFolder(const std::string&)
{
    // Windows has no call that flushes a folder for a user without backup
    // rights; NTFS logs a new or removed name in its journal, which the
    // file's own FlushFileBuffers commits.
    if (OsFaultAt("dirsync") != fNone) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

std::string OsErrorText(const TOsFile* file)
{
    return ErrorWords(file ? file->Error : NO_ERROR);
}

std::string OsPathErrorText()
{
    return ErrorWords(GetLastError());
}

bool OsReadFileHead(const std::string& path, void* bytes, std::size_t count, std::int64_t& length)
{
    HANDLE file = CreateFileW(TablePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size);
    std::size_t total = 0;
    while (ok && total < count) {
        DWORD done = 0;
        ok = ReadFile(file, static_cast<char*>(bytes) + total, static_cast<DWORD>(count - total), &done, nullptr) &&
             done > 0;
        total += done;
    }
    CloseHandle(file);
    if (ok)
        length = size.QuadPart;
    return ok;
}

bool OsListFolder(const std::string& folder, const std::string& extension, std::vector<std::string>& names)
{
    names.clear();
    WIN32_FIND_DATAW entry;
    // The system matches a pattern in any case.
    HANDLE search = FindFirstFileW((Wide(folder + "*" + extension, CP_UTF8)).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    do
        names.push_back(Utf8(entry.cFileName));
    while (FindNextFileW(search, &entry));
    FindClose(search);
    return true;
}

const char* OsPathSeparators()
{
    return "\\:";
}

// The system takes / as well as \ between folders, though the report's name
// keeps a / as DOS programs showed it.
const char* OsFolderSeparators()
{
    return "\\/:";
}

const TBuildNames& OsBuildNames()
{
    // --help and --version as well: they are what a user of the POSIX build,
    // or of wine, tries first.
    static const TBuildNames Names = {"VX Hdrmend (Win version)", "Windows version", "hdrmend.exe",
                                      {"/?", "--help", nullptr}, "--version",
                                      "  /N - only check: nothing written, nothing locked, nothing asked\n"
                                      "  /J - one JSON line per table and one for the run, no report\n"
                                      "  /?, --help - this help;  --version - the version\n"
                                      "  /U FILE - take a correction back;  /NOUNDO - correct without an undo "
                                      "file\n"
                                      "  /S - read every record too, and name those damaged inside the table\n",
                                      "\r\n", '/', nullptr, false, {"/N", "/n", nullptr}, {"/J", "/j", nullptr},
                                      "/U", "/NOUNDO", "/S"};
    return Names;
}

bool OsKeysMayBeShared()
{
    // A message box has the keyboard to itself.
    return false;
}
