// The header repair: asks (unless /F), opens the table again after a question,
// makes sure it is still the file and the bytes the check saw, and carries out
// the plan. The only code that ever writes to the table.
#pragma once

#include "RunState.h"
#include "TableFile.h"
#include "../table/Plan.h"

#include <cstdint>
#include <string>
#include <vector>

// The words of a refusal, as its notice says them; "" where there is none.
std::string RefusalText(const TRefusalReason& reason, const TDbfHeader& header);

// table: as the check left it, its plan in its assessment: still open and
// locked only where it is corrected without a question; opened again after a
// Yes. Where a look, a reopen or a write failed, or the table changed, its
// notice is read with the table still locked, until the table's scope ends.
void RepairHeader(TTableRun& run, TTable& table);
