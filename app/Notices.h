// Notices: a console line plus, in an interactive run, the same text in a
// modal dialog. ForceFix (the /F switch) turns every dialog but the usage off.
#pragma once

#include "../platform/Platform.h"

#include <string>

extern bool ForceFix;
// -n (/N): every table only read, nothing written, nobody asked.
extern bool CheckOnly;
// Two tables or more in the run: what went well needs no dialog each time,
// the console and the summary say it.
extern bool SeveralTables;

// Whether a notice of this kind, or the success, opens its dialog.
bool NoticeDialogShown(TDialogKind kind);

// The console form of a notice: two blanks in front unless it starts with one.
std::string NoticeLine(const std::string& message);

void ReportMessage(const std::string& message, TDialogKind kind);
// The same, the dialog naming the table at tablePath above the notice: one
// that comes with no question before it must say which table it is about in
// a run over several tables. The console line is the notice alone.
void ReportMessage(const std::string& message, TDialogKind kind, const std::string& tablePath);

// Standard output says "Cannot open file" or "File read error" as it always
// did; one line on standard error says why, in the system's words ("hdrmend:
// cannot read T.DBF: Input/output error"), and the JSON line gives the same
// words as its reason. doing: "open" or "read".
void TellWhy(const char* doing, const std::string& path, const std::string& why);
