// How the judge reaches the table: the platform's reads, or a test's bytes.
// Nothing here knows of files; app/ hands the judge a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A part of the table that may hold data; the rest are holes of a sparse file
// and read as zeros.
struct TByteRange { std::int64_t From, To; };

struct TTableReader {
    // Bytes read at offset (fewer at the end of the file), -1 on failure.
    long (*Read)(void* context, std::int64_t offset, void* buffer, std::size_t count);
    // The parts of [from, to) that may hold data, in order.
    bool (*Ranges)(void* context, std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges);
    void* Context;   // the open file, or a test's bytes

    long ReadAt(std::int64_t offset, void* buffer, std::size_t count) const
    {
        return Read(Context, offset, buffer, count);
    }
    bool DataRanges(std::int64_t from, std::int64_t to, std::vector<TByteRange>& ranges) const
    {
        return Ranges(Context, from, to, ranges);
    }
};
