// nlohmann-json does the escaping. A name is bytes: where they are not UTF-8,
// "name" shows them with U+FFFD in place of each bad byte, so the line stays
// valid JSON, and "name_hex" gives the bytes themselves, for the script that
// must find the file again.
#include "JsonLines.h"

#include "Report.h"
#include "../platform/Platform.h"

#include <nlohmann/json.hpp>

// Keys in the order written, as a reader of the line expects them.
using TJson = nlohmann::ordered_json;

static TJson NotCorrectedWords(TNotCorrected why)
{
    switch (why) {
    case ncDeclined: return "declined";
    case ncNobodyToAsk: return "nobody to ask";
    case ncCheckOnly: return "check only";
    case ncChanged: return "changed";
    case ncNone: break;
    }
    return nullptr;
}

static TJson Number(bool known, std::int64_t value)
{
    return known ? TJson(value) : TJson(nullptr);
}

static TJson Text(const std::string& text)
{
    return text.empty() ? TJson(nullptr) : TJson(text);
}

static std::string Line(const TJson& object)
{
    return object.dump(-1, ' ', false, TJson::error_handler_t::replace) + "\n";
}

static bool IsUtf8(const std::string& text)
{
    try {
        (void)TJson(text).dump();
        return true;
    } catch (const TJson::type_error&) {
        return false;
    }
}

static std::string Hex(const std::string& bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += Digits[c >> 4];
        hex += Digits[c & 15];
    }
    return hex;
}

std::string JsonTableLine(const std::string& name, const TTableResult& facts, std::int64_t sizeAfter,
                          std::int64_t shapes)
{
    TTableOutcome outcome = facts.Outcome;
    const std::string& undo = facts.UndoKept;
    // A file shorter than its header holds no records to count: the report's
    // arithmetic then gives numbers below zero that count nothing. -1 bytes
    // left over is a count: the end-of-file byte is missing.
    bool counted = facts.Judged && facts.Verdict.Countable && facts.Verdict.RealCount >= 0 &&
                   facts.Verdict.Remainder >= -1;
    TJson object = TJson::object();
    object["name"] = name;
    if (!IsUtf8(name))
        object["name_hex"] = Hex(name);
    object["outcome"] = OutcomeWords(outcome);
    object["not_corrected"] = outcome == ocNotCorrected ? NotCorrectedWords(facts.NotCorrected) : TJson(nullptr);
    // The header holds the count unsigned, as dBASE reads it.
    object["header_count"] =
        Number(facts.HeaderRead, static_cast<std::int64_t>(static_cast<std::uint32_t>(facts.Header.RecordCount)));
    object["count_found"] = Number(counted, facts.Verdict.RealCount);
    object["bytes_left_over"] = Number(counted, facts.Verdict.Remainder);
    object["size_before"] = Number(facts.HeaderRead, facts.SizeBefore);
    object["size_after"] = Number(sizeAfter >= 0, sizeAfter);
    object["refusal"] = Text(outcome == ocRefused ? facts.Refusal : std::string());
    object["shapes"] = Number(shapes >= 0, shapes);
    object["reason"] = Text(outcome == ocNotOpened ? facts.OpenFailure : std::string());
    // Named as the table is: in the table's folder, as the name gave it.
    std::string folder = FolderOfPath(name, OsFolderSeparators());
    std::string undoPath = undo.empty() ? undo : folder + undo;
    object["undo"] = Text(undoPath);
    if (!IsUtf8(undoPath))
        object["undo_hex"] = Hex(undoPath);
    bool planned = outcome == ocCorrected || outcome == ocNotCorrected;
    object["dropped"] = Text(planned ? facts.Dropped : std::string());
    // Only where the scan was asked for: a line without it reads as before.
    if (facts.Scanned) {
        object["scan"] = TJson::array();
        for (const TScanRun& run : facts.Scan.Runs)
            object["scan"].push_back(TJson{{"first", run.First}, {"last", run.Last}, {"what", ScanRunWords(run)}});
    }
    return Line(object);
}

std::string JsonSummaryLine(const std::vector<TTableOutcome>& outcomes, int status)
{
    TJson object = TJson::object();
    object["tables"] = outcomes.size();
    for (TTableOutcome kind : OutcomeOrder) {
        std::size_t count = 0;
        for (TTableOutcome outcome : outcomes)
            count += outcome == kind;
        object[OutcomeWords(kind)] = count;
    }
    object["status"] = status;
    return Line(object);
}

std::string JsonUsageLine(const std::string& error, int status)
{
    TJson object = TJson::object();
    object["usage_error"] = error;
    if (!IsUtf8(error))
        object["usage_error_hex"] = Hex(error);
    object["status"] = status;
    return Line(object);
}
