// fsck's convention, for the same reason fsck has it: a script over many
// tables asks one number whether anything was mended, or left damaged, or
// could not be looked at, and the bits of several tables combine by or.
#include "Status.h"

int OutcomeBits(TTableOutcome outcome)
{
    switch (outcome) {
    case ocNone:
    case ocSound: return 0;
    case ocCorrected: return 1;
    case ocNotCorrected:
    case ocRefused: return 4;
    case ocNotOpened: return 8;
    case ocWriteFailed: return 8 | 4;   // an error of the system, and a table left damaged
    }
    return 8;
}

int ExitStatus(int bits, bool outputFailed, bool statusPerOutcome)
{
    if (!statusPerOutcome)
        return outputFailed ? 1 : 0;
    return bits | (outputFailed ? 8 : 0);
}
