// The header repair: asks (unless /F), reopens the table, makes sure it is still
// what the check saw, and carries out the plan. The only code that ever writes
// to the table.
#pragma once

#include "../table/Plan.h"

#include <cstdint>
#include <string>
#include <vector>

// The notice for a refusal, before any question is asked.
const char* RefusalText(TRefusal refusal);

// headerBytes and emptySlots: what the check saw, to be found again after the reopen.
void RepairHeader(const std::string& path, const TRepairPlan& plan, std::int64_t emptySlots,
                  const std::vector<unsigned char>& headerBytes);
