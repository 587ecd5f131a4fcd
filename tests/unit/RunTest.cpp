// The command line, the console form of a notice, the exit status, the
// summary of several tables and the shapefile index's count.
#include "../../app/Arguments.h"
#include "../../app/Notices.h"
#include "../../app/Shapes.h"
#include "../../app/Status.h"
#include "../../app/Tables.h"

#include <gtest/gtest.h>

// Runs tables of cases through the command line reader and the small functions that shape what the
// user sees: usage errors, notice lines, exit status, summary and shape count. The switch
// spellings are passed in as data, so one test run covers both the POSIX and the Windows form.
// ReadArguments sorts the words into tables, switches and an unknown switch; UsageError and
// NewSwitchGiven then judge that result, not the words. In the same way OutcomeBits turns an
// outcome into bits, and ExitStatus makes the status from the combined bits.
static const TBuildNames Posix = {"", "", "hdrmend", {"--help", "-h", nullptr}, "--version", nullptr, "\n", '-',
                                  "--", true, {"-n", nullptr, nullptr}, {"--json", nullptr, nullptr},
                                  "--undo", "--no-undo", "--scan"};
// Switches begin with a slash here, and only --help and --version are taken with dashes: -n or
// --json is a table name. With nullptr where POSIX has "--", no word ends the switches, so "--" is
// a table name too.
static const TBuildNames Windows = {"", "", "hdrmend.exe", {"/?", "--help", nullptr}, "--version", nullptr, "\r\n",
                                    '/', nullptr, false, {"/N", "/n", nullptr}, {"/J", "/j", nullptr}, "/U", "/NOUNDO",
                                    "/S"};

// The brackets show where each word begins and ends, so one comparison checks number, order and
// stray blanks: "/F " gives [/F ], and an empty list gives an empty string.
static std::string Joined(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += "[" + word + "]";
    return text;
}

// /F is the one slash switch that POSIX takes too, in either case but only as the whole word:
// /FORCE and "/F " stay paths there, while Windows reports /FORCE as unknown. Of several unknown
// switches the first is kept, so --fix and then -x gives --fix. After the first "--" on POSIX
// every word is a table, even /F, --help or another "--".
TEST(Arguments, TablesSwitchesHelpAndMistakes)
{
    const struct {
        const TBuildNames* Names;
        std::vector<std::string> Words;
        const char* Tables;
        bool Force;
        TConvention Asked;
        const char* Unknown;
    } Cases[] = {
        {&Posix, {"T.DBF", "/F"}, "[T.DBF]", true, cvNone, ""},
        {&Posix, {"T.DBF", "/f"}, "[T.DBF]", true, cvNone, ""},
        {&Posix, {"/F", "A.DBF", "B.DBF"}, "[A.DBF][B.DBF]", true, cvNone, ""},
        {&Posix, {"A.DBF", "B.DBF", "/F", "C.DBF"}, "[A.DBF][B.DBF][C.DBF]", true, cvNone, ""},
        {&Posix, {"/F"}, "", true, cvNone, ""},                         // a switch, no table
        {&Posix, {"T.DBF", "/FORCE"}, "[T.DBF][/FORCE]", false, cvNone, ""},   // a path on POSIX
        {&Posix, {"T.DBF", "/F "}, "[T.DBF][/F ]", false, cvNone, ""},
        {&Posix, {"T.DBF", "-f"}, "[T.DBF]", false, cvNone, "-f"},
        {&Posix, {"--fix", "T.DBF", "-x"}, "[T.DBF]", false, cvNone, "--fix"},
        {&Posix, {"-"}, "", false, cvNone, "-"},
        {&Posix, {"/F", "--", "-x.dbf", "/F", "--help", "--"}, "[-x.dbf][/F][--help][--]", true, cvNone, ""},
        {&Posix, {"--help"}, "", false, cvHelp, ""},
        {&Posix, {"-h", "T.DBF"}, "[T.DBF]", false, cvHelp, ""},
        {&Posix, {"--version"}, "", false, cvVersion, ""},
        {&Posix, {"./--help"}, "[./--help]", false, cvNone, ""},
        {&Posix, {"--HELP"}, "", false, cvNone, "--HELP"},
        {&Posix, {"/?"}, "[/?]", false, cvNone, ""},
        {&Windows, {"/?"}, "", false, cvHelp, ""},
        {&Windows, {"T.DBF", "/F"}, "[T.DBF]", true, cvNone, ""},
        {&Windows, {"T.DBF", "/X"}, "[T.DBF]", false, cvNone, "/X"},
        {&Windows, {"T.DBF", "/FORCE"}, "[T.DBF]", false, cvNone, "/FORCE"},
        {&Windows, {"--help", "-x.dbf", "--"}, "[-x.dbf][--]", false, cvHelp, ""},
        {&Windows, {"--version"}, "", false, cvVersion, ""},
        {&Windows, {"-n", "--json", "-h"}, "[-n][--json][-h]", false, cvNone, ""},
        {&Windows, {"*.DBF", "/f"}, "[*.DBF]", true, cvNone, ""},
        {&Windows, {}, "", false, cvNone, ""},
    };
    for (const auto& c : Cases) {
        TArguments read = ReadArguments(c.Words, *c.Names);
        std::string words = Joined(c.Words);
        EXPECT_EQ(Joined(read.Tables), c.Tables) << words;
        EXPECT_EQ(read.Force, c.Force) << words;
        EXPECT_EQ(read.Asked, c.Asked) << words;
        EXPECT_EQ(read.Unknown, c.Unknown) << words;
    }
}

// POSIX switches match by exact case, so -N and --JSON are unknown, while /N and /J are plain
// paths. Windows takes /N and /n alike but needs the whole word: /NO is unknown, not /N with
// something after it.
TEST(Arguments, CheckOnlyAndJsonInEachBuildsOwnForm)
{
    const struct {
        const TBuildNames* Names;
        std::vector<std::string> Words;
        const char* Tables;
        bool CheckOnly, Json, Force;
        const char* Unknown;
    } Cases[] = {
        {&Posix, {"-n", "T.DBF"}, "[T.DBF]", true, false, false, ""},
        {&Posix, {"T.DBF", "--json", "U.DBF"}, "[T.DBF][U.DBF]", false, true, false, ""},
        {&Posix, {"-n", "--json", "/F", "T.DBF"}, "[T.DBF]", true, true, true, ""},
        {&Posix, {"--", "-n", "--json"}, "[-n][--json]", false, false, false, ""},
        {&Posix, {"-N", "T.DBF"}, "[T.DBF]", false, false, false, "-N"},
        {&Posix, {"/N", "/J"}, "[/N][/J]", false, false, false, ""},        // paths on POSIX
        {&Posix, {"--JSON"}, "", false, false, false, "--JSON"},
        {&Windows, {"/N", "T.DBF", "/J"}, "[T.DBF]", true, true, false, ""},
        {&Windows, {"/n", "/j", "/f", "T.DBF"}, "[T.DBF]", true, true, true, ""},
        {&Windows, {"/NO", "T.DBF"}, "[T.DBF]", false, false, false, "/NO"},
        {&Windows, {"-n", "--json"}, "[-n][--json]", false, false, false, ""},
    };
    for (const auto& c : Cases) {
        TArguments read = ReadArguments(c.Words, *c.Names);
        std::string words = Joined(c.Words);
        EXPECT_EQ(Joined(read.Tables), c.Tables) << words;
        EXPECT_EQ(read.CheckOnly, c.CheckOnly) << words;
        EXPECT_EQ(read.Json, c.Json) << words;
        EXPECT_EQ(read.Force, c.Force) << words;
        EXPECT_EQ(read.Unknown, c.Unknown) << words;
    }
}

// A scan can be combined with check only, and each sets its own flag. The other build's spelling
// is no mistake but a table name: /S on POSIX, --scan on Windows.
TEST(Arguments, ScanInEachBuildsOwnForm)
{
    const struct {
        const TBuildNames* Names;
        std::vector<std::string> Words;
        const char* Tables;
        bool Scan, CheckOnly;
        const char* Unknown;
    } Cases[] = {
        {&Posix, {"--scan", "T.DBF"}, "[T.DBF]", true, false, ""},
        {&Posix, {"-n", "--scan", "A.DBF", "B.DBF"}, "[A.DBF][B.DBF]", true, true, ""},
        {&Posix, {"T.DBF", "--SCAN"}, "[T.DBF]", false, false, "--SCAN"},
        {&Posix, {"--", "--scan"}, "[--scan]", false, false, ""},
        {&Posix, {"/S", "T.DBF"}, "[/S][T.DBF]", false, false, ""},            // a path on POSIX
        {&Windows, {"T.DBF", "/S"}, "[T.DBF]", true, false, ""},
        {&Windows, {"/s", "/N", "*.DBF"}, "[*.DBF]", true, true, ""},
        {&Windows, {"/SCAN", "T.DBF"}, "[T.DBF]", false, false, "/SCAN"},
        {&Windows, {"--scan", "T.DBF"}, "[--scan][T.DBF]", false, false, ""},
    };
    for (const auto& c : Cases) {
        TArguments read = ReadArguments(c.Words, *c.Names);
        std::string words = Joined(c.Words);
        EXPECT_EQ(Joined(read.Tables), c.Tables) << words;
        EXPECT_EQ(read.Scan, c.Scan) << words;
        EXPECT_EQ(read.CheckOnly, c.CheckOnly) << words;
        EXPECT_EQ(read.Unknown, c.Unknown) << words;
    }
}

// The word after the undo switch is its file even when it begins with a dash, and it never lands
// in Tables. With no word left, Undo stays false and UndoFile empty, so these two alone do not
// show that the switch was given. A second undo switch keeps the first file: A stays, and B
// becomes neither file nor table.
TEST(Arguments, UndoTakesTheWordAfterItAndNoUndoIsASwitch)
{
    const struct {
        const TBuildNames* Names;
        std::vector<std::string> Words;
        bool Undo;
        const char* UndoFile;
        bool NoUndo;
        const char* Tables;
        const char* Unknown;
    } Cases[] = {
        {&Posix, {"--undo", "T.DBF.hdrmend-undo"}, true, "T.DBF.hdrmend-undo", false, "", ""},
        {&Posix, {"--undo", "-x.hdrmend-undo"}, true, "-x.hdrmend-undo", false, "", ""},   // the file, whatever it begins with
        {&Posix, {"--undo"}, false, "", false, "", ""},                                    // no file: UsageError says so
        {&Posix, {"--undo", "A", "--undo", "B"}, true, "A", false, "", ""},                // one undo a run: UsageError
        {&Posix, {"--no-undo", "T.DBF", "/F"}, false, "", true, "[T.DBF]", ""},
        {&Posix, {"--", "--undo", "X"}, false, "", false, "[--undo][X]", ""},
        {&Posix, {"/U", "X"}, false, "", false, "[/U][X]", ""},                            // paths on POSIX
        {&Windows, {"/U", "X.hdrmend-undo"}, true, "X.hdrmend-undo", false, "", ""},
        {&Windows, {"/u", "X"}, true, "X", false, "", ""},
        {&Windows, {"T.DBF", "/NoUndo", "/F"}, false, "", true, "[T.DBF]", ""},
        {&Windows, {"--undo", "X"}, false, "", false, "[--undo][X]", ""},                  // names on Windows
    };
    for (const auto& c : Cases) {
        TArguments arguments = ReadArguments(c.Words, *c.Names);
        // Adds the words to the message of any check that fails in this round of the loop, so the
        // single checks need no label.
        SCOPED_TRACE(Joined(c.Words));
        EXPECT_EQ(arguments.Undo, c.Undo);
        EXPECT_EQ(arguments.UndoFile, c.UndoFile);
        EXPECT_EQ(arguments.NoUndo, c.NoUndo);
        EXPECT_EQ(Joined(arguments.Tables), c.Tables);
        EXPECT_EQ(arguments.Unknown, c.Unknown);
    }
}

// An empty error does not mean there is work to do: no words at all, or /F alone, also give one,
// while -n or --json without a table is an error. An unknown switch is reported before a missing
// table. The text uses the spelling of the build: /j and /u X on Windows name /U and /j.
TEST(Arguments, UsageErrorsNameWhatIsWrong)
{
    const struct {
        const TBuildNames* Names;
        std::vector<std::string> Words;
        const char* Error;
        bool NewSwitch;
    } Cases[] = {
        {&Posix, {"T.DBF"}, "", false},
        {&Posix, {}, "", false},                                  // the first versions' usage: no words on stderr
        {&Posix, {"/F"}, "", false},
        {&Posix, {"-x", "T.DBF"}, "unknown switch -x, nothing checked", false},
        {&Posix, {"--json", "--bogus", "T.DBF"}, "unknown switch --bogus, nothing checked", true},
        {&Posix, {"-n", "/F", "T.DBF"}, "-n only checks and /F corrects: give one of them, nothing checked", true},
        {&Posix, {"--undo"}, "--undo needs an undo file, nothing done", true},
        {&Posix, {"T.DBF", "--undo"}, "--undo needs an undo file, nothing done", true},
        {&Posix, {"--json", "--undo", "X"}, "--undo cannot go with --json, nothing done", true},
        {&Posix, {"--undo", "T.DBF", "-n"}, "--undo cannot go with -n, nothing done", true},
        {&Posix, {"--undo", "X", "--no-undo"}, "--undo cannot go with --no-undo, nothing done", true},
        {&Posix, {"--undo", "X", "T.DBF"}, "--undo takes one undo file and no table, nothing done", true},
        {&Posix, {"--undo", "X", "--undo", "Y"}, "--undo takes one undo file, nothing done", true},
        {&Posix, {"--undo", "X", "/F"}, "", true},
        {&Posix, {"-n"}, "no table named, nothing checked", true},
        {&Posix, {"--json"}, "no table named, nothing checked", true},
        {&Windows, {"/u"}, "/U needs an undo file, nothing done", true},
        {&Windows, {"/j", "/u", "X"}, "/U cannot go with /j, nothing done", true},
        {&Windows, {"T.DBF", "/X"}, "unknown switch /X, nothing checked", false},
        {&Windows, {"T.DBF", "/NOUNDO", "/F"}, "", true},
        {&Windows, {"T.DBF", "/F"}, "", false},
    };
    for (const auto& c : Cases) {
        TArguments arguments = ReadArguments(c.Words, *c.Names);
        SCOPED_TRACE(Joined(c.Words));
        EXPECT_EQ(UsageError(arguments, *c.Names), c.Error);
        // Independent of the error: --undo X /F is correct usage and still true, while an unknown
        // -x alone is an error and false. With --json beside an unknown switch it is true.
        EXPECT_EQ(NewSwitchGiven(arguments), c.NewSwitch);
    }
}

// Only a leading blank stops the indent; a tab does not count as one. An empty message gives no
// line at all, not even a line end. The line end is CR LF, with no build names to choose another.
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

// On POSIX a correction is 1, a table left uncorrected or refused 4, one not opened 8, a failed
// write 12 (both 4 and 8) and a usage error 16. A failed run adds 8: with one table corrected, 1 |
// 8 is 9. On Windows the status is 1 for a failed run and 0 for whatever the tables gave.
TEST(Status, FsckBitsOnPosixAndTheFirstVersionsZeroOnWindows)
{
    const struct { std::vector<TTableOutcome> Outcomes; bool Usage, Failed; int Posix, Windows; } Cases[] = {
        {{ocSound}, false, false, 0, 0},
        {{ocSound, ocSound}, false, false, 0, 0},
        {{ocCorrected}, false, false, 1, 0},
        {{ocNotCorrected}, false, false, 4, 0},
        {{ocRefused}, false, false, 4, 0},
        {{ocNotOpened}, false, false, 8, 0},
        {{ocWriteFailed}, false, false, 12, 0},
        {{ocSound, ocCorrected, ocRefused}, false, false, 5, 0},
        {{ocCorrected, ocNotOpened, ocNotCorrected}, false, false, 13, 0},
        {{}, true, false, 16, 0},
        {{ocCorrected}, false, true, 9, 1},
        {{}, false, true, 8, 1},
    };
    for (const auto& c : Cases) {
        int bits = c.Usage ? UsageBits : 0;
        // Combined by OR, not added, so two refused tables would still give 4. Corrected, not
        // opened and not corrected give 1 | 8 | 4, 13.
        for (TTableOutcome outcome : c.Outcomes)
            bits |= OutcomeBits(outcome);
        EXPECT_EQ(ExitStatus(bits, c.Failed, true), c.Posix) << c.Outcomes.size();
        EXPECT_EQ(ExitStatus(bits, c.Failed, false), c.Windows) << c.Outcomes.size();
    }
}

// The counts come in a fixed order, not that of the tables: the list below starts with a table not
// opened, yet the line starts with the sound ones. Outcomes that do not occur are left out.
TEST(Tables, SummaryCountsTheOutcomesThatOccur)
{
    EXPECT_EQ(SummaryLine({ocSound, ocSound}), "  Summary of 2 tables: 2 sound\r\n");
    EXPECT_EQ(SummaryLine({ocNotOpened, ocRefused, ocSound, ocCorrected, ocNotCorrected, ocSound, ocWriteFailed}),
              "  Summary of 7 tables: 2 sound, 1 corrected, 1 not corrected, 1 refused, 1 not opened or read, "
              "1 failed while correcting\r\n");
}

// The length in an index header counts 16-bit words: 50 for the header of 100 bytes, then 4 for
// each entry of 8 bytes. 930 words are 1860 bytes, and 1760 / 8 is 220 shapes. Whatever does not
// fit that form gives -1, which keeps it apart from an index with no shapes, 0.
TEST(Shapes, AnIndexCountsItsShapesByItsLength)
{
    auto head = [](std::uint32_t code, std::uint32_t words) {
        // Just enough bytes to hold the code at 0 and the length at 24; IndexedShapes must not
        // read past byte 27 here.
        std::vector<unsigned char> bytes(28, 0);
        for (int i = 0; i < 4; i++) {
            // Highest byte first, on any host: 9994 is 0x270A and becomes 00 00 27 0A.
            bytes[i] = static_cast<unsigned char>(code >> (24 - 8 * i));
            bytes[24 + i] = static_cast<unsigned char>(words >> (24 - 8 * i));
        }
        return bytes;
    };
    const struct { std::uint32_t Code, Words; std::int64_t Length, Shapes; } Cases[] = {
        {9994, 50 + 4 * 220, 100 + 8 * 220, 220},
        {9994, 50, 100, 0},
        {9994, 50 + 4 * 220, 100 + 8 * 219, 220},    // the header's length is not the file's: readers take the header's
        {9994, 50 + 4 * 2, 100 + 8 * 219, 2},
        {9994, 54, 108, 1},
        {9994, 51, 102, -1},                         // not 100 bytes and whole entries
        {9994, 40, 80, -1},
        {0x0A270000, 50 + 4 * 3, 124, -1},           // the magic number little-endian
        {0, 50, 100, -1},
    };
    for (const auto& c : Cases)
        EXPECT_EQ(IndexedShapes(head(c.Code, c.Words).data(), c.Length), c.Shapes) << c.Length;
}
