// A table mended to fewer records than its shapes leaves readers that pair the
// two by position failing or dropping shapes, with no word to the user. The
// index is the cheap witness: a 100-byte header, then 8 bytes per shape, its
// length in 16-bit words written in its own header (big-endian, as the
// shapefile's file header is).
#include "Shapes.h"

#include "Console.h"
#include "Report.h"
#include "Problems.h"
#include "../platform/Platform.h"

#include <cctype>
#include <map>
#include <vector>

static std::uint32_t BigEndian(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
}

// Readers count the shapes by the length the index's header gives, not by
// the file's: where the two disagree, the header's count is what they show.
std::int64_t IndexedShapes(const unsigned char head[28], std::int64_t)
{
    const std::uint32_t FileCode = 9994;
    std::int64_t length = std::int64_t(BigEndian(head + 24)) * 2;
    if (BigEndian(head) != FileCode || length < 100 || (length - 100) % 8 != 0)
        return -1;
    return (length - 100) / 8;
}

static std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

static const TShapeListing& ListFolder(TShapeFolders& folders, const std::string& folder)
{
    std::vector<std::string> names;
    TShapeListing& listing = folders[folder];
    if (OsListFolder(folder, ".shx", names))
        for (const std::string& name : names)
            listing.emplace(Lower(name), name);
    return listing;
}

// Where the index is, in any case of its extension: first the two usual
// spellings, the table's own case first, then (list) by one look at the
// folder (kept for the run), where another tool may have written any mix of
// case. A look at a folder costs more than a table's whole check: a run of
// one table makes none.
static bool FindIndex(TShapeFolders& folders, bool list, const std::string& base,
                      const std::string& tableExtension, std::string& path, unsigned char head[28],
                      std::int64_t& length)
{
    bool upper = tableExtension.size() == 4 && std::isupper(static_cast<unsigned char>(tableExtension[1]));
    std::size_t cut = LastSeparator(base, OsPathSeparators());
    std::string folder = cut == std::string::npos ? std::string() : base.substr(0, cut + 1);
    auto known = folders.find(folder);
    if (known == folders.end()) {
        for (const char* extension : {upper ? ".SHX" : ".shx", upper ? ".shx" : ".SHX"}) {
            path = base + extension;
            if (OsReadFileHead(path, head, 28, length))
                return true;
        }
    }
    if (known == folders.end() && !list)
        return false;
    const TShapeListing& listing = known == folders.end() ? ListFolder(folders, folder) : known->second;
    // A folder of tables without shapes: nothing to look for.
    if (listing.empty())
        return false;
    auto found = listing.find(Lower(base.substr(folder.size()) + ".shx"));
    if (found == listing.end())
        return false;
    path = folder + found->second;
    return OsReadFileHead(path, head, 28, length);
}

std::int64_t ShapesBeside(TShapeFolders& folders, const std::string& tablePath, std::string& indexPath, bool list)
{
    std::size_t directory = LastSeparator(tablePath, OsPathSeparators());
    std::size_t dot = tablePath.rfind('.');
    if (dot == std::string::npos || (directory != std::string::npos && dot < directory))
        dot = tablePath.size();
    std::string base = tablePath.substr(0, dot), extension = tablePath.substr(dot);
    unsigned char head[28];
    std::int64_t length = 0;
    if (!FindIndex(folders, list, base, extension, indexPath, head, length))
        return -1;
    return IndexedShapes(head, length);
}

std::string ShapeNote(const std::string& indexPath, std::int64_t shapes, std::int64_t records)
{
    if (shapes < 0 || shapes == records)
        return std::string();
    TSaid said;
    said.Name = ShownFileName(OsNameForOutput(indexPath), OsPathSeparators());
    said.Numbers[0] = shapes;
    said.Numbers[1] = records;
    return "  " + SayProblem(pbShapeCount, said) + LineEnd;
}
