// Numbers are plain decimal, signed where the value may be negative; the five
// labels from "Last update" to "File size" are 16 characters, colons aligned.
#include "Report.h"

#include "Console.h"

#include <charconv>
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

// Built in one string with one allocation: a folder run builds a report for
// every table.
std::string BuildReport(const std::string& shownName, const TDbfHeader& header,
                        std::int64_t fileSize, const TVerdict& verdict)
{
    std::string text;
    text.reserve(256 + shownName.size());
    auto number = [&text](std::int64_t value) {
        char digits[24];
        std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
        text.append(digits, end.ptr);
    };
    auto line = [&text, &number](const char* label, std::int64_t value) {
        text += label;
        number(value);
        text += LineEnd;
    };
    bool dateValid = header.Month >= 1 && header.Month <= 12 && header.Day >= 1 && header.Day <= 31;
    text += "  File : ";
    text += shownName;
    text += LineEnd;
    line("  Type : ", header.Version);
    text += "  Last update : ";
    number(header.Day);
    text += '/';
    number(header.Month);
    text += '/';
    number(ShownYear(header.Year));
    if (!dateValid)
        text += "  -  Error";
    text += LineEnd;
    line("  Record count: ", header.RecordCount);
    line("  Header size : ", header.HeaderSize);
    line("  Record size : ", header.RecordSize);
    line("  File size   : ", fileSize);
    text += LineEnd;
    if (verdict.Consistent)
        return text;
    text += "  Error :";
    text += LineEnd;
    line("  Number of the records specified in the header: ", header.RecordCount);
    text += "  Real number of the records: ";
    if (verdict.Countable) {
        number(verdict.RealCount);
        text += "(+";
        number(verdict.Remainder);
        text += " bytes)";
    } else
        text += "cannot be counted, the record size is 0";
    text += LineEnd;
    text += LineEnd;
    return text;
}
