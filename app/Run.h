// The one run of the tool, from the banner to the point where it ends.
#pragma once

// True exactly when argument 2 is "/F" or "/f", compared as whole strings.
bool IsForceSwitch(int argCount, const char* second);

// Returns when the run is over; a failed console write leaves by TOutputFault.
void RunTool();
