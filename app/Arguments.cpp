// "/F" is the switch in both builds: batch files and scripts written for the
// first versions put it after the table. Every other argument that begins like
// a switch of the platform is a mistake to be told, never a table to open nor
// a switch to pass over in silence.
#include "Arguments.h"

#include <cctype>
#include <cstring>

// Windows switches are the same in any case, as its own tools' are.
static bool SameSwitch(const std::string& word, const char* form, const TBuildNames& names)
{
    if (!form || word.size() != std::strlen(form))
        return false;
    for (std::size_t i = 0; i < word.size(); i++)
        if (word[i] != form[i] &&
            (names.SwitchMark != '/' || std::toupper(static_cast<unsigned char>(word[i])) != form[i]))
            return false;
    return true;
}

static bool IsOneOf(const std::string& word, const char* const* forms, std::size_t count)
{
    for (std::size_t i = 0; i < count && forms[i]; i++)
        if (word == forms[i])
            return true;
    return false;
}

// The words are taken, not copied: a folder's thousands of names are moved
// on to the tables.
TArguments ReadArguments(std::vector<std::string> words, const TBuildNames& names)
{
    TArguments arguments;
    arguments.Tables.reserve(words.size());
    bool switches = true;
    for (std::size_t n = 0; n < words.size(); n++) {
        std::string& word = words[n];
        // Every switch of either build begins with one of these two; a folder
        // of thousands of names goes past the forms at once.
        if (!switches || (word[0] != '/' && word[0] != '-'))
            arguments.Tables.push_back(std::move(word));
        else if (word == "/F" || word == "/f")
            arguments.Force = true;
        else if (SameSwitch(word, names.NoUndo, names)) {
            arguments.NoUndo = true;
            arguments.NoUndoWord = word;
        } else if (SameSwitch(word, names.Scan, names)) {
            arguments.Scan = true;
            arguments.ScanWord = word;
        } else if (SameSwitch(word, names.Undo, names)) {
            // The word after it is the undo file, whatever it begins with.
            arguments.UndoSwitches++;
            if (n + 1 >= words.size())
                arguments.UndoWithoutFile = true;
            else if (!arguments.Undo) {
                arguments.Undo = true;
                arguments.UndoFile = words[++n];
            } else
                ++n;
        } else if (names.EndOfSwitches && word == names.EndOfSwitches)
            switches = false;
        else if (IsOneOf(word, names.CheckOnly, 3)) {
            arguments.CheckOnly = true;
            arguments.CheckOnlyWord = word;
        } else if (IsOneOf(word, names.Json, 3)) {
            arguments.Json = true;
            arguments.JsonWord = word;
        } else if (IsOneOf(word, names.Help, 3))
            arguments.Asked = arguments.Asked == cvNone ? cvHelp : arguments.Asked;
        else if (names.Version && word == names.Version)
            arguments.Asked = arguments.Asked == cvNone ? cvVersion : arguments.Asked;
        else if (word[0] == names.SwitchMark) {
            if (arguments.Unknown.empty())
                arguments.Unknown = word;
        } else
            arguments.Tables.push_back(std::move(word));
    }
    return arguments;
}

bool NewSwitchGiven(const TArguments& arguments)
{
    return arguments.CheckOnly || arguments.Json || arguments.UndoSwitches > 0 || arguments.NoUndo;
}

std::string UsageError(const TArguments& arguments, const TBuildNames& names)
{
    const std::string undo = names.Undo ? names.Undo : "";
    if (!arguments.Unknown.empty())
        return "unknown switch " + arguments.Unknown + ", nothing checked";
    if (arguments.CheckOnly && arguments.Force)
        return arguments.CheckOnlyWord + " only checks and /F corrects: give one of them, nothing checked";
    if (arguments.UndoWithoutFile)
        return undo + " needs an undo file, nothing done";
    if (arguments.UndoSwitches > 1)
        return undo + " takes one undo file, nothing done";
    if (arguments.Undo && arguments.Json)
        return undo + " cannot go with " + arguments.JsonWord + ", nothing done";
    if (arguments.Undo && arguments.CheckOnly)
        return undo + " cannot go with " + arguments.CheckOnlyWord + ", nothing done";
    if (arguments.Undo && arguments.NoUndo)
        return undo + " cannot go with " + arguments.NoUndoWord + ", nothing done";
    if (arguments.Undo && arguments.Scan)
        return undo + " cannot go with " + arguments.ScanWord + ", nothing done";
    if (arguments.Undo && !arguments.Tables.empty())
        return undo + " takes one undo file and no table, nothing done";
    if (!arguments.Undo && arguments.Tables.empty() && NewSwitchGiven(arguments))
        return "no table named, nothing checked";
    return std::string();
}
