// The fixed texts of the tool: banner, usage lines, usage dialog, web mark,
// each naming the build it belongs to.
#pragma once

#include <string>

extern const char* const WebMark;

std::string BannerText();          // four lines of 77 bytes, each with CR LF, code page 437
std::string UsageConsoleText();    // the two usage lines, each with CR LF
std::string UsageDialogText();     // eight lines, no line end after the last

// The banner for a terminal that shows Unicode: the box characters as UTF-8,
// every other byte unchanged.
std::string BannerAsUtf8(const std::string& banner);
