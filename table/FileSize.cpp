// The size query is a single platform call: on Windows a directory search, on
// POSIX the named path's status.
#include "FileSize.h"

#include "../platform/Platform.h"

std::int64_t FileSize = 0;

std::int64_t QueryFileSize(const std::string& name)
{
    return OsFindFileSize(name);
}
