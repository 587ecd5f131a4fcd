// Taking a correction back. Before the first write to a table, the repair
// keeps every byte it will overwrite or cut in an undo file beside the table
// (table/UndoFile.h has its layout); --undo (/U) puts them back.
#pragma once

#include "RunState.h"
#include "TableFile.h"
#include "../table/Plan.h"

#include <string>

// With the table open and locked, before its first write: writes the undo
// file, flushes it and its folder, and names it in the result. False when it
// could not: the correction is then refused and the notice given, the table
// still locked; it is closed when its scope ends. With --no-undo (/NOUNDO)
// it keeps nothing.
bool KeepUndo(TTableRun& run, TTable& table, const TRepairPlan& plan);

// The note after the table's part that says where its undo file is, or empty.
std::string UndoNote(const TTableResult& result);

// The run of --undo: checks that the table is as the correction left it,
// writes the old bytes back, then removes the undo file.
void UndoCorrection(TTableRun& run, const std::string& undoPath);
