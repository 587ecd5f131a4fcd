// The spine: banner, usage or switch, then for each table the first open, the
// 12-byte read and the length, then the check, which may go on to the repair.
// Every path returns here and from here to the entry point, which turns the
// run into an exit status.
#include "Run.h"

#include "Arguments.h"
#include "Banner.h"
#include "Check.h"
#include "Console.h"
#include "JsonLines.h"
#include "Notices.h"
#include "Outcome.h"
#include "ScanRun.h"
#include "Status.h"
#include "TableFile.h"
#include "Tables.h"
#include "Undo.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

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
    if (!OpenTable(table, path, CheckOnly)) {
        TableOutcome = ocNotOpened;
        Out("  Cannot open file " + shownPath + LineEnd);
        // Standard output stays as it always was; the why goes beside it.
        Facts.OpenFailure = OsOpenFailure();
        OsWriteError(std::string(OsBuildNames().Command) + ": cannot open " + shownPath + ": " +
                     Facts.OpenFailure + OsBuildNames().TextLineEnd);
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
        TableOutcome = ocNotOpened;
        Out(std::string("  File read error !") + LineEnd);
        return false;
    }
    Header = DecodeHeader(bytes);
    FileSize = length;
    Facts.HeaderRead = true;
    Facts.HeaderCount = Header.RecordCount;
    Facts.SizeBefore = length;
    Out(std::string("Ok") + LineEnd + LineEnd);
    return true;
}

static void CheckOne(const std::string& path)
{
    TTable table;
    if (ReadHeaderPrefix(path, table))
        CheckTable(table);
}

void RunTool()
{
    const TBuildNames& names = OsBuildNames();
    std::vector<std::string> words;
    for (int n = 1; n <= OsArgCount(); n++)
        words.push_back(OsArg(n));
    TArguments arguments = ReadArguments(words, names);
    if (arguments.Unknown.empty() && arguments.Asked == cvVersion) {
        Out(InTextLines("hdrmend 1.02\n", names.TextLineEnd));
        return;
    }
    if (arguments.Unknown.empty() && arguments.Asked == cvHelp) {
        Out(InTextLines(UsageConsoleText() + (names.HelpMore ? names.HelpMore : ""), names.TextLineEnd));
        return;
    }
    // Checking only and correcting without asking cannot both be meant.
    bool clash = arguments.CheckOnly && arguments.Force;
    // An undo file names its own table: with it, no table and no other switch.
    bool undoAlone = !arguments.Undo || (arguments.Tables.empty() && !arguments.NoUndo && !arguments.CheckOnly &&
                                         !arguments.Json && !arguments.Scan);
    bool usage = !arguments.Unknown.empty() || (arguments.Tables.empty() && !arguments.Undo) || clash || !undoAlone;
    if (usage)
        RunBits |= UsageBits;
    else
        TableChange = tcNone;
    // The usage is for a person: it comes as text whatever else was asked.
    JsonOutput = arguments.Json && !usage;
    std::string banner = BannerText();
    Out(LineEnd + (OsOutputIsUnicode() ? BannerAsUtf8(banner) : banner));
    if (usage) {
        Out(UsageConsoleText());
        // Before the dialog, so that it stands on the console while the dialog waits.
        if (!arguments.Unknown.empty())
            OsWriteError(std::string(names.Command) + ": unknown switch " + OsNameForOutput(arguments.Unknown) +
                         ", nothing checked" + names.TextLineEnd);
        else if (clash)
            OsWriteError(std::string(names.Command) + ": " + names.CheckOnly[0] +
                         " only checks and /F corrects: give one of them, nothing checked" + names.TextLineEnd);
        else if (!undoAlone)
            OsWriteError(std::string(names.Command) + ": " + names.Undo + " takes one undo file and no table, " +
                         "nothing done" + names.TextLineEnd);
        OsShowDialog(UsageDialogText(), dkInformation, dbOk);
        return;
    }
    ForceFix = arguments.Force;
    CheckOnly = arguments.CheckOnly;
    KeepUndoFiles = !arguments.NoUndo;
    ScanAsked = arguments.Scan;
    if (arguments.Undo) {
        UndoCorrection(arguments.UndoFile);
        return;
    }
    std::vector<std::string> tables;
    for (const std::string& table : arguments.Tables)
        for (const std::string& name : OsExpandTableName(table))
            tables.push_back(name);
    SeveralTables = tables.size() >= 2;
    CheckTables(tables, CheckOne);
}
