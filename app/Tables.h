// Several tables in one run: each gets its part of the output, from its
// "Open file" line to its outcome (and a note on its shapes), and a run of two
// or more ends with one line that counts the outcomes.
#pragma once

#include "Outcome.h"
#include "RunState.h"

#include <map>
#include <string>
#include <vector>

// The later names of a table named more than once in the run, by its first.
typedef std::map<std::string, std::vector<std::string>> TLaterNames;

// Checks every table in turn with CheckOne; the banner is out already.
void CheckTables(const TRunOptions& options, TRunState& run, const std::vector<std::string>& paths,
                 const TLaterNames& laterNames, void (*CheckOne)(TTableRun& table, const std::string& path));

// The question was answered No, or could not be asked at all.
void NotCorrected(TTableRun& run, bool notAsked);
// -n: the table would have been corrected, and was only checked.
void OnlyChecked(TTableRun& run);

// "  Summary of n tables: ..." with its line end, counting the outcomes that
// occur, in a fixed order.
std::string SummaryLine(const std::vector<TTableOutcome>& outcomes);
