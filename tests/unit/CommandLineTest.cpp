// The Windows command-line rule, tested on any host.
#include "../../platform/CommandLine.h"

#include <gtest/gtest.h>

// Runs whole command lines through SplitCommandLine and compares the words, program name included.
// Bytes 0x01 to 0x20 separate words outside quotes, quotes are dropped wherever they stand, and an
// unclosed one runs to the end of the line.
TEST(CommandLine, SplitsByTheToolsOwnRule)
{
    using Words = std::vector<std::wstring>;
    // Quotes may open inside a word: C:\"My Data"\T.DBF stays one word, C:\My Data\T.DBF. A quoted
    // blank is kept, so "/F " differs from /F, while an empty pair of quotes gives no word at all.
    const struct { const wchar_t* Line; Words Expected; } Cases[] = {
        {L"hdrmend.exe", {L"hdrmend.exe"}},
        {L"hdrmend.exe C:\\DATA\\CLIENTS.DBF /F", {L"hdrmend.exe", L"C:\\DATA\\CLIENTS.DBF", L"/F"}},
        {L"  hdrmend.exe\t\tT.DBF \x01 /f  ", {L"hdrmend.exe", L"T.DBF", L"/f"}},
        {L"hdrmend.exe \"\"", {L"hdrmend.exe"}},
        {L"hdrmend.exe \"\" T.DBF", {L"hdrmend.exe", L"T.DBF"}},
        {L"hdrmend.exe \"MY TABLE.DBF\" /F", {L"hdrmend.exe", L"MY TABLE.DBF", L"/F"}},
        {L"hdrmend.exe C:\\\"My Data\"\\T.DBF", {L"hdrmend.exe", L"C:\\My Data\\T.DBF"}},
        {L"hdrmend.exe T.DBF \"/F \"", {L"hdrmend.exe", L"T.DBF", L"/F "}},
        {L"hdrmend.exe \"unclosed quote /F", {L"hdrmend.exe", L"unclosed quote /F"}},
        {L"hdrmend.exe a\\\"b c", {L"hdrmend.exe", L"a\\b c"}},   // no backslash escapes
        {L"\"C:\\Program Files\\hdrmend.exe\" T.DBF", {L"C:\\Program Files\\hdrmend.exe", L"T.DBF"}},
        {L"hdrmend.exe \u0101bc.dbf \u8868.dbf", {L"hdrmend.exe", L"\u0101bc.dbf", L"\u8868.dbf"}},
        {L"hdrmend.exe T.DBF /\uFF26", {L"hdrmend.exe", L"T.DBF", L"/\uFF26"}},   // a fullwidth F
        {L"hdrmend.exe a\u3000b", {L"hdrmend.exe", L"a\u3000b"}},  // only 0x01 to 0x20 separate
        {L"", {}},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << c.Line[0];
}
