// The full scan, on request: every record slot the count vouches for is read,
// and the records a crash damaged inside the table are named: those a lost
// page or sector left as zeros, and those that are not where the header's
// sizes put them. Nothing here mends anything; it only tells. Pure: the
// header, the record model the check learned (its field list) and a reader
// in, the findings out.
#pragma once

#include "DbfHeader.h"
#include "Model.h"
#include "TableReader.h"

#include <cstdint>
#include <string>
#include <vector>

// A lost page or sector: whole 512-byte blocks of the file, from a block's
// boundary, that hold nothing but zeros where this table's records always
// hold data. skMisplaced: records whose flag or fields, by the table's own
// conventions, say the bytes there are not the record the header puts there.
enum TScanKind { skLost, skMisplaced };

// Why the records are taken for misplaced: either or both.
const unsigned ScanByFlag = 1, ScanByForms = 2;

struct TScanRun {
    TScanKind Kind;
    std::int64_t First, Last;      // record numbers, from 1
    std::int64_t From = 0, To = 0; // skLost: the zeros, file offsets [From, To)
    unsigned Evidence = 0;         // skMisplaced: ScanByFlag, ScanByForms
};

struct TScanResult {
    bool Read = true;              // false: a read failed, nothing is known
    std::vector<TScanRun> Runs;    // in record order; at most MostScanRuns
    std::int64_t RunsLeftOut = 0;  // the runs beyond those kept
};

const std::size_t MostScanRuns = 1000;

// How far the scan has come, for a progress line: bytes read of all.
typedef void (*TScanProgress)(std::int64_t done, std::int64_t total);

// Reads the first `slots` record slots (those the count vouches for and the
// file holds whole, fewer where the check keeps fewer) in large reads, each
// byte once; twice where blocks of zeros must be judged.
TScanResult ScanRecords(const TDbfHeader& header, const TRecordModel& model, const TTableReader& reader,
                        std::int64_t slots, TScanProgress progress = nullptr);

// The slots a scan reads: those the count vouches for, as far as the file
// holds them whole.
std::int64_t ScannedSlots(const TDbfHeader& header, std::int64_t fileSize);

// The words of a run after its record numbers, as the report and the JSON
// line give them: "zeros from offset 12288 to 16384, their data lost".
std::string ScanRunWords(const TScanRun& run);
// The whole line's text, without indent or line end: "records 151 to 176: " and the words.
std::string ScanRunText(const TScanRun& run);
