// The summary's and the JSON line's words for each outcome: one list for both.
#include "Outcome.h"

const TTableOutcome OutcomeOrder[6] = {ocSound, ocCorrected, ocNotCorrected, ocRefused, ocNotOpened, ocWriteFailed};

const char* OutcomeWords(TTableOutcome outcome)
{
    switch (outcome) {
    case ocSound: return "sound";
    case ocCorrected: return "corrected";
    case ocNotCorrected: return "not corrected";
    case ocRefused: return "refused";
    case ocWriteFailed: return "failed while correcting";
    case ocNone:
    case ocNotOpened: break;
    }
    return "not opened or read";
}
