// The one run of the tool, from the banner to the point where it ends; the
// outcomes it leaves in the run's state make the exit status.
#pragma once

#include "RunState.h"

// Returns when the run is over; a failed console write leaves by TOutputFault,
// the table at hand's change and outcome in run.
void RunTool(TRunState& run);
