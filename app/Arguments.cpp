// "/F" is the switch in both builds: batch files and scripts written for the
// first versions put it after the table. Every other argument that begins like
// a switch of the platform is a mistake to be told, never a table to open nor
// a switch to pass over in silence.
#include "Arguments.h"

static bool IsOneOf(const std::string& word, const char* const* forms, std::size_t count)
{
    for (std::size_t i = 0; i < count && forms[i]; i++)
        if (word == forms[i])
            return true;
    return false;
}

TArguments ReadArguments(const std::vector<std::string>& words, const TBuildNames& names)
{
    TArguments arguments;
    bool switches = true;
    for (const std::string& word : words) {
        if (!switches)
            arguments.Tables.push_back(word);
        else if (word == "/F" || word == "/f")
            arguments.Force = true;
        else if (names.EndOfSwitches && word == names.EndOfSwitches)
            switches = false;
        else if (IsOneOf(word, names.CheckOnly, 3))
            arguments.CheckOnly = true;
        else if (IsOneOf(word, names.Json, 3))
            arguments.Json = true;
        else if (IsOneOf(word, names.Help, 3))
            arguments.Asked = arguments.Asked == cvNone ? cvHelp : arguments.Asked;
        else if (names.Version && word == names.Version)
            arguments.Asked = arguments.Asked == cvNone ? cvVersion : arguments.Asked;
        else if (word[0] == names.SwitchMark) {
            if (arguments.Unknown.empty())
                arguments.Unknown = word;
        } else
            arguments.Tables.push_back(word);
    }
    return arguments;
}
