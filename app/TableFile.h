// The table as the run opens and reads it, beyond the first 12 bytes: every open
// follows the same rules, and every later look makes sure the file is still the
// one the first read measured.
#pragma once

#include "../table/TailScan.h"

#include <string>
#include <vector>

// Opens the table for reading and writing or, when only writing is denied (no
// write permission, a read-only medium), for reading. False: not opened at all.
bool OpenTable(const std::string& path, bool& writable);

enum TLook { lkSame, lkChanged, lkFailed };

// With the table open: reads its whole header (as far as the file reaches) and
// scans its tail. lkChanged when the length or the first 12 bytes are no longer
// those of Header and FileSize.
TLook LookAtTable(std::vector<unsigned char>& headerBytes, TTailScan& tail);
