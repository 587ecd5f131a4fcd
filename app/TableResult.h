// What one table's part of the run told: gathered while it runs, and what the
// report's closing notes, the JSON line, the summary and the exit status are
// made of. A fresh one for every table, so nothing leaks into the next.
#pragma once

#include "Outcome.h"
#include "../table/DbfHeader.h"
#include "../table/Scan.h"
#include "../table/Verdict.h"

#include <cstdint>
#include <string>

// Why a table was not corrected, where it was not: the question answered No,
// nobody to ask it of, only checked (-n), or the table changed meanwhile.
enum TNotCorrected { ncNone, ncDeclined, ncNobodyToAsk, ncCheckOnly, ncChanged };

struct TTableResult {
    // ocNone until it has one; a path that leaves none counts as "not opened
    // or read", never as sound.
    TTableOutcome Outcome = ocNone;
    TTableChange Change = tcNone;
    std::string Path;                 // as named
    // The name names a table this run opened before: nothing of it is told
    // but that, and it is not counted again.
    bool SameTable = false;
    // The table's file name as the report shows it, and as it goes to the
    // console (the console's own code page on Windows).
    std::string Shown, ShownOut;
    bool HeaderRead = false;
    TDbfHeader Header = {};           // as read, before any correction
    std::int64_t SizeBefore = 0;
    bool Judged = false;
    TVerdict Verdict = {};
    std::string Refusal;              // the refusal's words, where refused
    std::string OpenFailure;          // the system's words, where not opened or read
    TNotCorrected NotCorrected = ncNone;
    // What the correction drops that held data (a record never finished) or
    // writes back (the end mark over a flag), in the note's words; empty
    // where nothing.
    std::string Dropped;
    bool Scanned = false;             // --scan: every record read, the findings in Scan
    TScanResult Scan;
    // The report as the dialogs show it: the question and the findings'
    // notice stand under it.
    std::string Report;
    // The undo file the correction kept beside the table: its name, and the
    // same with the table's folder in front, as the table's name gave it.
    std::string UndoKept, UndoKeptPath;
};
