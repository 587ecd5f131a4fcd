// The one run of the tool, from the banner to the point where it ends.
#pragma once

#include "../platform/Platform.h"

#include <string>

// True exactly when argument 2 is "/F" or "/f", compared as whole strings.
bool IsForceSwitch(int argCount, const char* second);

// A lone argument that asks for help or the version in this build's own
// convention (--help, /?) instead of naming a table.
enum TConvention { cvNone, cvHelp, cvVersion };
TConvention ConventionAsked(int argCount, const std::string& first, const TBuildNames& names);

// Returns when the run is over; a failed console write leaves by TOutputFault.
void RunTool();
