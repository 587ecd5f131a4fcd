// The consistency check: does the header's record count agree with the file's
// length? Builds the report, prints it, and on a mismatch hands over to the
// repair.
#pragma once

#include "DbfHeader.h"

#include <cstdint>
#include <string>

struct TVerdict {
    std::int64_t Expected;    // header + records + one end-of-file byte
    bool Consistent;
    bool Countable;           // false when RecordSize is 0: nothing to divide by
    std::int64_t RealCount;   // whole records after the header and the marker byte
    std::int64_t Remainder;   // bytes left over, signed like the dividend
};

// All in 64 bits: no table length and no header can wrap the arithmetic.
TVerdict JudgeTable(const TDbfHeader& header, std::int64_t fileSize);

// The path without its directory, by the platform's separators; a byte that
// ends a double-byte character is never one.
std::string ShownFileName(const std::string& path, const char* separators,
                          bool (*isLeadByte)(unsigned char));

// Report lines 1 to 8 and, on a mismatch, 9 to 12, each with CR LF.
std::string BuildReport(const std::string& shownName, const TDbfHeader& header,
                        std::int64_t fileSize, const TVerdict& verdict);

extern std::string Report;

void CheckTable();
