// Notices: a console line plus, in an interactive run, the same text in a
// modal dialog. /F, "All" and -n turn every dialog but the usage off.
#pragma once

#include "RunState.h"
#include "../platform/Platform.h"

#include <string>

// Whether a notice of this kind, or the success, opens its dialog.
bool NoticeDialogShown(const TTableRun& run, TDialogKind kind);

// The console form of a notice: two blanks in front unless it starts with one.
std::string NoticeLine(const std::string& message);

void ReportMessage(const TTableRun& run, const std::string& message, TDialogKind kind);
// The same, the dialog naming the table at tablePath above the notice: one
// that comes with no question before it must say which table it is about in
// a run over several tables. The console line is the notice alone.
void ReportMessage(const TTableRun& run, const std::string& message, TDialogKind kind, const std::string& tablePath);

// Standard output says "Cannot open file" or "File read error" as it always
// did; one line on standard error says why, in the system's words ("hdrmend:
// cannot read T.DBF: Input/output error"), and the JSON line gives the same
// words as its reason. doing: "open" or "read".
void TellWhy(TTableRun& run, const char* doing, const std::string& path, const std::string& why);
// The one form of a line on standard error: "hdrmend: cannot write T.DBF:
// reason" and what more there is to say.
void SayWhy(const std::string& action, const std::string& path, const std::string& reason,
            const std::string& more = "");
