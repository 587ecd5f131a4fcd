// Splits a Windows command line into words by the tool's own rule, which is
// not the C runtime's: characters 0x01 to 0x20 separate words, a double-quoted
// stretch keeps its blanks and loses its quotes, and an empty word is dropped.
// There is no escape character: a backslash is an ordinary character. It works
// on the wide command line, so that no name passes through a code page.
#pragma once

#include <string>
#include <vector>

std::vector<std::wstring> SplitCommandLine(const wchar_t* line);
