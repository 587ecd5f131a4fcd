// The command line as the tool reads it: the switch, help or version, an
// unknown switch, and the tables in the order given. Pure, so that every form
// is tested on every build host.
#pragma once

#include "../platform/Platform.h"

#include <string>
#include <vector>

// An argument that asks for help or the version in this build's own
// convention (--help, /?) instead of naming a table.
enum TConvention { cvNone, cvHelp, cvVersion };

struct TArguments {
    std::vector<std::string> Tables;
    bool Force = false;           // "/F" or "/f" anywhere before the end of switches
    bool CheckOnly = false;       // -n (/N on Windows): look, never write
    bool Json = false;            // --json (/J on Windows): one JSON line per table
    TConvention Asked = cvNone;
    std::string Unknown;          // the first argument that is no switch of ours, or empty
    bool Undo = false;            // the undo switch, with the file after it in UndoFile
    std::string UndoFile;
    bool NoUndo = false;
    int UndoSwitches = 0;         // how often the undo switch came, with its file or without
    bool UndoWithoutFile = false; // the undo switch the last word
    // The switches as typed, for the words of a usage error.
    std::string CheckOnlyWord, JsonWord, NoUndoWord, ScanWord;
    bool Scan = false;            // --scan (/S on Windows): every record read too
};

TArguments ReadArguments(std::vector<std::string> words, const TBuildNames& names);

// True where a switch the first versions did not have was given (-n, --json,
// --undo, --no-undo and their Windows forms): such a run has no old batch
// file to keep faith with, and its exit status may tell the outcomes apart.
bool NewSwitchGiven(const TArguments& arguments);

// What is wrong with the command line, in words that name it ("unknown
// switch -x, nothing checked"), or empty where nothing is, or where the only
// thing wrong is that no table was named in the first versions' forms (the
// usage alone says that).
std::string UsageError(const TArguments& arguments, const TBuildNames& names);
