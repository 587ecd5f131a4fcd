// The console line always goes first, so that it stands on the console while
// the dialog waits for the user.
#include "Notices.h"

#include "Console.h"
#include "Report.h"

bool NoticeDialogShown(const TTableRun& run, TDialogKind kind)
{
    // Errors still stop a run over several tables: each needs the user's eyes.
    return !run.Forced() && !run.Options.CheckOnly && !(run.Options.SeveralTables && kind == dkInformation);
}

std::string NoticeLine(const std::string& message)
{
    if (message.empty())
        return std::string();
    return (message[0] == ' ' ? message : "  " + message) + LineEnd;
}

void ReportMessage(const TTableRun& run, const std::string& message, TDialogKind kind)
{
    if (message.empty())
        return;
    Out(NoticeLine(message));
    if (NoticeDialogShown(run, kind))
        OutDialog(message, kind, dbOk);
}

void ReportMessage(const TTableRun& run, const std::string& message, TDialogKind kind, const std::string& tablePath)
{
    Out(NoticeLine(message));
    if (NoticeDialogShown(run, kind))
        OutDialog("File : " + ShownFileName(tablePath, OsPathSeparators()) + LineEnd + LineEnd + message, kind,
                  dbOk);
}

void SayWhy(const std::string& action, const std::string& path, const std::string& reason, const std::string& more)
{
    const TBuildNames& names = OsBuildNames();
    OutError(std::string(names.Command) + ": " + action + " " + OsNameForOutput(path) + ": " + reason + more +
             names.TextLineEnd);
}

void TellWhy(TTableRun& run, const char* doing, const std::string& path, const std::string& why)
{
    run.Result.OpenFailure = why;
    SayWhy(std::string("cannot ") + doing, path, why);
}
