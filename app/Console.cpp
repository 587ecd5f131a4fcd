// On a terminal, console text goes out unbuffered, one platform write per
// statement, so that it shows at once. Where nobody watches it appear (a file,
// a pipe) lines are held and go out in one write: at the end of a table that
// was not sound, once the lines of sound tables fill HeldBytes, and before
// anything that waits for the user, writes the table or writes to standard
// error, so that a log keeps the order and a failed write still stops the run
// before the table is touched. A folder of sound tables then costs a write
// for every few dozen of them, not four each.
#include "Console.h"

#include "../platform/Platform.h"

#include <algorithm>
#include <cstring>

const char* const LineEnd = "\r\n";

// The last bytes written, so that the parts of several tables are set apart
// by one empty line, whichever way each part ended.
static char Written[4];
static std::size_t WrittenSize = 0;

bool JsonOutput = false;

static std::string Held;
static const std::size_t HeldBytes = 16384;

static bool Holding()
{
    static const bool holding = !OsOutputIsTerminal();
    return holding;
}

static void Write(std::string_view text)
{
    if (!OsWriteOut(text.data(), text.size()))
        throw TOutputFault();
}

void OutFlush()
{
    if (Held.empty())
        return;
    // Emptied whatever the write did: a failed write ends the run, and
    // nothing of it may be tried again on the way out.
    bool written = OsWriteOut(Held.data(), Held.size());
    Held.clear();
    if (!written)
        throw TOutputFault();
}

void OutFlushIfFull()
{
    if (Held.size() >= HeldBytes)
        OutFlush();
}

void OutJson(const std::string& line)
{
    if (Holding())
        Held += line;
    else
        Write(line);
}

void Out(std::string_view text)
{
    if (JsonOutput || text.empty())
        return;
    if (Holding())
        Held += text;
    else
        Write(text);
    std::size_t keep = std::min(sizeof Written - std::min(text.size(), sizeof Written), WrittenSize);
    std::memmove(Written, Written + WrittenSize - keep, keep);
    std::size_t take = std::min(text.size(), sizeof Written);
    std::memcpy(Written + keep, text.data() + text.size() - take, take);
    WrittenSize = keep + take;
}

// The progress line on the terminal: the percent it shows, -1 where none stands.
static int ShownPercent = -1;

void OutProgress(const char* what, int percent)
{
    if (percent == ShownPercent)
        return;
    ShownPercent = percent;
    OutFlush();
    Write("\r  " + std::string(what) + ": " + std::to_string(percent) + "%");
}

void OutProgressEnd()
{
    if (ShownPercent >= 0) {
        OutFlush();
        Write("\r" + std::string(40, ' ') + "\r");
    }
    ShownPercent = -1;
}

void OutError(const std::string& line)
{
    OutFlush();
    OsWriteError(line);
}

TDialogAnswer OutDialog(const std::string& text, TDialogKind kind, TDialogButtons buttons)
{
    OutFlush();
    return OsShowDialog(text, kind, buttons);
}

bool OutEndsInEmptyLine()
{
    return WrittenSize == 4 && std::memcmp(Written, "\r\n\r\n", 4) == 0;
}

std::string OutputFaultLine(TTableChange change)
{
    // The program's name as every other line on standard error gives it.
    std::string line = std::string(OsBuildNames().Command) + ": input/output error writing to standard output";
    if (change != tcNoTable)
        line += "; ";
    switch (change) {
    case tcNone: line += "the table was left unchanged"; break;
    case tcStarted: line += "the correction of the table did not finish, check it again"; break;
    case tcCorrected: line += "the table was corrected"; break;
    case tcNoTable: break;
    }
    return line;
}
