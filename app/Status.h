// The exit status of the run, from the outcomes of its tables. Pure, so that
// the mapping is tested on every build host.
#pragma once

#include "Outcome.h"

// fsck's bits: 1 corrected, 4 left as it was, 8 not opened or read, or
// failed while writing; 16 a usage error.
int OutcomeBits(TTableOutcome outcome);
const int UsageBits = 16;

// What the process exits with: the bits of every table and of the usage,
// or-ed, where the platform tells outcomes apart; otherwise 0, and 1 when the
// output failed. Output that failed is an operational error: bit 8.
int ExitStatus(int bits, bool outputFailed, bool statusPerOutcome);
