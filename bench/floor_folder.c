/* The floor of a folder run: for each table named, open it, lock it, read its
 * 32-byte header, take its size, close it and write one line of report. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    int status = 0;
    for (int i = 1; i < argc; i++) {
        unsigned char h[32];
        struct stat st;
        char report[512];
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0) { status = 8; continue; }
        if (flock(fd, LOCK_SH | LOCK_NB) != 0 || pread(fd, h, 32, 0) != 32 || fstat(fd, &st) != 0) {
            close(fd); status = 8; continue;
        }
        close(fd);
        uint32_t count = (uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24;
        unsigned hsize = h[8] | h[9] << 8, rsize = h[10] | h[11] << 8;
        long long expected = (long long)rsize * count + hsize + 1;
        int n = snprintf(report, sizeof report, "%s: count %u header %u record %u size %lld %s\r\n", argv[i], count,
                         hsize, rsize, (long long)st.st_size, expected == st.st_size ? "ok" : "mismatch");
        if (write(1, report, (size_t)n) != n) status = 8;
    }
    return status;
}
