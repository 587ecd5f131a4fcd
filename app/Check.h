// The consistency check: does the header's record count agree with the file's
// length? Builds the report, prints it, and on a mismatch hands over to the
// repair.
#pragma once

#include "TableFile.h"

#include <string>

// Entered with Header and FileSize from the first read and the table still
// open; it is closed on every way out.
void CheckTable(TTable& table);

// Lines 1 to 8 of the report, the facts of the header and the length: what
// stands on the console where no verdict was reached. Built only then.
std::string FactsLines(const std::string& shownOut);
