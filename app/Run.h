// The one run of the tool, from the banner to the point where it ends; the
// outcomes it leaves in RunBits (Status.h) make the exit status.
#pragma once

// Returns when the run is over; a failed console write leaves by TOutputFault.
void RunTool();
