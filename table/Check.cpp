// The check only reads: the table is closed while it runs, and Header stays
// exactly as the first read left it. The date test marks the report and never
// decides the verdict.
#include "Check.h"

#include "FileSize.h"
#include "Repair.h"
#include "../app/Banner.h"
#include "../app/Console.h"
#include "../app/Notices.h"
#include "../platform/Platform.h"

#include <cstring>

// Compares the length the table header implies with the length the file has, and reports the
// outcome. CheckTable passes the size and the already filled Header to JudgeTable, whose verdict
// both shapes BuildReport's text and picks the ending: a success message or RepairHeader. FileSize
// and Report are globals, set before either ending runs.
std::string Report;

// With a header of 65 bytes and 3 records of 10, Expected is 30 + 66 = 96. A file of 116 bytes
// then gives RealCount 5, Remainder 0.
TVerdict JudgeTable(const TDbfHeader& header, std::int64_t fileSize)
{
    // Zeroed first, so RealCount and Remainder read 0 when the record size forbids the division.
    TVerdict verdict = {};
    std::int64_t headerAndMarker = std::int64_t(header.HeaderSize) + 1;
    verdict.Expected = std::int64_t(header.RecordSize) * header.RecordCount + headerAndMarker;
    verdict.Consistent = verdict.Expected == fileSize;
    verdict.Countable = header.RecordSize != 0;
    if (verdict.Countable) {
        // C++ division truncates toward zero and the remainder takes the
        // dividend's sign, as the report has always shown them.
        verdict.RealCount = (fileSize - headerAndMarker) / header.RecordSize;
        verdict.Remainder = (fileSize - headerAndMarker) % header.RecordSize;
    }
    return verdict;
}

std::string ShownFileName(const std::string& path, const char* separators,
                          bool (*isLeadByte)(unsigned char))
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); i++) {
        unsigned char byte = static_cast<unsigned char>(path[i]);
        // The second byte of a double-byte character can equal a backslash, so the pair is skipped
        // whole. A lead byte that ends the path has no partner and is tested like any other byte.
        // strchr also matches the terminator of its string, hence the test for NUL.
        if (isLeadByte(byte) && i + 1 < path.size())
            i++;
        else if (std::strchr(separators, byte) && byte != '\0')
            start = i + 1;
    }
    // A path that ends in a separator gives an empty name.
    return path.substr(start);
}

static int ShownYear(int year)
{
    // 124 is shown as 2024; 99 and 200 stay as they are.
    return year >= 101 && year <= 199 ? year + 1900 : year;
}

std::string BuildReport(const std::string& shownName, const TDbfHeader& header,
                        std::int64_t fileSize, const TVerdict& verdict)
{
    using std::to_string;
    // Ranges only: day 31 passes in every month.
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

void CheckTable()
{
    std::string path = OsArg(1);
    FileSize = QueryFileSize(path);
    TVerdict verdict = JudgeTable(Header, FileSize);
    Report = BuildReport(ShownFileName(path, OsPathSeparators(), OsIsLeadByte), Header, FileSize, verdict);
    if (verdict.Consistent) {
        std::string success = "  Ok, no errors detected";
        Out(Report + success + LineEnd);
        // With ForceFix set, the result goes to the console alone and no dialog is opened.
        if (!ForceFix)
            OsShowDialog(Report + success + LineEnd + LineEnd + "  " + WebMark, dkInformation, dbOk);
        return;
    }
    Out(Report + LineEnd);
    RepairHeader();
}
