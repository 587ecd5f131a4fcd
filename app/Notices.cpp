// The console line always goes first, so that it stands on the console while
// the dialog waits for the user.
#include "Notices.h"

#include "Console.h"
#include "Report.h"

bool ForceFix = false;

std::string NoticeLine(const std::string& message)
{
    if (message.empty())
        return std::string();
    return (message[0] == ' ' ? message : "  " + message) + LineEnd;
}

void ReportMessage(const std::string& message, TDialogKind kind)
{
    if (message.empty())
        return;
    Out(NoticeLine(message));
    if (!ForceFix)
        OsShowDialog(message, kind, dbOk);
}

void ReportMessage(const std::string& message, TDialogKind kind, const std::string& tablePath)
{
    Out(NoticeLine(message));
    if (!ForceFix)
        OsShowDialog("File : " + ShownFileName(tablePath, OsPathSeparators()) + LineEnd + LineEnd + message, kind,
                     dbOk);
}
