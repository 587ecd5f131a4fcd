// Several tables in one run: each gets its part of the output, from its
// "Open file" line to its outcome (and a note on its shapes), and a run of two
// or more ends with one line that counts the outcomes.
#pragma once

#include "Outcome.h"
#include "RunState.h"

#include <string>
#include <vector>

// Checks every table in turn with CheckOne; the banner is out already. A
// name of a table opened before (SameTable) is no table of the summary.
void CheckTables(const TRunOptions& options, TRunState& run, const std::vector<std::string>& paths,
                 void (*CheckOne)(TTableRun& table, const std::string& path));

// The question was answered No, or could not be asked at all.
void NotCorrected(TTableRun& run, bool notAsked);
// -n: the table would have been corrected, and was only checked.
void OnlyChecked(TTableRun& run);

// "  Summary of n tables: ..." with its line end, counting the outcomes that
// occur, in a fixed order.
std::string SummaryLine(const std::vector<TTableOutcome>& outcomes);
