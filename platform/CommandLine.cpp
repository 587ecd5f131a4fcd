// Pure, so that it is tested on every build host; only the Win32 layer uses it.
#include "CommandLine.h"

std::vector<std::string> SplitCommandLine(const char* line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p; p++) {
        if (*p == '"')
            quoted = !quoted;
        else if (*p <= 0x20 && !quoted) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else
            word += static_cast<char>(*p);
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}
