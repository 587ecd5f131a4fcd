// The exit status of the run, from the outcomes of its tables. Pure, so that
// the mapping is tested on every build host.
#pragma once

#include "Outcome.h"

// fsck's bits: 1 corrected, 4 left as it was, 8 not opened or read, or
// failed while writing; 16 a usage error.
int OutcomeBits(TTableOutcome outcome);
const int UsageBits = 16;

// The bits of the tables done so far and of a usage error.
extern int RunBits;

// Whether this run's exit status tells the outcomes apart: always on POSIX;
// on Windows where a switch the first versions did not have was given, since
// no batch file written for them can rely on its 0. Set when the command
// line is read.
extern bool StatusPerOutcome;

// What the process exits with: the bits of every table and of the usage,
// or-ed, where the platform tells outcomes apart; otherwise 0, and 1 when the
// output failed. Output that failed is an operational error: bit 8.
int ExitStatus(int bits, bool outputFailed, bool statusPerOutcome);
