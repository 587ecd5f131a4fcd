// The table's length as the check and the repair see it.
#pragma once

#include <cstdint>
#include <string>

// Size of the file that a directory search finds under this name, 0 when none.
std::int64_t QueryFileSize(const std::string& name);

// Set once by the check; kept in 64 bits so that tables of 2 GiB and more are
// judged by their real length, never a wrapped one.
extern std::int64_t FileSize;
