// Numbers are plain decimal, signed where the value may be negative; the five
// labels from "Last update" to "File size" are 16 characters, colons aligned.
#include "Report.h"

#include "Console.h"

#include <cstring>

std::string Report;

std::string ShownFileName(const std::string& path, const char* separators)
{
    // Every byte of a UTF-8 sequence is 0x80 or above, so none is a separator.
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); i++)
        if (path[i] != '\0' && std::strchr(separators, path[i]))
            start = i + 1;
    return path.substr(start);
}

std::string FolderOfPath(const std::string& path, const char* separators)
{
    return path.substr(0, path.size() - ShownFileName(path, separators).size());
}

static int ShownYear(int year)
{
    return year >= 101 && year <= 199 ? year + 1900 : year;
}

std::string BuildReport(const std::string& shownName, const TDbfHeader& header,
                        std::int64_t fileSize, const TVerdict& verdict)
{
    using std::to_string;
    bool dateValid = header.Month >= 1 && header.Month <= 12 && header.Day >= 1 && header.Day <= 31;
    std::string text = "  File : " + shownName + LineEnd;
    text += "  Type : " + to_string(header.Version) + LineEnd;
    text += "  Last update : " + to_string(header.Day) + "/" + to_string(header.Month) + "/" +
            to_string(ShownYear(header.Year)) + (dateValid ? "" : "  -  Error") + LineEnd;
    text += "  Record count: " + to_string(header.RecordCount) + LineEnd;
    text += "  Header size : " + to_string(header.HeaderSize) + LineEnd;
    text += "  Record size : " + to_string(header.RecordSize) + LineEnd;
    text += "  File size   : " + to_string(fileSize) + LineEnd;
    text += LineEnd;
    if (verdict.Consistent)
        return text;
    text += std::string("  Error :") + LineEnd;
    text += "  Number of the records specified in the header: " + to_string(header.RecordCount) + LineEnd;
    text += "  Real number of the records: ";
    if (verdict.Countable)
        text += to_string(verdict.RealCount) + "(+" + to_string(verdict.Remainder) + " bytes)";
    else
        text += "cannot be counted, the record size is 0";
    text += LineEnd;
    text += LineEnd;
    return text;
}
