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
#include "Status.h"
#include "TableFile.h"
#include "Tables.h"
#include "Undo.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

#include <algorithm>
#include <tuple>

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

// A table named twice (T.DBF ./T.DBF, a link to it) is one table, known by
// its file as its open finds it, not by its name: checked once, or a second
// check would find sound what the first corrected and count it twice. Only
// by a volume and a file number the system gives: a share that gives every
// file zeros would make every table after the first one "the same", never
// checked, where a table checked twice harms nothing. And only where the
// first name still names this file, looked at while this one is open: a file
// number freed during the run (a table saved by renaming a new file onto its
// name) may be given to another table. The run's state learns the table
// here, and (a later name) the change and outcome that a failed console write
// then tells.
static bool OpenedBefore(TTableRun& run, const std::string& path, const TTable& table)
{
    const TFileIdentity& identity = table.Identity;
    if (identity.Volume == 0 || identity.File == 0)
        return false;
    TFileKey key{identity.Volume, identity.File};
    auto found = run.Run.Opened.find(key);
    TFileIdentity first = {};
    if (found != run.Run.Opened.end() && OsNamedIdentity(found->second.Path, first) &&
        first.Volume == identity.Volume && first.File == identity.File) {
        run.Result.Change = found->second.Change;
        run.Result.Outcome = found->second.Outcome;
        return true;
    }
    run.Run.Opened[key] = TOpenedTable{path};
    return false;
}

// Opens the table, reads its header prefix and its length into it,
// completing the progress line with the outcome. The table stays open for
// the check. False when the run ends here, the table closed.
static bool ReadHeaderPrefix(TTableRun& run, const std::string& path, TTable& table)
{
    TTableResult& result = run.Result;
    result.Path = path;
    std::string shownPath = OsNameForOutput(path);
    // One statement, so the whole progress line is out before the open starts.
    Out("  Open file : " + shownPath + " .. ");
    if (!OpenTable(table, path, run.Options.CheckOnly)) {
        // The end of the progress line, plain console output: no notice, no
        // dialog, whatever the switches.
        result.Outcome = Problem(pbOpenFailed).Outcome;
        Out(NoticeLine(SayProblem(pbOpenFailed, {shownPath, {}, ""})));
        // A pattern the tool expanded itself that matched nothing is no name
        // the system could be asked about.
        if (OsIsPattern(path)) {
            result.OpenFailure = "no file matches";
            OutError(std::string(OsBuildNames().Command) + ": no file matches " + shownPath +
                     OsBuildNames().TextLineEnd);
        } else
            TellWhy(run, "open", table.OpenFailure);
        return false;
    }
    if (OpenedBefore(run, path, table)) {
        GiveBack(table);
        result.SameTable = true;
        Out(std::string("Ok") + LineEnd + LineEnd);
        ReportMessage(run, pbSameTable, {shownPath, {}, ""});
        return false;
    }
    std::int64_t length = 0;
    // The length comes from the same open file as the header, so the report
    // describes one file at one moment. Only reading so far: a failed close
    // cannot hurt the table. The header and as far as a field list may reach
    // come in one read: a table of 64 KiB or less whole.
    bool measured = OsTableLength(table.File.Get(), length);
    std::vector<unsigned char> bytes(measured && length > DbfHeaderBytes ? PrefixBytes(length) : DbfHeaderBytes);
    long got = measured ? OsReadTable(table.File.Get(), 0, bytes.data(), bytes.size()) : -1;
    // A sector past the first 12 bytes that cannot be read still leaves the
    // report's facts: the look that needs the rest says why it stopped.
    if (got < 0 && measured && bytes.size() > DbfHeaderBytes) {
        bytes.resize(DbfHeaderBytes);
        got = OsReadTable(table.File.Get(), 0, bytes.data(), bytes.size());
    }
    if (!measured || got < DbfHeaderBytes) {
        std::string why = got >= 0 && got < DbfHeaderBytes
                              ? "the file is " + std::to_string(got) + " bytes long, too short for a table's header"
                              : TableErrorText(table);
        // Given back before the console hears of it: a write to a pager may wait.
        GiveBack(table);
        result.Outcome = Problem(pbHeaderUnread).Outcome;
        Out(NoticeLine(Problem(pbHeaderUnread).Words));
        TellWhy(run, "read", why);
        return false;
    }
    table.Header = DecodeHeader(bytes.data());
    if (static_cast<std::size_t>(got) == bytes.size() && bytes.size() == PrefixBytes(length))
        table.Start.swap(bytes);
    table.Size = length;
    result.Shown = table.Shown;
    result.ShownOut = table.ShownOut;
    result.HeaderRead = true;
    result.Header = table.Header;
    result.SizeBefore = length;
    Out(std::string("Ok") + LineEnd + LineEnd);
    return true;
}

static void CheckOne(TTableRun& run, const std::string& path)
{
    TTable table;
    if (!ReadHeaderPrefix(run, path, table))
        return;
    CheckTable(run, table);
    auto opened = run.Run.Opened.find(TFileKey{table.Identity.Volume, table.Identity.File});
    if (opened != run.Run.Opened.end()) {
        opened->second.Change = run.Result.Change;
        opened->second.Outcome = run.Result.Outcome;
    }
}

void RunTool(TRunState& run)
{
    const TBuildNames& names = OsBuildNames();
    TArguments arguments;
    {
        std::vector<std::string> words;
        words.reserve(static_cast<std::size_t>(OsArgCount()));
        for (int n = 1; n <= OsArgCount(); n++)
            words.push_back(OsArg(n));
        arguments = ReadArguments(std::move(words), names);
    }
    run.StatusPerOutcome = names.StatusPerOutcome || NewSwitchGiven(arguments);
    if (arguments.Unknown.empty() && arguments.Asked == cvVersion) {
        Out(InTextLines("hdrmend 1.02\n", names.TextLineEnd));
        return;
    }
    if (arguments.Unknown.empty() && arguments.Asked == cvHelp) {
        Out(InTextLines(UsageConsoleText() + (names.HelpMore ? names.HelpMore : ""), names.TextLineEnd));
        return;
    }
    std::string error = UsageError(arguments, names);
    bool usage = !error.empty() || (arguments.Tables.empty() && !arguments.Undo);
    if (usage)
        run.Bits |= UsageBits;
    else
        run.Change = tcNone;
    std::string errorLine = std::string(names.Command) + ": " + OsNameForOutput(error) + names.TextLineEnd;
    // A script that asked for JSON gets JSON: one object that names the
    // error (with --json a usage error always has its words), and no dialog.
    if (usage && arguments.Json) {
        OutJson(JsonUsageLine(error, ExitStatus(run.Bits, false, run.StatusPerOutcome)));
        OutError(errorLine);
        return;
    }
    JsonOutput = arguments.Json;
    std::string banner = BannerText();
    Out(LineEnd + (OsOutputIsUnicode() ? BannerAsUtf8(banner) : banner));
    if (usage) {
        Out(UsageConsoleText());
        // Before the dialog, so that it stands on the console while the dialog waits.
        if (!error.empty())
            OutError(errorLine);
        OutDialog(UsageDialogText(), dkInformation, dbOk);
        return;
    }
    TRunOptions options;
    options.ForceFix = arguments.Force;
    options.CheckOnly = arguments.CheckOnly;
    options.KeepUndoFiles = !arguments.NoUndo;
    options.ScanAsked = arguments.Scan;
    options.Json = arguments.Json;
    if (arguments.Undo) {
        TTableRun undo{options, run, {}};
        TKeepTable keep{run, undo.Result};
        UndoCorrection(undo, arguments.UndoFile);
        run.Bits |= OutcomeBits(undo.Result.Outcome);
        return;
    }
    std::vector<std::string> tables;
    tables.reserve(arguments.Tables.size());
    for (const std::string& table : arguments.Tables)
        for (std::string& name : OsExpandTableName(table))
            tables.push_back(std::move(name));
    // The names are in tables now; their old list's memory goes back at once,
    // for what a folder of thousands of tables allocates next.
    arguments.Tables = std::vector<std::string>();
    options.SeveralTables = tables.size() >= 2;
    CheckTables(options, run, tables, CheckOne);
}
