// The full scan as the run asks for it (--scan, /S): after the check, with the
// table still open, every record is read; the report gets one line per run
// of damaged records, and a table with any ends "not corrected", whatever a
// correction of its end did.
#pragma once

#include "RunState.h"
#include "TableFile.h"
#include "../table/Scan.h"

#include <string>

// Scans the open table when asked, into the result. False when a read
// failed: the table is given back, the report's first lines and "File read
// error" are out, and the run of this table ends.
bool ScanIfAsked(TTableRun& run, TTable& table);

// The report's lines of the scan's findings, then an empty line; nothing
// where it found none or did not run.
std::string ScanLines(const TScanResult& scan);
bool ScanFoundDamage(const TTableResult& result);

// After the check and any correction: a table with findings that would end
// sound or corrected ends "not corrected" instead.
void EndWithFindings(TTableRun& run);
