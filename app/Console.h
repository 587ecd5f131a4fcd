// Standard output of the run. Every write is checked at once; a failed one ends
// the run at that point: Out throws TOutputFault, which only the entry point
// catches, so the platform is still shut down on the way out.
#pragma once

#include "Outcome.h"
#include "../platform/Platform.h"

#include <string>
#include <string_view>

struct TOutputFault {};

extern const char* const LineEnd;   // CR LF on every platform

void Out(std::string_view text);
// Writes what Out and OutJson hold (output that is no terminal): at the end
// of the run, before the table is written, and at the end of a table that
// was not sound; after a sound one only once enough is held.
void OutFlush();
void OutFlushIfFull();
// A line on standard error, and a dialog, after what Out holds.
void OutError(const std::string& line);
TDialogAnswer OutDialog(const std::string& text, TDialogKind kind, TDialogButtons buttons);
// A progress line on a terminal, drawn over itself with CR ("  what: N%"),
// and only where its percent changed: checked like Out, but no part of the
// output that the run's parts are set apart by. OutProgressEnd takes it away
// again, so that the report reads the same on the screen and in a file.
void OutProgress(const char* what, int percent);
void OutProgressEnd();

// --json: Out writes nothing, and the JSON lines go out through OutJson.
extern bool JsonOutput;
void OutJson(const std::string& line);

// True when the output so far ends in an empty line.
bool OutEndsInEmptyLine();

// The one line on standard error after a failed console write, without its
// line end (the platform's own, as for every line there). The write may have
// hidden the outcome from the user, so the line tells what became of the table.
std::string OutputFaultLine(TTableChange change);
