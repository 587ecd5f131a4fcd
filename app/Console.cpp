// Console text goes out unbuffered, one platform write per statement, so that
// it shows at once and a failure is met exactly where it happens.
#include "Console.h"

#include "../platform/Platform.h"

const char* const LineEnd = "\r\n";

TTableChange TableChange = tcNoTable;

// The last bytes written, so that the parts of several tables are set apart
// by one empty line, whichever way each part ended.
static std::string Written;

bool JsonOutput = false;

void OutJson(const std::string& line)
{
    if (!OsWriteOut(line.data(), line.size()))
        throw TOutputFault();
}

void Out(const std::string& text)
{
    if (JsonOutput)
        return;
    if (!OsWriteOut(text.data(), text.size()))
        throw TOutputFault();
    Written = (Written + text).substr(Written.size() + text.size() > 4 ? Written.size() + text.size() - 4 : 0);
}

void OutProgress(const std::string& text)
{
    if (!OsWriteOut(text.data(), text.size()))
        throw TOutputFault();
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
