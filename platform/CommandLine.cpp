// Pure, so that it is tested on every build host; only the Win32 layer uses it.
#include "CommandLine.h"

std::vector<std::wstring> SplitCommandLine(const wchar_t* line)
{
    std::vector<std::wstring> words;
    std::wstring word;
    bool quoted = false;
    for (const wchar_t* p = line; *p; p++) {
        if (*p == L'"')
            quoted = !quoted;
        else if (static_cast<unsigned>(*p) <= 0x20 && !quoted) {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else
            word += *p;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}
