// The banner's column rules, its UTF-8 form, and the usage texts of the POSIX
// build (the unit tests run natively; the Windows texts are checked under wine).
#include "../../app/Banner.h"
#include "../../platform/Platform.h"

#include <gtest/gtest.h>

#include <vector>

// Checks the fixed layout of the banner and the exact wording of the usage dialog. Both banner
// tests pass their text through one helper, which cuts at each CR LF and expects nothing to be
// left after the last one; an unfinished last line is reported there and is missing from the
// returned lines. The dialog text is compared whole, since it ends without a CR LF.
static std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0, end;
    while ((end = text.find("\r\n", start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    EXPECT_EQ(start, text.size()) << "text must end in CR LF";
    return lines;
}

TEST(Banner, FourLinesOf77BytesWithTheirColumns)
{
    std::vector<std::string> lines = Lines(BannerText());
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), 77u);
    // {line, column (from 1), byte}
    const struct { int Line, Column; unsigned char Byte; } Cells[] = {
        {0, 1, 0xDA}, {0, 2, 0xC4}, {0, 3, 0xC4}, {0, 4, 0xFE}, {0, 6, 0xFE}, {0, 7, 0xC4},
        {0, 33, 0xC4}, {0, 76, 0xC4}, {0, 77, 0xB7},
        {1, 1, 0xB3}, {1, 33, 0xB3}, {1, 48, 0xB3}, {1, 77, 0xBA},
        {2, 1, 0xB3}, {2, 33, 0xB3}, {2, 48, 0xB3}, {2, 77, 0xBA},
        {3, 1, 0xD4}, {3, 2, 0xCD}, {3, 76, 0xCD}, {3, 77, 0xBC},
    };
    // Columns count from 1, so column 33 is index 32. The cast matters where char is signed: 0xDA
    // would otherwise compare as a negative number.
    for (const auto& cell : Cells)
        EXPECT_EQ(static_cast<unsigned char>(lines[cell.Line][cell.Column - 1]), cell.Byte)
            << "line " << cell.Line + 1 << " column " << cell.Column;
    EXPECT_EQ(lines[1].substr(1, 31), " VX Hdrmend (POSIX version)    ");
    EXPECT_EQ(lines[1].substr(33, 14), " Version 1.02 ");
    EXPECT_EQ(lines[1].substr(48, 8), " EMail: ");
    EXPECT_EQ(lines[2].substr(48, 8), " Web:   ");
    EXPECT_NE(lines[1][56], ' ') << "address starts in column 57";
    EXPECT_NE(lines[2][56], ' ') << "address starts in column 57";
    // Five blanks, four digits and five blanks fill the 14 bytes between the bars in columns 33
    // and 48.
    EXPECT_EQ(lines[2].substr(33, 5), "     ");
    EXPECT_EQ(lines[2].substr(42, 5), "     ");
    for (char digit : lines[2].substr(38, 4))
        EXPECT_TRUE(digit >= '0' && digit <= '9');
    // The inner cells start at columns 2, 34 and 49 and are 31, 14 and 28 wide, which leaves out
    // the bars.
    for (int line = 1; line <= 2; line++)
        for (int column : {2, 34, 49})
            for (int i = column - 1; i < column - 1 + (column == 34 ? 14 : column == 2 ? 31 : 28); i++)
                EXPECT_TRUE(lines[line][i] >= 0x20 && lines[line][i] < 0x7F);
}

TEST(Banner, UsageDialogTextEndsWithTheWebMarkAlone)
{
    std::string text = UsageDialogText();
    std::string rule(41, '-');
    std::string expected = "Hdrmend 1.02, POSIX version\r\n" + rule + "\r\n" +
                           "This utility checks and may correct some damaged DBF files\r\n"
                           "This program is provided \"AS IS\" without warranty of any kind\r\n"
                           "\r\n"
                           "Usage: hdrmend  FileName.DBF  [/F]\r\n" + rule + "\r\n" + WebMark;
    EXPECT_EQ(text, expected);
    // The comparison above has WebMark on both sides, so it would pass with an empty one too.
    EXPECT_FALSE(std::string(WebMark).empty());
}

TEST(Banner, Utf8FormChangesOnlyTheBoxCharacters)
{
    std::string utf8 = BannerAsUtf8(BannerText());
    std::vector<std::string> lines = Lines(utf8);
    ASSERT_EQ(lines.size(), 4u);
    // Six characters of three bytes each. This also fixes column 5, which the cell table leaves
    // out.
    EXPECT_EQ(lines[0].substr(0, 3 * 6), "\u250C\u2500\u2500\u25A0\u25A0\u25A0");
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "\u2556");
    EXPECT_EQ(lines[1].substr(0, 3), "\u2502");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "\u2551");
    EXPECT_EQ(lines[3].substr(0, 6), "\u2558\u2550");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 3), "\u255D");
    // Every box byte became three bytes; nothing else changed.
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), 77u + 2 * (line == lines[0] || line == lines[3] ? 77u : 4u));
    // 0xE9 is above ASCII but no box byte, so it stays a single byte.
    EXPECT_EQ(BannerAsUtf8("plain \xE9 text\r\n"), "plain \xE9 text\r\n");
}
