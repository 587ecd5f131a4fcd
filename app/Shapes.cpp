// A table mended to fewer records than its shapes leaves readers that pair the
// two by position failing or dropping shapes, with no word to the user. The
// index is the cheap witness: a 100-byte header, then 8 bytes per shape, its
// length in 16-bit words written in its own header (big-endian, as the
// shapefile's file header is).
#include "Shapes.h"

#include "Console.h"
#include "Report.h"
#include "../platform/Platform.h"

#include <cctype>

static std::uint32_t BigEndian(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

std::int64_t IndexedShapes(const unsigned char head[28], std::int64_t length)
{
    const std::uint32_t FileCode = 9994;
    if (BigEndian(head) != FileCode || std::int64_t(BigEndian(head + 24)) * 2 != length || length < 100 ||
        (length - 100) % 8 != 0)
        return -1;
    return (length - 100) / 8;
}

// The index's extension in every case, the table's own first: on a file
// system that tells case apart, a tool may have written either.
static std::string IndexPath(const std::string& base, const std::string& tableExtension, int variant)
{
    std::string extension = ".shx";
    for (int i = 0; i < 3; i++) {
        bool upper = variant == 0 ? tableExtension.size() == 4 && std::isupper(static_cast<unsigned char>(
                                                                       tableExtension[i + 1]))
                                  : ((variant - 1) >> i & 1) != 0;
        if (upper)
            extension[i + 1] = static_cast<char>(std::toupper(static_cast<unsigned char>(extension[i + 1])));
    }
    return base + extension;
}

std::int64_t ShapesBeside(const std::string& tablePath, std::string& indexPath)
{
    std::size_t directory = tablePath.find_last_of(OsPathSeparators());
    std::size_t dot = tablePath.rfind('.');
    if (dot == std::string::npos || (directory != std::string::npos && dot < directory))
        dot = tablePath.size();
    std::string base = tablePath.substr(0, dot), extension = tablePath.substr(dot);
    for (int variant = 0; variant <= 8; variant++) {
        std::string path = IndexPath(base, extension, variant);
        unsigned char head[28];
        std::int64_t length = 0;
        if (!OsReadFileHead(path, head, sizeof head, length))
            continue;
        indexPath = path;
        return IndexedShapes(head, length);
    }
    return -1;
}

std::string ShapeNote(const std::string& indexPath, std::int64_t shapes, std::int64_t records)
{
    if (shapes < 0 || shapes == records)
        return std::string();
    std::string values[3] = {OsNameForOutput(ShownFileName(indexPath, OsPathSeparators())),
                             std::to_string(shapes), std::to_string(records)};
    std::string line = "  ";
    for (const char* at = "Note: %0 lists %1 shapes; the table holds %2 records"; *at; at++) {
        if (at[0] == '%' && at[1] >= '0' && at[1] <= '2')
            line += values[*++at - '0'];
        else
            line += *at;
    }
    return line + LineEnd;
}
