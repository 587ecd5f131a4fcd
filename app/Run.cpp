// The spine: banner, usage or switch, then for each table the first open, the
// 12-byte read and the length, then the check, which may go on to the repair.
// Every path returns here and from here to the entry point, which turns the
// run into an exit status.
#include "Run.h"

#include "Arguments.h"
#include "Banner.h"
#include "Check.h"
#include "Console.h"
#include "Notices.h"
#include "Outcome.h"
#include "Status.h"
#include "TableFile.h"
#include "Tables.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

// Opens the table, reads its header prefix into Header and its length into
// FileSize, and closes it again, completing the progress line with the outcome.
// False when the run ends here.
static bool ReadHeaderPrefix(const std::string& path, TTableAccess& access)
{
    std::string shownPath = OsNameForOutput(path);
    // One statement, so the whole progress line is out before the open starts.
    Out("  Open file : " + shownPath + " .. ");
    if (!OpenTable(path, access)) {
        TableOutcome = ocNotOpened;
        Out("  Cannot open file " + shownPath + LineEnd);
        return false;
    }
    unsigned char bytes[DbfHeaderBytes];
    std::int64_t length = 0;
    // The length comes from the same open file as the header, so the report
    // describes one file at one moment. Only reading: a failed close cannot
    // hurt the table.
    bool read = OsReadTable(0, bytes, sizeof bytes) == DbfHeaderBytes && OsTableLength(length);
    OsCloseTable();
    if (!read) {
        TableOutcome = ocNotOpened;
        Out(std::string("  File read error !") + LineEnd);
        return false;
    }
    Header = DecodeHeader(bytes);
    FileSize = length;
    Out(std::string("Ok") + LineEnd + LineEnd);
    return true;
}

static void CheckOne(const std::string& path)
{
    TTableAccess access = taWrite;
    if (ReadHeaderPrefix(path, access))
        CheckTable(path, access);
}

void RunTool()
{
    const TBuildNames& names = OsBuildNames();
    std::vector<std::string> words;
    for (int n = 1; n <= OsArgCount(); n++)
        words.push_back(OsArg(n));
    TArguments arguments = ReadArguments(words, names);
    if (arguments.Unknown.empty() && arguments.Asked == cvVersion) {
        Out(std::string("hdrmend 1.02") + LineEnd);
        return;
    }
    if (arguments.Unknown.empty() && arguments.Asked == cvHelp) {
        Out(UsageConsoleText() + (names.HelpMore ? names.HelpMore + std::string(LineEnd) : ""));
        return;
    }
    bool usage = !arguments.Unknown.empty() || arguments.Tables.empty();
    if (usage)
        RunBits |= UsageBits;
    std::string banner = BannerText();
    Out(LineEnd + (OsOutputIsUnicode() ? BannerAsUtf8(banner) : banner));
    if (usage) {
        Out(UsageConsoleText());
        // Before the dialog, so that it stands on the console while the dialog waits.
        if (!arguments.Unknown.empty())
            OsWriteError(std::string(names.Command) + ": unknown switch " + OsNameForOutput(arguments.Unknown) +
                         ", nothing checked" + LineEnd);
        OsShowDialog(UsageDialogText(), dkInformation, dbOk);
        return;
    }
    ForceFix = arguments.Force;
    std::vector<std::string> tables;
    for (const std::string& table : arguments.Tables)
        for (const std::string& name : OsExpandTableName(table))
            tables.push_back(name);
    CheckTables(tables, CheckOne);
}
