// Nothing of one table may leak into the next: the header, the size, the
// report and what the repair did are set afresh before each. An unforeseen
// path that leaves no outcome counts as "not opened or read", never as sound.
#include "Tables.h"

#include "Console.h"
#include "JsonLines.h"
#include "Notices.h"
#include "Report.h"
#include "Shapes.h"
#include "Status.h"
#include "Undo.h"
#include "../platform/Platform.h"
#include "../table/DbfHeader.h"

TTableOutcome TableOutcome = ocNone;
TDbfHeader Header = {};
std::int64_t FileSize = 0;
std::size_t TablesLeft = 0;

static void StartTable()
{
    Header = TDbfHeader();
    FileSize = 0;
    Report.clear();
    TableChange = tcNone;
    TableOutcome = ocNone;
    Facts = TTableFacts();
    UndoKept.clear();
}

// The table's count stands for what it holds only where the check reached a
// verdict and no correction stopped part way.
static bool CountKnown(TTableOutcome outcome)
{
    return outcome == ocSound || outcome == ocCorrected || outcome == ocNotCorrected || outcome == ocRefused;
}

// The records the check found the table to hold (after a correction, the
// count written); the header's count where it could not count them.
static std::int64_t RecordsHeld()
{
    return Facts.Judged && Facts.Verdict.Countable ? Facts.Verdict.RealCount : Header.RecordCount;
}

// Only a table the repair began to write can have another length now.
static std::int64_t SizeAfter(const std::string& path)
{
    if (!Facts.HeaderRead)
        return -1;
    if (TableChange == tcNone)
        return Facts.SizeBefore;
    unsigned char none;
    std::int64_t length = 0;
    return OsReadFileHead(path, &none, 0, length) ? length : -1;
}

void CheckTables(const std::vector<std::string>& paths, void (*CheckOne)(const std::string& path))
{
    std::vector<TTableOutcome> outcomes;
    for (std::size_t n = 0; n < paths.size(); n++) {
        const std::string& path = paths[n];
        TablesLeft = paths.size() - n - 1;
        if (!outcomes.empty() && !OutEndsInEmptyLine())
            Out(LineEnd);
        StartTable();
        CheckOne(path);
        if (TableOutcome == ocNone)
            TableOutcome = ocNotOpened;
        std::string indexPath;
        std::int64_t shapes = CountKnown(TableOutcome) ? ShapesBeside(path, indexPath) : -1;
        Out(ShapeNote(indexPath, shapes, RecordsHeld()));
        Out(UndoNote());
        if (!Facts.Dropped.empty() && (TableOutcome == ocCorrected || TableOutcome == ocNotCorrected))
            Out(NoticeLine(Facts.Dropped));
        RunBits |= OutcomeBits(TableOutcome);
        outcomes.push_back(TableOutcome);
        if (JsonOutput)
            OutJson(JsonTableLine(path, TableOutcome, Facts, SizeAfter(path), shapes, UndoKept));
        // A sound table's lines may wait for the next tables'; any other goes
        // out now, so that a log cut short by a kill still shows it.
        if (TableOutcome == ocSound)
            OutFlushIfFull();
        else
            OutFlush();
    }
    if (JsonOutput) {
        OutJson(JsonSummaryLine(outcomes, ExitStatus(RunBits, false, StatusPerOutcome)));
        return;
    }
    if (outcomes.size() < 2)
        return;
    if (!OutEndsInEmptyLine())
        Out(LineEnd);
    Out(SummaryLine(outcomes));
}

void NotCorrected(bool notAsked)
{
    TableOutcome = ocNotCorrected;
    NoteNotCorrected(notAsked ? ncNobodyToAsk : ncDeclined);
    // A script's log must show that nothing was corrected because nobody was
    // there, not because somebody said No.
    if (notAsked)
        Out(NoticeLine("Not corrected: nobody could be asked; use /F to correct without asking"));
    Out(LineEnd);
}

const TTableOutcome OutcomeOrder[6] = {ocSound, ocCorrected, ocNotCorrected, ocRefused, ocNotOpened, ocWriteFailed};

const char* OutcomeWords(TTableOutcome outcome)
{
    switch (outcome) {
    case ocSound: return "sound";
    case ocCorrected: return "corrected";
    case ocNotCorrected: return "not corrected";
    case ocRefused: return "refused";
    case ocWriteFailed: return "failed while correcting";
    case ocNone:
    case ocNotOpened: break;
    }
    return "not opened or read";
}

void OnlyChecked()
{
    TableOutcome = ocNotCorrected;
    NoteNotCorrected(ncCheckOnly);
    Out(NoticeLine("Not corrected: only checked, nothing written"));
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
