/* The floor of a folder run: for each table named, open it, lock it, read its
 * 32-byte header, take its size, close it and write one line of report.
 *
 * With --promised first, the same loop makes the system calls that hdrmend
 * promises instead, and no more: the look at the name just before its open
 * (a device or a FIFO is never opened), an open for reading and
 * writing, both kinds of lock, the length under the lock, one read of its
 * start as far as a field list may reach (a table of 64 KiB or less whole),
 * a read of the last record of a larger one, and its lines held in 16 KiB.
 * What hdrmend costs beyond that is its own work. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static char held[16384 + 512];
static unsigned char start[65536 + 101];
static size_t heldSize;

int main(int argc, char** argv)
{
    int status = 0, promised = argc > 1 && strcmp(argv[1], "--promised") == 0;
    for (int i = 1 + promised; i < argc; i++) {
        unsigned char* h = start;
        struct stat st;
        char report[512];
        if (promised && (stat(argv[i], &st) != 0 || !S_ISREG(st.st_mode))) { status = 8; continue; }
        int fd = open(argv[i], promised ? O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC : O_RDONLY);
        if (fd < 0) { status = 8; continue; }
        int locked = flock(fd, (promised ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
        if (promised && locked) {
            struct flock lock;
            memset(&lock, 0, sizeof lock);
            lock.l_type = F_WRLCK;
            locked = fcntl(fd, F_OFD_SETLK, &lock) == 0;
        }
        if (!locked || fstat(fd, &st) != 0) {
            close(fd); status = 8; continue;
        }
        size_t first = !promised ? 32 : st.st_size <= 65536 ? (size_t)st.st_size : 65536;
        if (pread(fd, h, first, 0) != (ssize_t)first || (promised && st.st_size > 65536 &&
                                                          pread(fd, h + 65536, 101, st.st_size - 101) != 101)) {
            close(fd); status = 8; continue;
        }
        close(fd);
        uint32_t count = (uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24;
        unsigned hsize = h[8] | h[9] << 8, rsize = h[10] | h[11] << 8;
        long long expected = (long long)rsize * count + hsize + 1;
        int n = snprintf(report, sizeof report, "%s: count %u header %u record %u size %lld %s\r\n", argv[i], count,
                         hsize, rsize, (long long)st.st_size, expected == st.st_size ? "ok" : "mismatch");
        if (!promised) {
            if (write(1, report, (size_t)n) != n) status = 8;
            continue;
        }
        memcpy(held + heldSize, report, (size_t)n);
        heldSize += (size_t)n;
        if (heldSize >= 16384) {
            if (write(1, held, heldSize) != (ssize_t)heldSize) status = 8;
            heldSize = 0;
        }
    }
    if (heldSize && write(1, held, heldSize) != (ssize_t)heldSize) status = 8;
    return status;
}
