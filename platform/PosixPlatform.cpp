// POSIX implementation of the platform layer, except the dialog (PosixDialog.cpp).
// Arguments come from argv; the table is a plain file descriptor guarded by a
// non-blocking exclusive advisory lock, which stands in for Windows' "others may
// read, nobody else may write" sharing mode.
#include "Platform.h"
#include "Faults.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static std::vector<std::string> Args;
static int TableFd = -1;

void OsStartup(int argc, char** argv)
{
    // A reader that went away must show up as a failed write, not kill us.
    signal(SIGPIPE, SIG_IGN);
    // The Windows command line drops empty quoted arguments; do the same.
    Args.clear();
    for (int i = 1; i < argc; i++)
        if (argv[i][0] != '\0')
            Args.push_back(argv[i]);
}

void OsShutdown()
{
    OsCloseTable();
}

int OsArgCount()
{
    return static_cast<int>(Args.size());
}

std::string OsArg(int n)
{
    return n >= 1 && n <= OsArgCount() ? Args[n - 1] : std::string();
}

bool OsWriteOut(const char* bytes, std::size_t count)
{
    while (count > 0) {
        if (OsFaultAt("out") != fNone) {
            errno = EIO;
            return false;
        }
        ssize_t done = write(STDOUT_FILENO, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

void OsReportOutputFault()
{
    static const char Text[] = "hdrmend: input/output error writing to standard output\r\n";
    ssize_t ignored = write(STDERR_FILENO, Text, sizeof Text - 1);
    (void)ignored;
}

// Whole-file write lock that never waits. Open file description locks belong to
// this open, not to the process, and so cannot be lost by a stray close; older
// kernels without them get the classic process lock.
static bool LockWholeFile(int fd)
{
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    return fcntl(fd, F_SETLK, &lock) == 0;
}

bool OsOpenTable(const std::string& path)
{
    if (TableFd >= 0 || OsFaultAt("open") != fNone)
        return false;
    // O_NONBLOCK so that a FIFO or a device answers at once instead of waiting.
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !LockWholeFile(fd)) {
        close(fd);
        return false;
    }
    TableFd = fd;
    return true;
}

long OsReadTable(std::int64_t offset, void* buffer, std::size_t count)
{
    char* into = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        if (OsFaultAt("read") != fNone)
            return -1;
        ssize_t done = pread(TableFd, into + total, count - total, static_cast<off_t>(offset + total));
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return -1;
        if (done == 0)
            break;
        total += static_cast<std::size_t>(done);
    }
    return static_cast<long>(total);
}

bool OsWriteTable(std::int64_t offset, const void* bytes, std::size_t count)
{
    const char* from = static_cast<const char*>(bytes);
    while (count > 0) {
        TFault fault = OsFaultAt("write");
        if (fault == fShort && count > 1) {
            ssize_t ignored = pwrite(TableFd, from, count / 2, static_cast<off_t>(offset));
            (void)ignored;
        }
        if (fault != fNone)
            return false;
        ssize_t done = pwrite(TableFd, from, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        from += done;
        offset += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool OsTableLength(std::int64_t& length)
{
    struct stat info;
    if (OsFaultAt("length") != fNone || fstat(TableFd, &info) != 0)
        return false;
    length = info.st_size;
    return true;
}

bool OsSetTableLength(std::int64_t length)
{
    if (OsFaultAt("setlength") != fNone)
        return false;
    int result;
    do
        result = ftruncate(TableFd, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool OsSyncTable()
{
    return OsFaultAt("sync") == fNone && fsync(TableFd) == 0;
}

bool OsCloseTable()
{
    if (TableFd < 0)
        return true;
    int fd = TableFd;
    TableFd = -1;
    // Linux closes the descriptor even when close reports EINTR: never retry.
    bool closed = close(fd) == 0;
    return OsFaultAt("close") == fNone && closed;
}

std::int64_t OsFindFileSize(const std::string& name)
{
    struct stat info;
    if (OsFaultAt("find") != fNone || stat(name.c_str(), &info) != 0)
        return 0;
    return static_cast<std::int64_t>(info.st_size);
}

const char* OsPathSeparators()
{
    return "/";
}

bool OsIsLeadByte(unsigned char)
{
    return false;
}
