/*
 * Fills the marks in one pass, so a %1 inside an inserted name stays text.
 */
#include "Say.h"

std::string Say(const char* words, const TSaid& said)
{
    std::string text;
    for (const char* at = words; *at; at++) {
        // A % that ends the words meets the closing null and is copied.
        if (at[0] != '%' || at[1] < '0' || at[1] > '5') {
            text += *at;
            continue;
        }
        char mark = *++at;
        if (mark == '0')
            text += said.Name;
        else if (mark == '5')
            text += said.Reason;
        else
            text += std::to_string(said.Numbers[mark - '1']);
    }
    return text;
}
