// Several tables in one run: each gets its part of the output, from its
// "Open file" line to its outcome (and a note on its shapes), and a run of two
// or more ends with one line that counts the outcomes.
#pragma once

#include "Outcome.h"
#include "../table/DbfHeader.h"

#include <cstdint>

#include <string>
#include <vector>

// The table being checked: its first 12 bytes as read, and its length,
// measured on the same open file; kept in 64 bits so that tables of 2 GiB and
// more are judged by their real length, never a wrapped one. Set afresh for
// each table.
extern TDbfHeader Header;
extern std::int64_t FileSize;

// Checks every table in turn with CheckOne; the banner is out already.
void CheckTables(const std::vector<std::string>& paths, void (*CheckOne)(const std::string& path));

// The question was answered No, or could not be asked at all.
void NotCorrected(bool notAsked);
// -n: the table would have been corrected, and was only checked.
void OnlyChecked();

// How many tables of the run come after the one being checked.
extern std::size_t TablesLeft;

// The outcomes in the order the summary counts them, and its words for each.
extern const TTableOutcome OutcomeOrder[6];
const char* OutcomeWords(TTableOutcome outcome);

// "  Summary of n tables: ..." with its line end, counting the outcomes that
// occur, in a fixed order.
std::string SummaryLine(const std::vector<TTableOutcome>& outcomes);
