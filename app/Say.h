// The words of every notice with their facts put in: %0 a name, %1 to %4
// numbers, %5 the system's reason. The man page lists the words with the
// same marks, so one formatter serves every notice, note and refusal.
#pragma once

#include <cstdint>
#include <string>

struct TSaid {
    std::string Name;                 // %0
    std::int64_t Numbers[4] = {};     // %1 to %4
    std::string Reason;               // %5
};

std::string Say(const char* words, const TSaid& said);
