// Win32 implementation of the platform layer, except the dialog (Win32Dialog.cpp).
// The arguments come from GetCommandLineA by the tool's own splitting rule; the
// table is a handle opened so that others may read it but not write it.
#include "Platform.h"
#include "CommandLine.h"
#include "Faults.h"

#include <windows.h>

static std::vector<std::string> Words;   // Words[0] is the program's own name
static HANDLE Table = INVALID_HANDLE_VALUE;

void OsStartup(int, char**)
{
    Words = SplitCommandLine(GetCommandLineA());
    // No "insert a disk" or "cannot read drive" boxes: a failed open is a result.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

void OsShutdown()
{
    OsCloseTable();
}

int OsArgCount()
{
    return Words.empty() ? 0 : static_cast<int>(Words.size()) - 1;
}

std::string OsArg(int n)
{
    return n >= 1 && n <= OsArgCount() ? Words[n] : std::string();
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

bool OsWriteOut(const char* bytes, std::size_t count)
{
    if (OsFaultAt("out") != fNone)
        return false;
    return WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), bytes, count);
}

void OsReportOutputFault()
{
    static const char Text[] = "hdrmend: input/output error writing to standard output\r\n";
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), Text, sizeof Text - 1);
}

bool OsOpenTable(const std::string& path)
{
    if (Table != INVALID_HANDLE_VALUE || OsFaultAt("open") != fNone)
        return false;
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    // CON, a named pipe or a device would open and then block on the read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return false;
    }
    Table = handle;
    return true;
}

static bool Seek(std::int64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return SetFilePointerEx(Table, to, nullptr, FILE_BEGIN) != 0;
}

long OsReadTable(std::int64_t offset, void* buffer, std::size_t count)
{
    if (OsFaultAt("read") != fNone || !Seek(offset))
        return -1;
    char* into = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        DWORD done = 0;
        if (!ReadFile(Table, into + total, static_cast<DWORD>(count - total), &done, nullptr))
            return -1;
        if (done == 0)
            break;
        total += done;
    }
    return static_cast<long>(total);
}

bool OsWriteTable(std::int64_t offset, const void* bytes, std::size_t count)
{
    TFault fault = OsFaultAt("write");
    if (fault != fNone) {
        if (fault == fShort && count > 1 && Seek(offset))
            WriteAll(Table, static_cast<const char*>(bytes), count / 2);
        return false;
    }
    return Seek(offset) && WriteAll(Table, static_cast<const char*>(bytes), count);
}

bool OsTableLength(std::int64_t& length)
{
    LARGE_INTEGER size;
    if (OsFaultAt("length") != fNone || !GetFileSizeEx(Table, &size))
        return false;
    length = size.QuadPart;
    return true;
}

bool OsSetTableLength(std::int64_t length)
{
    // Without this check SetEndOfFile would cut wherever the pointer was left.
    if (OsFaultAt("seek") != fNone || !Seek(length))
        return false;
    return OsFaultAt("setlength") == fNone && SetEndOfFile(Table);
}

bool OsSyncTable()
{
    return OsFaultAt("sync") == fNone && FlushFileBuffers(Table);
}

bool OsCloseTable()
{
    if (Table == INVALID_HANDLE_VALUE)
        return true;
    HANDLE handle = Table;
    Table = INVALID_HANDLE_VALUE;
    bool closed = CloseHandle(handle) != 0;
    return OsFaultAt("close") == fNone && closed;
}

std::int64_t OsFindFileSize(const std::string& name)
{
    if (OsFaultAt("find") != fNone)
        return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(name.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return static_cast<std::int64_t>(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
}

const char* OsPathSeparators()
{
    return "\\:";
}

bool OsIsLeadByte(unsigned char byte)
{
    return IsDBCSLeadByte(byte) != 0;
}
