// What became of each table of the run: the summary counts these, and the exit
// status tells them apart where the platform's convention allows it.
#pragma once

// ocNotCorrected: the question was answered No or could not be asked, or the
// table changed meanwhile. ocNotOpened: not opened, or not read far enough for
// a verdict. ocWriteFailed: a correction failed part way; check again.
enum TTableOutcome { ocNone, ocSound, ocCorrected, ocNotCorrected, ocRefused, ocNotOpened, ocWriteFailed };

// The outcome of the table being checked; ocNone until it has one.
extern TTableOutcome TableOutcome;
