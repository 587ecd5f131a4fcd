// libFuzzer target: the whole run, check and repair, in process, on a real file,
// through the POSIX platform layer. The input gives the 12 header bytes, the
// file's length, the switch, the answer to the question, and how many bytes at
// the file's end are zeros (as a power cut leaves them). After every run:
//  - nothing outside bytes 0 to 11 changed but the file's end, and the one
//    end-of-file byte after the last record kept;
//  - the table changed only when the run said "Ok, error corrected", and then
//    every whole record is kept but the slots of zeros or padding at the end
//    and one record never finished before them, and a fresh check agrees.
#include "../../app/Console.h"
#include "../../app/Notices.h"
#include "../../app/Report.h"
#include "../../app/Run.h"
#include "../../app/Tables.h"
#include "../../platform/Platform.h"
#include "../../table/DbfHeader.h"
#include "../../table/Verdict.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

static TDialogAnswer Answer = daNone;

// Stands in for the terminal dialog: the fuzzer answers.
TDialogAnswer OsShowDialog(const std::string&, TDialogKind, TDialogButtons buttons)
{
    return buttons == dbOk ? daOk : Answer;
}

static std::string ScratchDir, TablePath;
static const std::size_t MaxLength = 1 << 18;

static void Require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

static std::vector<unsigned char> ReadWhole(int fd)
{
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    ssize_t got;
    off_t at = 0;
    while ((got = pread(fd, chunk, sizeof chunk, at)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        at += got;
    }
    return bytes;
}

static void RemoveScratch()
{
    unlink(TablePath.c_str());
    unlink((ScratchDir + "/stdout").c_str());
    rmdir(ScratchDir.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char dir[] = "/tmp/hdrmend-fuzz-XXXXXX";
    Require(mkdtemp(dir) != nullptr, "scratch folder");
    ScratchDir = dir;
    TablePath = ScratchDir + "/T.DBF";
    // The tool's console text goes to a scratch file instead of the fuzzer's output.
    int out = open((ScratchDir + "/stdout").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    Require(out >= 0 && dup2(out, STDOUT_FILENO) >= 0, "stdout file");
    close(out);
    std::atexit(RemoveScratch);
    return 0;
}

// Character fields of up to 255 bytes from offset 32, as many as the record
// needs, then the terminator; zeros up to the header's end; a blank flag at
// the start of every slot.
static void LayOutTable(std::vector<unsigned char>& bytes, std::size_t end)
{
    if (end < 12)
        return;
    TDbfHeader header = DecodeHeader(bytes.data());
    std::size_t at = 12, left = header.RecordSize > 0 ? header.RecordSize - 1u : 0;
    for (; at < 32 && at < end; at++)
        bytes[at] = 0;
    for (int field = 0; left > 0 && at + 32 <= end && at + 32 < header.HeaderSize; field++, at += 32) {
        std::memset(&bytes[at], 0, 32);
        bytes[at] = static_cast<unsigned char>('A' + field % 26);
        bytes[at + 11] = 'C';
        bytes[at + 16] = static_cast<unsigned char>(left < 255 ? left : 255);
        left -= bytes[at + 16];
    }
    if (at < end)
        bytes[at++] = 0x0D;
    for (; at < header.HeaderSize && at < end; at++)
        bytes[at] = 0;
    for (std::size_t slot = header.HeaderSize; header.RecordSize > 0 && slot < end; slot += header.RecordSize)
        bytes[slot] = ' ';
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 17)
        return 0;
    std::uint32_t rawLength;
    std::memcpy(&rawLength, data + 12, 4);
    std::size_t length = rawLength % MaxLength;
    bool force = data[16] & 1;
    Answer = (data[16] >> 1) % 3 == 0 ? daYes : (data[16] >> 1) % 3 == 1 ? daNo : daNone;

    std::size_t zeros = size > 18 ? (std::size_t(data[17]) | std::size_t(data[18]) << 8) % (length + 1) : 0;

    // The table: the header bytes, then a pattern no repair would write, then
    // zeros. Or, as a real table would, a field list that agrees with the
    // header's sizes and records that begin with a deletion flag.
    std::vector<unsigned char> before(length);
    for (std::size_t i = 0; i < length; i++)
        before[i] = i < 12 ? data[i] : i >= length - zeros ? 0 : static_cast<unsigned char>(i * 7 + 3);
    if (data[16] & 0x80)
        LayOutTable(before, length - zeros);
    int fd = open(TablePath.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    Require(fd >= 0 && write(fd, before.data(), length) == static_cast<ssize_t>(length), "table written");

    // Every other input reads every record too (--scan), which writes nothing more.
    bool scan = data[16] & 0x40;
    const char* argv[] = {"hdrmend", TablePath.c_str(), force ? "/F" : "/X", scan ? "--scan" : nullptr, nullptr};
    Require(ftruncate(STDOUT_FILENO, 0) == 0 && lseek(STDOUT_FILENO, 0, SEEK_SET) == 0, "stdout reset");
    OsStartup(scan ? 4 : 3, const_cast<char**>(argv));
    try {
        TRunState run;
        RunTool(run);
    } catch (const TOutputFault&) {
        Require(false, "console write failed");
    }
    OsShutdown();

    std::vector<unsigned char> after = ReadWhole(fd);
    close(fd);
    std::vector<unsigned char> outBytes = ReadWhole(STDOUT_FILENO);
    std::string out(outBytes.begin(), outBytes.end());
    bool corrected = out.find("  Ok, error corrected\r\n") != std::string::npos;

    if (!corrected) {
        Require(after == before, "table changed without a success notice");
        return 0;
    }
    Require(length >= 12 && after.size() >= 12, "a repaired table has its header");
    TDbfHeader old = DecodeHeader(before.data()), now = DecodeHeader(after.data());
    Require(old.Version == now.Version && old.Year == now.Year && old.Month == now.Month &&
            old.Day == now.Day && old.HeaderSize == now.HeaderSize && old.RecordSize == now.RecordSize,
            "only the record count changes in the header");
    Require(now.RecordSize != 0 && length >= now.HeaderSize, "repaired only what can be repaired");
    std::int64_t whole = (std::int64_t(length) - now.HeaderSize) / now.RecordSize;
    // Only slots at the end are dropped, the old count's own too (a writer
    // that raised the count before the data reached the disk): slots whose
    // bytes after the flag are all 0x00 or 0x1A (with records of one byte, a
    // byte that is no flag), and one record its writer never finished before
    // them, which ends in zeros or the end mark. Every other slot stays.
    Require(now.RecordCount >= 0 && now.RecordCount <= whole, "no slot is made up");
    for (std::int64_t k = now.RecordCount; k < whole; k++) {
        const unsigned char* slot = before.data() + now.HeaderSize + k * now.RecordSize;
        bool empty = now.RecordSize > 1 || slot[0] == 0 || slot[0] == 0x1A;
        for (int i = 1; i < now.RecordSize; i++)
            empty = empty && (slot[i] == 0 || slot[i] == 0x1A);
        // Ends in zeros or the end mark, or a sector lost inside it.
        bool unfinished = k == now.RecordCount && now.RecordSize > 1 &&
                          (slot[now.RecordSize - 1] == 0 || slot[now.RecordSize - 1] == 0x1A);
        std::int64_t at = now.HeaderSize + k * now.RecordSize, end = at + now.RecordSize;
        for (std::int64_t b = (at + 511) / 512 * 512; k == now.RecordCount && b + 512 <= end; b += 512) {
            bool zeros = true;
            for (std::int64_t i = b; i < b + 512; i++)
                zeros = zeros && before[i] == 0;
            unfinished = unfinished || zeros;
        }
        Require(empty || unfinished, "a slot dropped holds no record, or one never finished");
    }
    whole = now.RecordCount;
    Require(std::int64_t(after.size()) == now.HeaderSize + whole * now.RecordSize + 1, "ends after the last record");
    for (std::size_t i = 12; i + 1 < after.size(); i++)
        Require(after[i] == before[i], "nothing but the header and the end written");
    Require(after.back() == 0x1A, "ends in the end-of-file byte");
    Require(JudgeTable(now, std::int64_t(after.size())).Consistent, "a fresh check agrees");
    return 0;
}
