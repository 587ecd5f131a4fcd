// The header repair: asks (unless /F), reopens the table, makes sure it is still
// what the check saw, and carries out the plan. The only code that ever writes
// to the table.
#pragma once

#include "TableFile.h"
#include "../table/Plan.h"

#include <cstdint>
#include <string>
#include <vector>

// The notice for a refusal, before any question is asked.
std::string RefusalText(const TRepairPlan& plan, const TDbfHeader& header);

// checked: what the check saw, to be found again after the reopen.
void RepairHeader(const std::string& path, const TRepairPlan& plan, const TTableLook& checked);
