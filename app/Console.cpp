// On a terminal, console text goes out unbuffered, one platform write per
// statement, so that it shows at once. Where nobody watches it appear (a file,
// a pipe) a table's lines are held and go out in one write: at the end of the
// table, and before anything that waits for the user, writes the table or
// writes to standard error, so that a log keeps the order and a failed write
// still stops the run before the table is touched. A folder of tables then
// costs one write each, not four.
#include "Console.h"

#include "../platform/Platform.h"

const char* const LineEnd = "\r\n";

TTableChange TableChange = tcNoTable;

// The last bytes written, so that the parts of several tables are set apart
// by one empty line, whichever way each part ended.
static std::string Written;

bool JsonOutput = false;

static std::string Held;

static bool Holding()
{
    static const bool holding = !OsOutputIsTerminal();
    return holding;
}

static void Write(const std::string& text)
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

void OutJson(const std::string& line)
{
    OutFlush();
    Write(line);
}

void Out(const std::string& text)
{
    if (JsonOutput)
        return;
    if (Holding())
        Held += text;
    else
        Write(text);
    if (text.size() >= 4)
        Written.assign(text, text.size() - 4, 4);
    else {
        Written += text;
        if (Written.size() > 4)
            Written.erase(0, Written.size() - 4);
    }
}

void OutProgress(const std::string& text)
{
    OutFlush();
    Write(text);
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
    return Written == "\r\n\r\n";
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
