// The console line always goes first, so that it stands on the console while
// the dialog waits for the user.
#include "Notices.h"

#include "Console.h"
#include "Report.h"

TShown HowShown(const TTableRun& run, TProblem code)
{
    const TProblemEntry& problem = Problem(code);
    if (problem.Flags & pfNote || run.Forced() || run.Options.CheckOnly)
        return shLine;
    if (problem.Flags & pfAsks)
        return shQuestion;
    // Errors still stop a run over several tables: each needs the user's eyes.
    return run.Options.SeveralTables && problem.Kind == dkInformation ? shLine : shDialog;
}

std::string NoticeLine(const std::string& message)
{
    if (message.empty())
        return std::string();
    // Built in one allocation: a folder run writes one for every table.
    std::string line;
    line.reserve(message.size() + 2 + std::char_traits<char>::length(LineEnd));
    if (message[0] != ' ')
        line += "  ";
    return line.append(message).append(LineEnd);
}

std::string ReportMessage(TTableRun& run, TProblem code, const TSaid& said)
{
    const TProblemEntry& problem = Problem(code);
    if (problem.Outcome != ocNone)
        run.Result.Outcome = problem.Outcome;
    std::string message = Say(problem.Words, said);
    if (message.empty())
        return message;
    Out(NoticeLine(message));
    if (HowShown(run, code) != shDialog)
        return message;
    if (problem.Flags & pfNamesTable)
        OutDialog("File : " + run.Result.Shown + LineEnd + LineEnd + message,
                  problem.Kind, dbOk);
    else
        OutDialog(message, problem.Kind, dbOk);
    return message;
}

void SayWhy(const std::string& action, const std::string& path, const std::string& reason, const std::string& more)
{
    const TBuildNames& names = OsBuildNames();
    OutError(std::string(names.Command) + ": " + action + " " + OsNameForOutput(path) + ": " + reason + more +
             names.TextLineEnd);
}

void TellWhy(TTableRun& run, const char* doing, const std::string& why)
{
    run.Result.OpenFailure = why;
    SayWhy(std::string("cannot ") + doing, run.Result.Path, why);
}
