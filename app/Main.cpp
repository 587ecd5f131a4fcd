// Entry point: the one end of the run, where its outcomes become the exit
// status: fsck's bits on POSIX, and on Windows for the switches the first
// versions did not have; otherwise on Windows 0 for every outcome the tool
// itself reaches, 1 only when standard output failed and the run stopped there.
#include "Console.h"
#include "Outcome.h"
#include "Run.h"
#include "Status.h"
#include "../platform/Platform.h"

int main(int argc, char** argv)
{
    OsStartup(argc, argv);
    bool outputFailed = false;
    TRunState run;
    try {
        RunTool(run);
        OutFlush();
    } catch (const TOutputFault&) {
        // The user may not have seen the outcome: say what became of the table.
        OsWriteError(OutputFaultLine(run.Change) + OsBuildNames().TextLineEnd);
        outputFailed = true;
    }
    OsShutdown();
    // A run stopped by its output still counts the table it was at.
    return ExitStatus(run.Bits | OutcomeBits(run.Outcome), outputFailed, run.StatusPerOutcome);
}
