// The consistency check: does the header's record count agree with the file's
// length? Builds the report, prints it, and on a mismatch hands over to the
// repair.
#pragma once

#include "RunState.h"
#include "TableFile.h"

// Entered with the table's header and size from the first read and the table
// still open; it is given back before the report of every table that is not
// corrected at once, without a question, and closed at the latest when the
// table's scope ends.
void CheckTable(TTableRun& run, TTable& table);
