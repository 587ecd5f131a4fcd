// Notices: a console line plus, in an interactive run, the same text in a
// modal dialog. ForceFix (the /F switch) turns every dialog but the usage off.
#pragma once

#include "../platform/Platform.h"

#include <string>

extern bool ForceFix;

// The console form of a notice: two blanks in front unless it starts with one.
std::string NoticeLine(const std::string& message);

void ReportMessage(const std::string& message, TDialogKind kind);
