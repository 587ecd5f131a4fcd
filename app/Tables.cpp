// Nothing of one table may leak into the next: the header, the size, the
// report and what the repair did are set afresh before each. An unforeseen
// path that leaves no outcome counts as "not opened or read", never as sound.
#include "Tables.h"

#include "Console.h"
#include "Notices.h"
#include "Report.h"
#include "Shapes.h"
#include "Status.h"
#include "Undo.h"
#include "../table/DbfHeader.h"

TTableOutcome TableOutcome = ocNone;

static void StartTable()
{
    Header = TDbfHeader();
    FileSize = 0;
    Report.clear();
    TableChange = tcNone;
    TableOutcome = ocNone;
    UndoKept.clear();
}

// The table's count stands for what it holds only where the check reached a
// verdict and no correction stopped part way.
static bool CountKnown(TTableOutcome outcome)
{
    return outcome == ocSound || outcome == ocCorrected || outcome == ocNotCorrected || outcome == ocRefused;
}

void CheckTables(const std::vector<std::string>& paths, void (*CheckOne)(const std::string& path))
{
    std::vector<TTableOutcome> outcomes;
    for (const std::string& path : paths) {
        if (!outcomes.empty() && !OutEndsInEmptyLine())
            Out(LineEnd);
        StartTable();
        CheckOne(path);
        if (TableOutcome == ocNone)
            TableOutcome = ocNotOpened;
        if (CountKnown(TableOutcome))
            Out(ShapeNote(path, Header.RecordCount));
        Out(UndoNote());
        RunBits |= OutcomeBits(TableOutcome);
        outcomes.push_back(TableOutcome);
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
    // A script's log must show that nothing was corrected because nobody was
    // there, not because somebody said No.
    if (notAsked)
        Out(NoticeLine("Not corrected: nobody could be asked; use /F to correct without asking"));
    Out(LineEnd);
}

std::string SummaryLine(const std::vector<TTableOutcome>& outcomes)
{
    static const struct { TTableOutcome Outcome; const char* Words; } Kinds[] = {
        {ocSound, "sound"}, {ocCorrected, "corrected"}, {ocNotCorrected, "not corrected"},
        {ocRefused, "refused"}, {ocNotOpened, "not opened or read"}, {ocWriteFailed, "failed while correcting"},
    };
    std::string line = "  Summary of " + std::to_string(outcomes.size()) + " tables:";
    const char* separator = " ";
    for (const auto& kind : Kinds) {
        std::size_t count = 0;
        for (TTableOutcome outcome : outcomes)
            count += outcome == kind.Outcome;
        if (count > 0) {
            line += separator + std::to_string(count) + " " + kind.Words;
            separator = ", ";
        }
    }
    return line + LineEnd;
}
