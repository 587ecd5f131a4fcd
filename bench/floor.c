/* The floor: the least any header-count check must do. Open the table, read
 * its 12-byte header prefix, close it, take its size, write one report. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    unsigned char h[12];
    struct stat st;
    char report[256];
    int fd, n;
    if (argc < 2 || (fd = open(argv[1], O_RDWR)) < 0)
        return 1;
    if (read(fd, h, 12) != 12)
        return 1;
    close(fd);
    if (stat(argv[1], &st) != 0)
        return 1;
    int32_t count = (int32_t)((uint32_t)h[4] | (uint32_t)h[5] << 8 | (uint32_t)h[6] << 16 | (uint32_t)h[7] << 24);
    unsigned hsize = h[8] | h[9] << 8, rsize = h[10] | h[11] << 8;
    long long expected = (long long)rsize * count + hsize + 1;
    n = snprintf(report, sizeof report, "count %d header %u record %u size %lld %s\r\n", count, hsize, rsize,
                 (long long)st.st_size, expected == st.st_size ? "ok" : "mismatch");
    return write(1, report, (size_t)n) == n ? 0 : 1;
}
