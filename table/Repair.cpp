// Order of the changes: the 12 header bytes, the end-of-file byte after the last
// whole record, the new length, then a flush to stable storage. Only after all of
// them does the user hear "Ok". Nothing is retried or rolled back: each failure
// is reported where it happens, and the next check shows what the file holds.
#include "Repair.h"

#include "Check.h"
#include "FileSize.h"
#include "../app/Console.h"
#include "../app/Notices.h"
#include "../platform/Platform.h"

#include <cstring>
#include <limits>

TRepairPlan PlanRepair(const TDbfHeader& header, std::int64_t fileSize)
{
    TRepairPlan plan = {rfNone, 0, 0};
    if (header.RecordSize == 0)
        plan.Refusal = rfNoRecordSize;
    // The 12 bytes we rewrite must lie inside the header, never over a record.
    else if (header.HeaderSize < DbfHeaderBytes)
        plan.Refusal = rfSmallHeader;
    else if (fileSize < header.HeaderSize)
        plan.Refusal = rfShortFile;
    if (plan.Refusal != rfNone)
        return plan;
    // Every byte after the header counts here, the old end-of-file byte too: a
    // partial record keeps its slot only when it is whole, and the marker is
    // written anew after the last whole record.
    std::int64_t count = (fileSize - header.HeaderSize) / header.RecordSize;
    if (count > std::numeric_limits<std::int32_t>::max()) {
        plan.Refusal = rfTooManyRecords;
        return plan;
    }
    plan.NewCount = static_cast<std::int32_t>(count);
    plan.MarkerOffset = header.HeaderSize + count * header.RecordSize;
    return plan;
}

const char* RefusalText(TRefusal refusal)
{
    switch (refusal) {
    case rfNoRecordSize: return "Cannot correct: the record size is 0";
    case rfSmallHeader: return "Cannot correct: the header size is below 12 bytes";
    case rfShortFile: return "Cannot correct: the file is shorter than its header";
    case rfTooManyRecords: return "Cannot correct: more records than the header can count";
    case rfNone: break;
    }
    return "";
}

// The file must still be what the check saw: a record appended while the
// question waited would otherwise be cut off with the old length.
static bool StillAsChecked(bool& readFailed)
{
    std::int64_t length = 0;
    unsigned char now[DbfHeaderBytes], then[DbfHeaderBytes];
    EncodeHeader(Header, then);
    readFailed = !OsTableLength(length) || OsReadTable(0, now, sizeof now) != DbfHeaderBytes;
    return !readFailed && length == FileSize && std::memcmp(now, then, sizeof now) == 0;
}

// The notice comes while the table is still open and locked, so that nothing
// else writes to it before the user has read what state it was left in.
static void FailOpen(const char* message)
{
    ReportMessage(message, dkError);
    OsCloseTable();
}

void RepairHeader()
{
    TRepairPlan plan = PlanRepair(Header, FileSize);
    if (plan.Refusal != rfNone) {
        ReportMessage(RefusalText(plan.Refusal), dkError);
        return;
    }
    if (!ForceFix && OsShowDialog(Report + "  Correct this error?", dkWarning, dbYesNo) != daYes) {
        Out(LineEnd);
        return;
    }
    if (!OsOpenTable(OsArg(1))) {
        ReportMessage("Cannot open file", dkError);
        return;
    }
    bool readFailed = false;
    if (!StillAsChecked(readFailed)) {
        FailOpen(readFailed ? "File read error" : "File changed since the check, nothing corrected");
        return;
    }
    Header.RecordCount = plan.NewCount;
    unsigned char bytes[DbfHeaderBytes];
    EncodeHeader(Header, bytes);
    const unsigned char Marker = 0x1A;
    if (!OsWriteTable(0, bytes, sizeof bytes) || !OsWriteTable(plan.MarkerOffset, &Marker, 1)) {
        FailOpen("File write error");
        return;
    }
    if (!OsSetTableLength(plan.MarkerOffset + 1)) {
        FailOpen("Truncate error");
        return;
    }
    if (!OsSyncTable()) {
        FailOpen("File write error");
        return;
    }
    // A close that fails after a good flush may still have lost data on some
    // file systems (NFS reports write-back errors here): no "Ok" then either.
    if (!OsCloseTable()) {
        ReportMessage("File write error", dkError);
        return;
    }
    ReportMessage("Ok, error corrected", dkInformation);
    Out(LineEnd);
}
