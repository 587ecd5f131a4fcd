// The run as JSON lines (--json, /J), for scripts and monitors: one object per
// table in the order checked, then one for the run, each on a line of its own
// in UTF-8. The facts come from the same places the report's lines come from.
#pragma once

#include "Outcome.h"
#include "../table/Scan.h"
#include "../table/Verdict.h"

#include <cstdint>
#include <string>
#include <vector>

// Why a table was not corrected, where it was not: the question answered No,
// nobody to ask it of, only checked (-n), or the table changed meanwhile.
enum TNotCorrected { ncNone, ncDeclined, ncNobodyToAsk, ncCheckOnly, ncChanged };

// What one table's part told, gathered while it runs; set afresh per table.
struct TTableFacts {
    bool HeaderRead = false;
    std::int32_t HeaderCount = 0;     // as read, before any correction
    std::int64_t SizeBefore = 0;
    bool Judged = false;
    TVerdict Verdict = {};
    std::string Refusal;              // the refusal's words, where refused
    std::string OpenFailure;          // the system's words, where not opened or read
    TNotCorrected NotCorrected = ncNone;
    // What the correction drops that held data (a record never finished) or
    // writes back (the end mark over a flag), in the note's words; empty
    // where nothing.
    std::string Dropped;
    bool Scanned = false;             // --scan: every record read, the findings in Scan
    TScanResult Scan;
};
extern TTableFacts Facts;

// Hooks where the check reaches its verdict and the repair refuses.
void NoteVerdict(const TVerdict& verdict);
void NoteRefusal(const std::string& words);
void NoteNotCorrected(TNotCorrected why);

// name: the table as named; sizeAfter and shapes: -1 where there is none to
// tell; undo: the name of the undo file the correction kept beside it, or empty.
std::string JsonTableLine(const std::string& name, TTableOutcome outcome, const TTableFacts& facts,
                          std::int64_t sizeAfter, std::int64_t shapes, const std::string& undo);
std::string JsonSummaryLine(const std::vector<TTableOutcome>& outcomes, int status);
// A usage error: what is wrong, and the exit status.
std::string JsonUsageLine(const std::string& error, int status);
