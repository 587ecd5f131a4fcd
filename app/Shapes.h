// A shapefile's table beside its shapes: the index (.shx) of the same base
// name lists one entry per shape, and the table should hold one record per
// shape. The note only tells; it never changes what the check or repair does.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// The folders looked at in this run, each index's name in lower case beside
// the name itself; a folder of thousands of tables is listed once, not tried
// in every mix of case for every table.
typedef std::map<std::string, std::string> TShapeListing;
typedef std::map<std::string, TShapeListing> TShapeFolders;

// The shapes an index lists, from its first 28 bytes and its length; -1 when
// the bytes are not those of a shapefile index of that length.
std::int64_t IndexedShapes(const unsigned char head[28], std::int64_t length);

// The shapes the index beside the table lists, and its path in indexPath;
// -1 where no such index stands there.
// list: where neither usual spelling names it, the folder is listed once for
// an index in another mix of case; a run of one table does without.
std::int64_t ShapesBeside(TShapeFolders& folders, const std::string& tablePath, std::string& indexPath, bool list);

// "  Note: NAME.shx lists n shapes; the table holds m records" with its line
// end, where n differs from records; otherwise empty.
std::string ShapeNote(const std::string& indexPath, std::int64_t shapes, std::int64_t records);
