// POSIX implementation of the platform layer, except the dialog (PosixDialog.cpp).
// Arguments come from argv; the table is a plain file descriptor guarded by a
// non-blocking exclusive advisory lock, which stands in for Windows' "others may
// read, nobody else may write" sharing mode.
#include "Platform.h"
#include "Faults.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <dirent.h>
#include <csignal>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static std::vector<std::string> Args;
static bool UnicodeOut = false;

struct TOsFile {
    int Fd = -1;
    bool Undo = false;   // the undo file: its close is its own fault point
    // errno as the last call on this file left it, closed too.
    int Error = 0;
    // The open's own fstat: the identity for as long as the table is open, and
    // the length for the first question after the open; later ones ask again.
    struct stat OpenStat;
    bool LengthFresh = false;
};

// Keeps errno in the file on every way out of a call on it: the call's own
// failure, or what the system last said where the call failed by our own
// measure (a read that came short).
struct TKeepError {
    TOsFile* File;
    ~TKeepError()
    {
        if (File)
            File->Error = errno;
    }
};

void OsStartup(int argc, char** argv)
{
    // Standard input, output or error closed by the caller would be the next
    // descriptor open() gives out: the table would become "standard error",
    // and a diagnostic would be written over its header. Hold them with the
    // null device, as SQLite does for its databases.
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    // A reader that went away must show up as a failed write, not kill us.
    signal(SIGPIPE, SIG_IGN);
    // The user's character set decides how a terminal shows the banner (the
    // dialog asks for it again). Loading the locale costs more than the rest
    // of a run, so output to a file or a pipe never does.
    if (isatty(STDOUT_FILENO)) {
        setlocale(LC_CTYPE, "");
        UnicodeOut = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    }
    // The Windows command line drops empty quoted arguments; do the same.
    Args.clear();
    Args.reserve(static_cast<std::size_t>(argc));
    for (int i = 1; i < argc; i++)
        if (argv[i][0] != '\0')
            Args.push_back(argv[i]);
}

void OsShutdown()
{
}

int OsArgCount()
{
    return static_cast<int>(Args.size());
}

std::string OsArg(int n)
{
    return n >= 1 && n <= OsArgCount() ? Args[n - 1] : std::string();
}

std::vector<std::string> OsExpandTableName(const std::string& name)
{
    return {name};
}

bool OsIsPattern(const std::string&)
{
    return false;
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

bool OsOutputIsUnicode()
{
    return UnicodeOut;
}

bool OsOutputIsTerminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

std::string OsNameForOutput(const std::string& name)
{
    return name;
}

std::string OsLongName(const std::string& path)
{
    return path;
}

void OsWriteError(const std::string& text)
{
    ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

// Whole-file locks that never wait: a write lock on a table opened for writing,
// a read lock on one opened for reading, so that nobody else may write it in
// either case. Programs lock in one of two ways that Linux keeps apart, flock
// and fcntl (lockf is fcntl), so both are taken: a holder of either keeps us
// out, and we keep out a program that asks for either. flock first: where a
// file system makes flock out of fcntl locks (NFS), the two locks are then
// this open's own and never meet each other. Open file description locks
// belong to this open, not to the process, and so cannot be lost by a stray
// close; older kernels without them get the classic process lock.
static bool LockWholeFile(int fd, bool forWriting)
{
    TFault fault = OsFaultAt("lock");
    if (fault != fNone) {
        errno = fault == fNoLock ? ENOLCK : EAGAIN;
        return false;
    }
    // EINVAL, ENOLCK, EOPNOTSUPP: this file system has no flock; fcntl decides.
    if (flock(fd, (forWriting ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = forWriting ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    return fcntl(fd, F_SETLK, &lock) == 0;
}

TTableOpen OsOpenTable(TOsHandle& table, std::string& failure, const std::string& path, bool forWriting,
                       bool keepOthersOut, bool noLinks)
{
    failure.clear();
    table.Take(nullptr);
    auto openFailed = [&failure](const std::string& why) {
        failure = why;
        return toFailed;
    };
    TTableOpen faulted;
    if (OsOpenFaulted(forWriting, faulted))
        return faulted == toFailed ? openFailed(std::strerror(EIO)) : faulted;
    // The type first, by the path: opening a device can act on it (a tape
    // rewinds when it is closed), and a FIFO's open wakes its other end.
    struct stat named;
    if ((noLinks ? lstat(path.c_str(), &named) : stat(path.c_str(), &named)) != 0)
        return openFailed(std::strerror(errno));
    if (S_ISLNK(named.st_mode))
        return openFailed("a symbolic link, not the table itself");
    if (!S_ISREG(named.st_mode))
        return openFailed(S_ISDIR(named.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    // A table whose mode lets nobody write it was made read-only on purpose;
    // root's open would succeed all the same, so the mode decides here.
    if (forWriting && (named.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        failure = std::strerror(EACCES);
        return toNotWritable;
    }
    // O_NONBLOCK: should the name now be a FIFO or a device, answer at once.
    // O_NOFOLLOW: nor a link put in its place since.
    int fd = open(path.c_str(),
                  (forWriting ? O_RDWR : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0));
    if (fd < 0) {
        failure = errno == ELOOP && noLinks ? "a symbolic link, not the table itself" : std::strerror(errno);
        return forWriting && (errno == EACCES || errno == EROFS || errno == EPERM) ? toNotWritable : toFailed;
    }
    bool locked = keepOthersOut && LockWholeFile(fd, forWriting);
    // ENOLCK: no lock can be had here at all, which is not another program
    // holding one.
    if (keepOthersOut && !locked && errno != ENOLCK) {
        int error = errno;
        close(fd);
        return openFailed(std::string("locked by another program (") + std::strerror(error) + ")");
    }
    // The same file that the path named a moment ago, not one put in its
    // place; and, the lock held, its length as no cooperating writer changes it.
    TOsFile* file = new TOsFile;
    if (fstat(fd, &file->OpenStat) != 0 || !S_ISREG(file->OpenStat.st_mode) ||
        file->OpenStat.st_dev != named.st_dev || file->OpenStat.st_ino != named.st_ino) {
        close(fd);
        delete file;
        return openFailed("replaced by another file while it was opened");
    }
    file->Fd = fd;
    file->LengthFresh = true;
    file->Error = errno;
    table.Take(file);
    return locked || !keepOthersOut ? toOpened : toUnlocked;
}

long OsReadTable(TOsFile* table, std::int64_t offset, void* buffer, std::size_t count)
{
    TKeepError keep{table};
    char* into = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < count) {
        if (OsFaultAt("read") != fNone) {
            errno = EIO;
            return -1;
        }
        ssize_t done = pread(table->Fd, into + total, count - total, static_cast<off_t>(offset + total));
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

bool OsWriteTable(TOsFile* table, std::int64_t offset, const void* bytes, std::size_t count)
{
    TKeepError keep{table};
    const char* from = static_cast<const char*>(bytes);
    while (count > 0) {
        TFault fault = OsFaultAt("write");
        if (fault == fShort && count > 1) {
            ssize_t ignored = pwrite(table->Fd, from, count / 2, static_cast<off_t>(offset));
            (void)ignored;
        }
        if (fault != fNone) {
            errno = EIO;
            return false;
        }
        ssize_t done = pwrite(table->Fd, from, count, static_cast<off_t>(offset));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        from += done;
        offset += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool OsTableLength(TOsFile* table, std::int64_t& length)
{
    TKeepError keep{table};
    struct stat info = table->OpenStat;
    bool fresh = table->LengthFresh;
    table->LengthFresh = false;
    if (OsFaultAt("length") != fNone) {
        errno = EIO;
        return false;
    }
    if (!fresh && fstat(table->Fd, &info) != 0)
        return false;
    length = info.st_size;
    return true;
}

bool OsTableIdentity(TOsFile* table, TFileIdentity& identity, std::string& failure)
{
    TFault fault = OsFaultAt("identity");
    if (fault == fFail || !table) {
        failure = std::strerror(EIO);
        return false;
    }
    identity = {static_cast<std::uint64_t>(table->OpenStat.st_dev), static_cast<std::uint64_t>(table->OpenStat.st_ino)};
    // The test build's other file, put in the table's place under its name.
    if (fault == fChanged)
        identity.File = ~identity.File;
    if (fault == fNoIdentity)
        identity = {0, 0};
    return true;
}

bool OsNamedIdentity(const std::string& path, TFileIdentity& identity)
{
    struct stat named;
    if (stat(path.c_str(), &named) != 0)
        return false;
    identity = {static_cast<std::uint64_t>(named.st_dev), static_cast<std::uint64_t>(named.st_ino)};
    return true;
}

bool OsTableDataRanges(TOsFile* table, std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges)
{
    TKeepError keep{table};
    ranges.clear();
    TFault fault = OsFaultAt("ranges");
    if (fault == fHole)
        return true;   // the test build's lie: nothing but a hole
    if (fault != fNone) {
        errno = EIO;
        return false;
    }
    for (std::int64_t at = from; at < to;) {
        off_t data = lseek(table->Fd, static_cast<off_t>(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;                          // nothing but a hole up to the end
        if (data < 0) {
            // No SEEK_DATA on this file system: read it all.
            ranges.assign(1, TByteRange{from, to});
            return errno == EINVAL || errno == EOPNOTSUPP;
        }
        if (data >= to)
            break;
        off_t hole = lseek(table->Fd, data, SEEK_HOLE);
        if (hole < 0)
            return false;
        ranges.push_back(TByteRange{data, std::min<std::int64_t>(hole, to)});
        at = hole;
    }
    return true;
}

bool OsSetTableLength(TOsFile* table, std::int64_t length)
{
    TKeepError keep{table};
    if (OsFaultAt("setlength") != fNone) {
        errno = EIO;
        return false;
    }
    int result;
    do
        result = ftruncate(table->Fd, static_cast<off_t>(length));
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool OsSyncTable(TOsFile* table)
{
    TKeepError keep{table};
    if (OsFaultAt("sync") != fNone) {
        errno = EIO;
        return false;
    }
    int result;
    do
        result = fsync(table->Fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool OsCloseFile(TOsFile* file)
{
    if (!file || file->Fd < 0)
        return true;
    TKeepError keep{file};
    int fd = file->Fd;
    file->Fd = -1;
    // Linux closes the descriptor even when close reports EINTR: never retry.
    bool closed = close(fd) == 0;
    if (!file->Undo)
        return OsFaultAt("close") == fNone && closed;
    if (OsFaultAt("undoclose") != fNone) {
        errno = EIO;
        return false;
    }
    return closed;
}

void OsFreeFile(TOsFile* file)
{
    OsCloseFile(file);
    delete file;
}


// The undo file holds bytes of the table: its owner and group are the
// table's, where the run may give them (root may; others may give a group
// they belong to), and its permission bits the table's. Where the table's
// group cannot be given, the file's own group gets nothing and everyone else
// only what both the table's group and its others have.
static bool GiveTablesOwner(int fd, const struct stat& table)
{
    mode_t mode = table.st_mode & 0666;
    if (fchown(fd, table.st_uid, table.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), table.st_gid) != 0)
        mode = (mode & 0600) | (mode & (mode >> 3) & 0006);
    return fchmod(fd, mode) == 0;
}

TNewFile OsCreateUndoFile(TOsFile* table, const std::string& path, TOsHandle& undo, std::string& failure)
{
    undo.Take(nullptr);
    auto notCreated = [&failure](TNewFile result) {
        failure = std::strerror(errno);
        return result;
    };
    TFault fault = OsFaultAt("create");
    if (fault != fNone) {
        errno = fault == fDenied ? EACCES : EIO;
        return notCreated(nfFailed);
    }
    struct stat info;
    if (!table || fstat(table->Fd, &info) != 0)
        return notCreated(nfFailed);
    // O_EXCL: a file, or a link, already under the name is never followed or
    // replaced. Nobody but this run may read it until it has the table's
    // owner and permissions.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0)
        return notCreated(errno == EEXIST ? nfExists : nfFailed);
    if (!GiveTablesOwner(fd, info)) {
        int error = errno;
        close(fd);
        unlink(path.c_str());
        errno = error;
        return notCreated(nfFailed);
    }
    TOsFile* file = new TOsFile;
    file->Fd = fd;
    file->Undo = true;
    file->Error = errno;
    undo.Take(file);
    return nfCreated;
}

bool OsWriteUndoFile(TOsFile* undo, const void* bytes, std::size_t count)
{
    TKeepError keep{undo};
    const char* from = static_cast<const char*>(bytes);
    while (count > 0) {
        TFault fault = OsFaultAt("undowrite");
        if (fault == fShort && count > 1) {
            ssize_t ignored = write(undo->Fd, from, count / 2);
            (void)ignored;
        }
        if (fault != fNone) {
            errno = ENOSPC;
            return false;
        }
        ssize_t done = write(undo->Fd, from, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        from += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

bool OsSyncUndoFile(TOsFile* undo)
{
    TKeepError keep{undo};
    if (OsFaultAt("undosync") != fNone) {
        errno = EIO;
        return false;
    }
    int result;
    do
        result = fsync(undo->Fd);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

bool OsReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::size_t limit)
{
    bytes.clear();
    if (OsFaultAt("undoread") != fNone) {
        errno = EIO;
        return false;
    }
    struct stat named, info;
    if (stat(path.c_str(), &named) != 0)
        return false;
    if (!S_ISREG(named.st_mode)) {
        errno = EINVAL;
        return false;
    }
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit;
    if (ok)
        bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t total = 0;
    while (ok && total < bytes.size()) {
        ssize_t done = read(fd, bytes.data() + total, bytes.size() - total);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            ok = false;
        else
            total += static_cast<std::size_t>(done);
    }
    int error = errno;
    close(fd);
    errno = error;
    return ok;
}

bool OsRemoveFile(const std::string& path)
{
    if (OsFaultAt("remove") != fNone) {
        errno = EIO;
        return false;
    }
    return unlink(path.c_str()) == 0;
}

bool OsSyncFolder(const std::string& folder)
{
    if (OsFaultAt("dirsync") != fNone) {
        errno = EIO;
        return false;
    }
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int result;
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    // Some file systems cannot flush a folder at all (EINVAL): their entries
    // are written with the data, and there is nothing more to ask of them.
    bool ok = result == 0 || errno == EINVAL;
    int error = errno;
    close(fd);
    errno = error;
    return ok;
}

std::string OsErrorText(const TOsFile* file)
{
    return std::strerror(file ? file->Error : 0);
}

std::string OsPathErrorText()
{
    return std::strerror(errno);
}

bool OsReadFileHead(const std::string& path, void* bytes, std::size_t count, std::int64_t& length)
{
    // As for the table: the type first, by the path, and never waiting.
    struct stat named, info;
    if (stat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
        return false;
    int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    std::size_t total = 0;
    while (ok && total < count) {
        ssize_t done = pread(fd, static_cast<char*>(bytes) + total, count - total, static_cast<off_t>(total));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            ok = false;     // an error, or the file ends before count bytes
        else
            total += static_cast<std::size_t>(done);
    }
    if (ok)
        length = info.st_size;
    close(fd);
    return ok;
}

bool OsListFolder(const std::string& folder, const std::string& extension, std::vector<std::string>& names)
{
    names.clear();
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (!listing)
        return false;
    while (const struct dirent* entry = readdir(listing)) {
        std::size_t length = std::strlen(entry->d_name);
        if (length >= extension.size() &&
            strcasecmp(entry->d_name + length - extension.size(), extension.c_str()) == 0)
            names.push_back(entry->d_name);
    }
    closedir(listing);
    return true;
}

const char* OsPathSeparators()
{
    return "/";
}

const char* OsFolderSeparators()
{
    return "/";
}

const TBuildNames& OsBuildNames()
{
    static const TBuildNames Names = {"VX Hdrmend (POSIX version)", "POSIX version", "hdrmend",
                                      {"--help", "-h", nullptr}, "--version",
                                      "  -n - only check: nothing written, nothing locked, nothing asked\n"
                                      "  --json - one JSON line per table and one for the run, no report\n"
                                      "  -h, --help - this help;  --version - the version\n"
                                      "  --undo FILE - take a correction back;  --no-undo - correct without "
                                      "an undo file\n"
                                      "  --scan - read every record too, and name those damaged inside the "
                                      "table\n"
                                      "  See man hdrmend for the whole story.\n",
                                      "\n", '-', "--", true, {"-n", nullptr, nullptr}, {"--json", nullptr, nullptr},
                                      "--undo", "--no-undo", "--scan"};
    return Names;
}

bool OsKeysMayBeShared()
{
    // A pager reading our output through a pipe reads the same terminal.
    struct stat info;
    return fstat(STDOUT_FILENO, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}
