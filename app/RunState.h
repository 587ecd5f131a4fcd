// The run's options, read once from the command line and never changed, and
// what the run learns as it goes. Both are values handed down; nothing of a
// table's part is kept anywhere else.
#pragma once

#include "Outcome.h"
#include "Shapes.h"
#include "TableResult.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

struct TRunOptions {
    bool ForceFix = false;           // /F: corrected without asking
    bool CheckOnly = false;          // -n (/N): every table only read, nothing written, nobody asked
    bool ScanAsked = false;          // --scan (/S): every record read too
    bool Json = false;               // --json (/J): JSON lines, the report not written
    bool KeepUndoFiles = true;       // false with --no-undo (/NOUNDO)
    // Two tables or more in the run: what went well needs no dialog each
    // time, the console and the summary say it.
    bool SeveralTables = false;
};

// A table the run has opened: the name it was first opened under, and what
// became of it, for a later name of the same table.
struct TOpenedTable {
    std::string Path;
    TTableChange Change = tcNone;
    TTableOutcome Outcome = ocNone;
};

// What makes a file this file: its volume and its file number.
typedef std::pair<std::uint64_t, std::uint64_t> TFileKey;

struct TRunState {
    // Whether the exit status tells the outcomes apart: always on POSIX; on
    // Windows where a switch the first versions did not have was given,
    // since no batch file written for them can rely on its 0. Set when the
    // command line is read.
    bool StatusPerOutcome = false;
    // "All" answered: this table and every one after it is corrected as
    // under /F.
    bool All = false;
    std::size_t TablesLeft = 0;      // tables of the run after the one at hand
    int Bits = 0;                    // the exit status's bits so far (Status.h)
    // The table at hand when a console write fails: what its correction did,
    // and its outcome, for the one line on standard error and the status.
    TTableChange Change = tcNoTable;
    TTableOutcome Outcome = ocNone;
    TShapeFolders ShapeFolders;
    // The tables opened so far, by their files (device and inode; volume
    // and file index) as their opens learned them: a table named twice is
    // checked once, under the name that came first.
    std::map<TFileKey, TOpenedTable> Opened;
};

// Hands the table's change and outcome to the run's state on every way out
// of its scope, a failed console write too.
struct TKeepTable {
    TRunState& Run;
    const TTableResult& Result;
    TKeepTable(const TKeepTable&) = delete;
    ~TKeepTable()
    {
        Run.Change = Result.Change;
        Run.Outcome = Result.Outcome;
    }
};

// One table's way through the run.
struct TTableRun {
    const TRunOptions& Options;
    TRunState& Run;
    TTableResult Result;

    // Corrected without a question: /F, or "All" answered before.
    bool Forced() const { return Options.ForceFix || Run.All; }
};
