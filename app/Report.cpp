// Numbers are plain decimal, signed where the value may be negative; the five
// labels from "Last update" to "File size" are 16 characters, colons aligned.
#include "Report.h"

#include "Console.h"
#include "TableResult.h"

#include <charconv>
#include <cstring>
#include <string_view>

// A loop of its own: a folder run asks this several times for every table,
// and the library's search tries every separator at every byte.
std::size_t LastSeparator(const std::string& path, const char* separators)
{
    // Every byte of a UTF-8 sequence is 0x80 or above, so none is a separator.
    for (std::size_t i = path.size(); i > 0; i--)
        for (const char* s = separators; *s; s++)
            if (path[i - 1] == *s)
                return i - 1;
    return std::string::npos;
}

std::string ShownFileName(const std::string& path, const char* separators)
{
    std::size_t cut = LastSeparator(path, separators);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FolderOfPath(const std::string& path, const char* separators)
{
    return path.substr(0, path.size() - ShownFileName(path, separators).size());
}

static int ShownYear(int year)
{
    return year >= 101 && year <= 199 ? year + 1900 : year;
}

// Written straight into one string sized for the longest report: a folder
// run builds a report for every table.
std::string BuildReport(const std::string& shownName, const TDbfHeader& header,
                        std::int64_t fileSize, const TVerdict& verdict)
{
    const std::size_t Longest = 512;   // all but the name, every number of 20 digits: 451
    std::string text(Longest + shownName.size(), '\0');
    char* at = &text[0];
    struct TPut {
        char*& At;
        void operator+=(std::string_view part)
        {
            std::memcpy(At, part.data(), part.size());
            At += part.size();
        }
        void operator+=(char c) { *At++ = c; }
    } put{at};
    auto number = [&at](std::int64_t value) { at = std::to_chars(at, at + 24, value).ptr; };
    auto line = [&put, &number](std::string_view label, std::int64_t value) {
        put += label;
        number(value);
        put += LineEnd;
    };
    bool dateValid = header.Month >= 1 && header.Month <= 12 && header.Day >= 1 && header.Day <= 31;
    put += "  File : ";
    put += shownName;
    put += LineEnd;
    line("  Type : ", header.Version);
    put += "  Last update : ";
    number(header.Day);
    put += '/';
    number(header.Month);
    put += '/';
    number(ShownYear(header.Year));
    if (!dateValid)
        put += "  -  Error";
    put += LineEnd;
    line("  Record count: ", header.RecordCount);
    line("  Header size : ", header.HeaderSize);
    line("  Record size : ", header.RecordSize);
    line("  File size   : ", fileSize);
    put += LineEnd;
    if (verdict.Consistent) {
        text.resize(static_cast<std::size_t>(at - text.data()));
        return text;
    }
    put += "  Error :";
    put += LineEnd;
    line("  Number of the records specified in the header: ", header.RecordCount);
    put += "  Real number of the records: ";
    if (verdict.Countable) {
        number(verdict.RealCount);
        put += "(+";
        number(verdict.Remainder);
        put += " bytes)";
    } else
        put += "cannot be counted, the record size is 0";
    put += LineEnd;
    put += LineEnd;
    text.resize(static_cast<std::size_t>(at - text.data()));
    return text;
}

// Lines 1 to 8 alone, the facts of the header and the length: what stands on
// the console where no verdict was reached.
static std::string FactsLines(const std::string& shownName, const TDbfHeader& header, std::int64_t fileSize)
{
    TVerdict facts = JudgeTable(header, fileSize);
    facts.Consistent = true;
    return BuildReport(shownName, header, fileSize, facts);
}

std::string ReportOf(const TTableResult& result, bool onConsole)
{
    const std::string& name = onConsole ? result.ShownOut : result.Shown;
    if (!result.Judged)
        return FactsLines(name, result.Header, result.SizeBefore);
    return BuildReport(name, result.Header, result.SizeBefore, result.Verdict);
}
