// The full scan as the run asks for it (--scan, /S): after the check, with the
// table still open, every record is read; the report gets one line per run
// of damaged records, and a table with any ends "not corrected", whatever a
// correction of its end did.
#pragma once

#include "RunState.h"
#include "../table/Scan.h"

#include <string>

// How the scan shows its progress: on a terminal, and not for JSON; nothing
// where the scan was not asked for.
TScanProgress ScanProgress(const TRunOptions& options);

// The report's lines of the scan's findings, then an empty line; nothing
// where it found none or did not run.
std::string ScanLines(const TScanResult& scan);
bool ScanFoundDamage(const TTableResult& result);

// After the check and any correction: a table with findings that would end
// sound or corrected ends "not corrected" instead.
void EndWithFindings(TTableRun& run);
