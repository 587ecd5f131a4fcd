// The full scan as the run asks for it (--scan, /S): after the check, with the
// table still open, every record is read; the report gets one line per run
// of damaged records, and a table with any ends "not corrected", whatever a
// correction of its end did.
#pragma once

#include "TableFile.h"
#include "../table/Scan.h"

#include <string>

extern bool ScanAsked;

// Scans the open table when asked, into Facts. False when a read failed: the
// table is closed, the report's first lines (of shownOut) and "File read
// error" are out, and the run of this table ends.
bool ScanIfAsked(TTable& table, const std::string& shownOut);

// The report's lines of the scan's findings, then an empty line; nothing
// where it found none or did not run.
std::string ScanLines(const TScanResult& scan);
bool ScanFoundDamage();

// After the check and any correction: a table with findings that would end
// sound or corrected ends "not corrected" instead.
void EndWithFindings();
