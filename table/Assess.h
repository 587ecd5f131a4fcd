// One assessment of an open table: what its length and its bytes say, decided
// here once, so that app/ only reports, asks and acts. A length that agrees
// with the count is no proof: the end is looked at cheaply first, and only
// where it is in doubt are the records judged. Pure: the header, the size and
// the ways to read the table in, the assessment out.
#pragma once

#include "DbfHeader.h"
#include "Identity.h"
#include "Model.h"
#include "Plan.h"
#include "Scan.h"
#include "TableReader.h"
#include "Verdict.h"

#include <cstdint>
#include <vector>

// Where a look stopped: the cheap look at the end could not read it, the
// table changed under the look (its length or header bytes), a read of the
// judge failed, or a read of the scan did (the check's own looks went well).
enum TLookFailure { lfNone, lfEnd, lfChanged, lfRead, lfScan };

// How the assessment reaches the table beyond its first read: the records
// through Reader, and the header with as much after it as a field list may
// reach through Prefix: the start the table's open read, or where that open
// has read none, read now, its length and first 12 bytes held to the first
// read's (its result: lfNone, lfChanged where they are no longer those of the
// first read, lfRead where it could not be read).
struct TTableAccessors {
    TTableReader Reader;
    TLookFailure (*Prefix)(void* context, std::vector<unsigned char>& bytes);
    void* Context;
};

struct TAssessment {
    TLookFailure Failure = lfNone;
    // Nothing to correct: the verdict then is the report's, sound.
    bool Sound = false;
    TVerdict Verdict = {};
    // What the judge read, where it read the table (Prefix: the bytes it
    // read them from).
    std::vector<unsigned char> Prefix;
    TEvidence Evidence;
    // What a record of this table looks like, for the scan as for the judge:
    // the judge's model, where it read the records (Modelled); where it did
    // not, the scan learns the field list's model from the table's start.
    bool Modelled = false;
    TRecordModel Model;
    // Where not sound: what a correction would write, or why none can be made.
    TRepairPlan Plan;
    // Where the scan was asked for and read every record: its findings.
    bool Scanned = false;
    TScanResult Scan;
};

// What the run asks of the assessment: whether a correction could be written
// and locked (as PlanRepair), and whether every record is scanned after the
// check, with a progress callback or none.
struct TAssessAsk {
    bool Writable = true, Lockable = true;
    bool Scan = false;
    TScanProgress Progress = nullptr;
};

// whole: the table's start as the open read it, as far as a field list may
// reach (the whole table where it is no longer), or empty.
TAssessment Assess(const TDbfHeader& header, std::int64_t size, const std::vector<unsigned char>& whole,
                   const TTableAccessors& table, const TAssessAsk& ask);

// What the look before a correction's first write knows beyond the table's
// accessors: whether the table was opened again after a question (its
// accessors then have read nothing of the new open yet, so that its start
// is read anew and held to the first read), the
// identity of the file checked and of the file open now, and how to read its
// length and first 12 bytes again after a flush (lfChanged where they are no
// longer those of the check, lfRead where they could not be read).
struct TConfirmAsk {
    bool Reopened = false;
    TFileIdentity Checked = {}, Now = {};
    TLookFailure (*Again)(void* context) = nullptr;
};

// The one rule by which the table about to be cut is still the table
// checked. After a question (Reopened): the same file, assessed again on its
// new open with the same result: the same header bytes, records kept, end
// mark to write and refusal (checked then holds that assessment). Then, in
// every case, its length and first 12 bytes read again, and its end judged
// again under the model the check learned, through a reader that sees holes
// as holes: what is about to be cut was taken for zeros and must be seen to
// be zeros. lfChanged where it is no longer the table checked; lfRead or
// lfEnd where it could not be read.
TLookFailure Confirm(const TDbfHeader& header, std::int64_t size, TAssessment& checked, const TTableAccessors& table,
                     const TAssessAsk& ask, const TConfirmAsk& confirm);
