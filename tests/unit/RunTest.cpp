// The switch rule and the console form of a notice.
#include "../../app/Notices.h"
#include "../../app/Run.h"

#include <gtest/gtest.h>

TEST(Run, OnlyAWholeSlashFAsSecondArgumentIsTheSwitch)
{
    const struct { int Count; const char* Second; bool Force; } Cases[] = {
        {2, "/F", true}, {2, "/f", true}, {3, "/F", true},
        {1, "/F", false},    // a lone /F is the table path
        {2, "-F", false}, {2, "F", false}, {2, "/FORCE", false}, {2, "/F!", false},
        {2, "/F ", false}, {2, " /F", false}, {2, "", false}, {2, "/", false},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(IsForceSwitch(c.Count, c.Second), c.Force) << c.Count << " '" << c.Second << "'";
}

TEST(Notices, ConsoleLineGetsTwoBlanksUnlessItStartsWithOne)
{
    const struct { const char* Message; const char* Line; } Cases[] = {
        {"Cannot open file", "  Cannot open file\r\n"},
        {" leading blank", " leading blank\r\n"},
        {"\tleading tab", "  \tleading tab\r\n"},
        {"", ""},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(NoticeLine(c.Message), c.Line);
}

TEST(Run, HelpAndVersionOnlyAsTheOnlyArgument)
{
    const TBuildNames Posix = {"", "", "hdrmend", {"--help", "-h", nullptr}, "--version", nullptr, "\n"};
    const TBuildNames Windows = {"", "", "hdrmend.exe", {"/?", nullptr, nullptr}, nullptr, nullptr, "\r\n"};
    const struct { const TBuildNames* Names; int Count; const char* First; TConvention Asked; } Cases[] = {
        {&Posix, 1, "--help", cvHelp}, {&Posix, 1, "-h", cvHelp}, {&Posix, 1, "--version", cvVersion},
        {&Posix, 2, "--help", cvNone},     // with a second argument it names a table
        {&Posix, 1, "./--help", cvNone}, {&Posix, 1, "/?", cvNone}, {&Posix, 1, "--HELP", cvNone},
        {&Windows, 1, "/?", cvHelp}, {&Windows, 1, "--help", cvNone}, {&Windows, 1, "--version", cvNone},
        {&Windows, 0, "", cvNone},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(ConventionAsked(c.Count, c.First, *c.Names), c.Asked) << c.First;
}
