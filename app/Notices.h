// Notices: a console line plus, in an interactive run, the same text in a
// modal dialog. /F, "All" and -n turn every dialog but the usage off.
#pragma once

#include "Problems.h"
#include "RunState.h"
#include "../platform/Platform.h"

#include <string>

// How a problem reaches the user in this run: a line of the report alone, the
// line and a dialog, or the question whether to correct. The one place that
// decides whether anybody is asked.
enum TShown { shLine, shDialog, shQuestion };
TShown HowShown(const TTableRun& run, TProblem code);

// The console form of a notice: two blanks in front unless it starts with one.
std::string NoticeLine(const std::string& message);

// The problem's words with the facts put in, as a line of the report and, where
// HowShown says so, a dialog; the table's part takes the problem's outcome.
// A problem that names the table in its dialog names it above the words; the
// console line is the notice alone. Returns the words.
std::string ReportMessage(TTableRun& run, TProblem code, const TSaid& said = {});

// Standard output says "Cannot open file" or "File read error" as it always
// did; one line on standard error says why, in the system's words ("hdrmend:
// cannot read T.DBF: Input/output error"), and the JSON line gives the same
// words as its reason. doing: "open" or "read".
void TellWhy(TTableRun& run, const char* doing, const std::string& why);
// The one form of a line on standard error: "hdrmend: cannot write T.DBF:
// reason" and what more there is to say.
void SayWhy(const std::string& action, const std::string& path, const std::string& reason,
            const std::string& more = "");
