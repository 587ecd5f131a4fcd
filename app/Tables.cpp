// Each table gets a result of its own, so nothing of one leaks into the next.
// An unforeseen path that leaves no outcome counts as "not opened or read",
// never as sound.
#include "Tables.h"

#include "Console.h"
#include "JsonLines.h"
#include "Notices.h"
#include "Shapes.h"
#include "Status.h"
#include "Undo.h"
#include "../platform/Platform.h"

// The table's count stands for what it holds only where the check reached a
// verdict and no correction stopped part way.
static bool CountKnown(TTableOutcome outcome)
{
    return outcome == ocSound || outcome == ocCorrected || outcome == ocNotCorrected || outcome == ocRefused;
}

// The records the check found the table to hold (after a correction, the
// count written); the header's count where it could not count them.
static std::int64_t RecordsHeld(const TTableResult& result)
{
    return result.Judged && result.Verdict.Countable ? result.Verdict.RealCount : result.Header.RecordCount;
}

// Only a table the repair began to write can have another length now.
static std::int64_t SizeAfter(const std::string& path, const TTableResult& result)
{
    if (!result.HeaderRead)
        return -1;
    if (result.Change == tcNone)
        return result.SizeBefore;
    unsigned char none;
    std::int64_t length = 0;
    return OsReadFileHead(path, &none, 0, length) ? length : -1;
}

// The notes after the table's part, its JSON line, and its part out.
static void EndTable(const TRunOptions& options, TRunState& run, const std::string& path, TTableResult& result)
{
    if (result.Outcome == ocNone)
        result.Outcome = ocNotOpened;
    std::string indexPath;
    std::int64_t shapes =
        CountKnown(result.Outcome) ? ShapesBeside(run.ShapeFolders, path, indexPath, options.SeveralTables) : -1;
    Out(ShapeNote(indexPath, shapes, RecordsHeld(result)));
    Out(UndoNote(result));
    if (!result.Dropped.empty() && (result.Outcome == ocCorrected || result.Outcome == ocNotCorrected))
        Out(NoticeLine(result.Dropped));
    run.Bits |= OutcomeBits(result.Outcome);
    if (options.Json)
        OutJson(JsonTableLine(path, result, SizeAfter(path, result), shapes));
    // A sound table's lines may wait for the next tables'; any other goes
    // out now, so that a log cut short by a kill still shows it.
    if (result.Outcome == ocSound)
        OutFlushIfFull();
    else
        OutFlush();
}

void CheckTables(const TRunOptions& options, TRunState& run, const std::vector<std::string>& paths,
                 void (*CheckOne)(TTableRun& table, const std::string& path))
{
    std::vector<TTableOutcome> outcomes;
    for (std::size_t n = 0; n < paths.size(); n++) {
        const std::string& path = paths[n];
        run.TablesLeft = paths.size() - n - 1;
        if (!outcomes.empty() && !OutEndsInEmptyLine())
            Out(LineEnd);
        TTableRun table{options, run, {}};
        // Until the next table begins, a console write that fails tells what
        // became of this one: its own part, or the lines after it.
        TKeepTable keep{run, table.Result};
        CheckOne(table, path);
        if (table.Result.SameTable)
            continue;
        EndTable(options, run, path, table.Result);
        outcomes.push_back(table.Result.Outcome);
    }
    if (options.Json) {
        OutJson(JsonSummaryLine(outcomes, ExitStatus(run.Bits, false, run.StatusPerOutcome)));
        return;
    }
    if (outcomes.size() < 2)
        return;
    if (!OutEndsInEmptyLine())
        Out(LineEnd);
    Out(SummaryLine(outcomes));
}

void NotCorrected(TTableRun& run, bool notAsked)
{
    run.Result.NotCorrected = notAsked ? ncNobodyToAsk : ncDeclined;
    ReportMessage(run, notAsked ? pbNobodyToAsk : pbDeclined);
    Out(LineEnd);
}

void OnlyChecked(TTableRun& run)
{
    run.Result.NotCorrected = ncCheckOnly;
    ReportMessage(run, pbOnlyChecked);
    Out(LineEnd);
}

std::string SummaryLine(const std::vector<TTableOutcome>& outcomes)
{
    std::string line = "  Summary of " + std::to_string(outcomes.size()) + " tables:";
    const char* separator = " ";
    for (TTableOutcome kind : OutcomeOrder) {
        std::size_t count = 0;
        for (TTableOutcome outcome : outcomes)
            count += outcome == kind;
        if (count > 0) {
            line += separator + std::to_string(count) + " " + OutcomeWords(kind);
            separator = ", ";
        }
    }
    return line + LineEnd;
}
