// What became of each table of the run, and what its correction did to it so
// far: the summary counts the outcomes, the exit status tells them apart where
// the platform's convention allows it, and a failed console write tells the
// change.
#pragma once

// ocNotCorrected: the question was answered No or could not be asked, or the
// table changed meanwhile. ocNotOpened: not opened, or not read far enough for
// a verdict. ocWriteFailed: a correction failed part way; check again.
enum TTableOutcome { ocNone, ocSound, ocCorrected, ocNotCorrected, ocRefused, ocNotOpened, ocWriteFailed };

// What the repair has done to the table so far. Help, version and usage name
// no table: tcNoTable until a run names one.
enum TTableChange { tcNone, tcStarted, tcCorrected, tcNoTable };

// The outcomes in the order the summary counts them, and its words for each.
extern const TTableOutcome OutcomeOrder[6];
const char* OutcomeWords(TTableOutcome outcome);
