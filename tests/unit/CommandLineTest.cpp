// The Windows command-line rule, tested on any host.
#include "../../platform/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, SplitsByTheToolsOwnRule)
{
    using Words = std::vector<std::string>;
    const struct { const char* Line; Words Expected; } Cases[] = {
        {"hdrmend.exe", {"hdrmend.exe"}},
        {"hdrmend.exe C:\\DATA\\CLIENTS.DBF /F", {"hdrmend.exe", "C:\\DATA\\CLIENTS.DBF", "/F"}},
        {"  hdrmend.exe\t\tT.DBF \x01 /f  ", {"hdrmend.exe", "T.DBF", "/f"}},
        {"hdrmend.exe \"\"", {"hdrmend.exe"}},
        {"hdrmend.exe \"\" T.DBF", {"hdrmend.exe", "T.DBF"}},
        {"hdrmend.exe \"MY TABLE.DBF\" /F", {"hdrmend.exe", "MY TABLE.DBF", "/F"}},
        {"hdrmend.exe C:\\\"My Data\"\\T.DBF", {"hdrmend.exe", "C:\\My Data\\T.DBF"}},
        {"hdrmend.exe T.DBF \"/F \"", {"hdrmend.exe", "T.DBF", "/F "}},
        {"hdrmend.exe \"unclosed quote /F", {"hdrmend.exe", "unclosed quote /F"}},
        {"hdrmend.exe a\\\"b c", {"hdrmend.exe", "a\\b c"}},   // no backslash escapes
        {"\"C:\\Program Files\\hdrmend.exe\" T.DBF", {"C:\\Program Files\\hdrmend.exe", "T.DBF"}},
        {"hdrmend.exe \xC4\xE9.DBF", {"hdrmend.exe", "\xC4\xE9.DBF"}},
        {"", {}},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(SplitCommandLine(c.Line), c.Expected) << c.Line;
}
