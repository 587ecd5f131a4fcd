// The run as JSON lines (--json, /J), for scripts and monitors: one object per
// table in the order checked, then one for the run, each on a line of its own
// in UTF-8. The facts come from the same places the report's lines come from.
#pragma once

#include "Outcome.h"
#include "TableResult.h"

#include <cstdint>
#include <string>
#include <vector>

// name: the table as named; sizeAfter and shapes: -1 where there is none to
// tell.
std::string JsonTableLine(const std::string& name, const TTableResult& result, std::int64_t sizeAfter,
                          std::int64_t shapes);
std::string JsonSummaryLine(const std::vector<TTableOutcome>& outcomes, int status);
// A usage error: what is wrong, and the exit status.
std::string JsonUsageLine(const std::string& error, int status);
