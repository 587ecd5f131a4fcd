// The spine: banner, usage or switch, the first open and the 12-byte read, then
// the check, which may go on to the repair. Every path returns here and from
// here to the entry point, which turns the run into an exit status.
#include "Run.h"

#include "Banner.h"
#include "Console.h"
#include "Notices.h"
#include "../platform/Platform.h"
#include "../table/Check.h"
#include "../table/DbfHeader.h"

#include <cstring>

bool IsForceSwitch(int argCount, const char* second)
{
    return argCount >= 2 && (std::strcmp(second, "/F") == 0 || std::strcmp(second, "/f") == 0);
}

// Opens the table, reads its header prefix into Header and closes it again,
// completing the progress line with the outcome. False when the run ends here.
static bool ReadHeaderPrefix(const std::string& path)
{
    // One statement, so the whole progress line is out before the open starts.
    Out("  Open file : " + path + " .. ");
    if (!OsOpenTable(path)) {
        Out("  Cannot open file " + path + LineEnd);
        return false;
    }
    unsigned char bytes[DbfHeaderBytes];
    long got = OsReadTable(0, bytes, sizeof bytes);
    // Only reading: a failed close cannot hurt the table, and the check that
    // follows takes the size by name, not through this handle.
    if (got != DbfHeaderBytes) {
        OsCloseTable();
        Out(std::string("  File read error !") + LineEnd);
        return false;
    }
    Header = DecodeHeader(bytes);
    OsCloseTable();
    Out(std::string("Ok") + LineEnd + LineEnd);
    return true;
}

void RunTool()
{
    Out(LineEnd + BannerText());
    if (OsArgCount() == 0) {
        Out(UsageConsoleText());
        OsShowDialog(UsageDialogText(), dkInformation, dbOk);
        return;
    }
    ForceFix = IsForceSwitch(OsArgCount(), OsArg(2).c_str());
    if (ReadHeaderPrefix(OsArg(1)))
        CheckTable();
}
