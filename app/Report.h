// The report of the check: the file's name, the header's fields, the file's
// size and, on a mismatch, the error details. Pure, so that it is tested
// without any I/O.
#pragma once

#include "../table/DbfHeader.h"
#include "../table/Verdict.h"

#include <string>

// The path without its directory, by the platform's separators.
std::string ShownFileName(const std::string& path, const char* separators);
// Where the last of the separators stands in path; npos where none does.
std::size_t LastSeparator(const std::string& path, const char* separators);
// The directory alone, with its last separator: what ShownFileName drops, ""
// for the current one.
std::string FolderOfPath(const std::string& path, const char* separators);

// Report lines 1 to 8 and, on a mismatch, 9 to 12, each with CR LF.
std::string BuildReport(const std::string& shownName, const TDbfHeader& header,
                        std::int64_t fileSize, const TVerdict& verdict);

// The table's report as the result tells it, its name as the console shows it
// or as a dialog does: lines 1 to 8 alone until there is a verdict.
struct TTableResult;
std::string ReportOf(const TTableResult& result, bool onConsole);

