// The spine: banner, usage or switch, the first open, the 12-byte read and the
// length, then the check, which may go on to the repair. Every path returns here
// and from here to the entry point, which turns the run into an exit status.
#include "Run.h"

#include "Banner.h"
#include "Check.h"
#include "Console.h"
#include "Notices.h"
#include "TableFile.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

#include <cstring>

bool IsForceSwitch(int argCount, const char* second)
{
    return argCount >= 2 && (std::strcmp(second, "/F") == 0 || std::strcmp(second, "/f") == 0);
}

TConvention ConventionAsked(int argCount, const std::string& first, const TBuildNames& names)
{
    if (argCount != 1)
        return cvNone;
    for (const char* const* form = names.Help; *form; form++)
        if (first == *form)
            return cvHelp;
    return names.Version && first == names.Version ? cvVersion : cvNone;
}

// --help and --version are the platform's conventions, so their lines end as
// the platform's text does; the usage lines in them come from the report, CR LF.
static std::string InTextLines(const std::string& text, const char* lineEnd)
{
    std::string lines;
    for (char c : text)
        if (c == '\n')
            lines += lineEnd;
        else if (c != '\r')
            lines += c;
    return lines;
}

// Opens the table, reads its header prefix into Header and its length into
// FileSize, completing the progress line with the outcome. The table stays
// open for the check. False when the run ends here, the table closed.
static bool ReadHeaderPrefix(const std::string& path, TTable& table)
{
    std::string shownPath = OsNameForOutput(path);
    // One statement, so the whole progress line is out before the open starts.
    Out("  Open file : " + shownPath + " .. ");
    if (!OpenTable(table, path)) {
        Out("  Cannot open file " + shownPath + LineEnd);
        return false;
    }
    unsigned char bytes[DbfHeaderBytes];
    std::int64_t length = 0;
    // The length comes from the same open file as the header, so the report
    // describes one file at one moment. Only reading so far: a failed close
    // cannot hurt the table.
    bool read = OsReadTable(0, bytes, sizeof bytes) == DbfHeaderBytes && OsTableLength(length);
    if (!read) {
        CloseTable(table);
        Out(std::string("  File read error !") + LineEnd);
        return false;
    }
    Header = DecodeHeader(bytes);
    FileSize = length;
    Out(std::string("Ok") + LineEnd + LineEnd);
    return true;
}

void RunTool()
{
    const TBuildNames& names = OsBuildNames();
    switch (ConventionAsked(OsArgCount(), OsArg(1), names)) {
    case cvVersion:
        Out(InTextLines("hdrmend 1.02\n", names.TextLineEnd));
        return;
    case cvHelp:
        Out(InTextLines(UsageConsoleText() + (names.HelpMore ? names.HelpMore : ""), names.TextLineEnd));
        return;
    case cvNone:
        break;
    }
    if (OsArgCount() > 0)
        TableChange = tcNone;
    std::string banner = BannerText();
    Out(LineEnd + (OsOutputIsUnicode() ? BannerAsUtf8(banner) : banner));
    if (OsArgCount() == 0) {
        Out(UsageConsoleText());
        OsShowDialog(UsageDialogText(), dkInformation, dbOk);
        return;
    }
    ForceFix = IsForceSwitch(OsArgCount(), OsArg(2).c_str());
    TTable table;
    if (ReadHeaderPrefix(OsArg(1), table))
        CheckTable(table);
}
