// Entry point: the one end of the run. Status 0 for every outcome the tool
// itself reaches; 1 only when standard output failed and the run stopped there.
#include "Console.h"
#include "Run.h"
#include "../platform/Platform.h"

int main(int argc, char** argv)
{
    OsStartup(argc, argv);
    int status = 0;
    try {
        RunTool();
    } catch (const TOutputFault&) {
        // The user may not have seen the outcome: say what became of the table.
        OsWriteError(OutputFaultLine(TableChange));
        status = 1;
    }
    OsShutdown();
    return status;
}
