// The banner is drawn with code page 437 box characters, written as the raw
// bytes: single lines on the top and left edges, double on the right and
// bottom, separators in columns 33 and 48, both addresses from column 57.
#include "Banner.h"

#include "Console.h"

const char* const WebMark = "hdrmend.example.org";

static const char* const Mail = "hdrmend@example.org";
static const char* const Web = "hdrmend.example.org";
static const char* const Notice = "(C) hdrmend developers";
static const char* const NoticeYear = "2026";

// Fills text with blanks up to width bytes; the texts above are all short enough.
static std::string Cell(const std::string& text, std::size_t width)
{
    return text + std::string(width - text.size(), ' ');
}

std::string BannerText()
{
    const char Light = '\xB3', DoubleRight = '\xBA';
    std::string top = std::string("\xDA") + std::string(2, '\xC4') + std::string(3, '\xFE') +
                      std::string(70, '\xC4') + '\xB7';
    std::string name = Light + Cell(" VX Hdrmend (Win version)", 31) + Light + " Version 1.02 " +
                       Light + Cell(std::string(" EMail: ") + Mail, 28) + DoubleRight;
    std::string notice = Light + Cell(std::string(" ") + Notice, 31) + Light +
                         "     " + NoticeYear + "     " + Light +
                         Cell(std::string(" Web:   ") + Web, 28) + DoubleRight;
    std::string bottom = std::string("\xD4") + std::string(75, '\xCD') + '\xBC';
    return top + LineEnd + name + LineEnd + notice + LineEnd + bottom + LineEnd;
}

std::string UsageConsoleText()
{
    return std::string("  Usage :> hdrmend.exe  FileName.DBF  [/F]") + LineEnd +
           "  /F - optional parameter == fix errors without user confirmation" + LineEnd;
}

std::string UsageDialogText()
{
    const std::string Rule(41, '-');
    return std::string("Hdrmend 1.02, Windows version") + LineEnd + Rule + LineEnd +
           "This utility checks and may correct some damaged DBF files" + LineEnd +
           "This program is provided \"AS IS\" without warranty of any kind" + LineEnd +
           LineEnd +
           "Usage: hdrmend.exe  FileName.DBF  [/F]" + LineEnd + Rule + LineEnd + WebMark;
}
