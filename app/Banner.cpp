// The banner is drawn with code page 437 box characters, written as the raw
// bytes: single lines on the top and left edges, double on the right and
// bottom, separators in columns 33 and 48, both addresses from column 57.
#include "Banner.h"

#include "Console.h"
#include "../platform/Platform.h"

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
    std::string name = Light + Cell(std::string(" ") + OsBuildNames().Banner, 31) + Light + " Version 1.02 " +
                       Light + Cell(std::string(" EMail: ") + Mail, 28) + DoubleRight;
    std::string notice = Light + Cell(std::string(" ") + Notice, 31) + Light +
                         "     " + NoticeYear + "     " + Light +
                         Cell(std::string(" Web:   ") + Web, 28) + DoubleRight;
    std::string bottom = std::string("\xD4") + std::string(75, '\xCD') + '\xBC';
    return top + LineEnd + name + LineEnd + notice + LineEnd + bottom + LineEnd;
}

std::string UsageConsoleText()
{
    return std::string("  Usage :> ") + OsBuildNames().Command + "  FileName.DBF  [/F]" + LineEnd +
           "  /F - optional parameter == fix errors without user confirmation" + LineEnd;
}

std::string UsageDialogText()
{
    const std::string Rule(41, '-');
    return std::string("Hdrmend 1.02, ") + OsBuildNames().Dialog + LineEnd + Rule + LineEnd +
           "This utility checks and may correct some damaged DBF files" + LineEnd +
           "This program is provided \"AS IS\" without warranty of any kind" + LineEnd +
           LineEnd +
           "Usage: " + OsBuildNames().Command + "  FileName.DBF  [/F]" + LineEnd + Rule + LineEnd + WebMark;
}

std::string BannerAsUtf8(const std::string& banner)
{
    // The code page 437 box characters the banner uses, and their UTF-8 form.
    static const struct { unsigned char Byte; const char* Utf8; } Box[] = {
        {0xDA, "\u250C"}, {0xC4, "\u2500"}, {0xFE, "\u25A0"}, {0xB7, "\u2556"}, {0xB3, "\u2502"},
        {0xBA, "\u2551"}, {0xD4, "\u2558"}, {0xCD, "\u2550"}, {0xBC, "\u255D"},
    };
    std::string text;
    for (char c : banner) {
        const char* utf8 = nullptr;
        for (const auto& box : Box)
            if (static_cast<unsigned char>(c) == box.Byte)
                utf8 = box.Utf8;
        if (utf8)
            text += utf8;
        else
            text += c;
    }
    return text;
}
