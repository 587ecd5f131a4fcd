// The fixed texts of the tool: banner, usage lines, usage dialog, web mark.
#pragma once

#include <string>

extern const char* const WebMark;

std::string BannerText();          // four lines of 77 bytes, each with CR LF
std::string UsageConsoleText();    // the two usage lines, each with CR LF
std::string UsageDialogText();     // eight lines, no line end after the last
