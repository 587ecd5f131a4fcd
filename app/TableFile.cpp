// A table that cannot be written can still be checked: an open for reading and
// writing would turn a read-only file, medium or share into "Cannot open file".
#include "TableFile.h"

#include "../platform/Platform.h"
#include "../table/DbfHeader.h"
#include "../table/Fields.h"

#include <algorithm>
#include <cstring>

bool OpenTable(const std::string& path, bool& writable)
{
    TTableOpen opened = OsOpenTable(path, true);
    writable = opened == toOpened;
    if (opened == toNotWritable)
        opened = OsOpenTable(path, false);
    return opened == toOpened;
}

TLook LookAtTable(std::vector<unsigned char>& headerBytes, TTailScan& tail)
{
    static const TTableReader Reader = {OsReadTable, OsTableDataRanges};
    std::int64_t length = 0;
    if (!OsTableLength(length))
        return lkFailed;
    std::int64_t wanted = std::max<std::int64_t>(DbfHeaderBytes, std::min<std::int64_t>(Header.HeaderSize, length));
    headerBytes.assign(static_cast<std::size_t>(wanted), 0);
    long got = OsReadTable(0, headerBytes.data(), headerBytes.size());
    if (got < 0)
        return lkFailed;
    unsigned char first[DbfHeaderBytes];
    EncodeHeader(Header, first);
    if (length != FileSize || got != wanted || std::memcmp(first, headerBytes.data(), sizeof first) != 0)
        return lkChanged;
    // Binary number fields make a slot of zeros a possible record of zeros.
    bool zerosAreValues = headerBytes.size() >= Header.HeaderSize && Header.HeaderSize > 0 &&
                          ZerosAreValues(headerBytes.data(), Header.HeaderSize);
    tail = ScanTail(Header, FileSize, Reader, zerosAreValues);
    return tail.Read ? lkSame : lkFailed;
}
