// The first 12 bytes of a DBF table, in and out of their byte order: what
// hdrmend first reads of a table, and what a repair writes back.
#pragma once

#include "Dbf.h"

// Little-endian on every host.
TDbfHeader DecodeHeader(const unsigned char bytes[DbfHeaderBytes]);
void EncodeHeader(const TDbfHeader& header, unsigned char bytes[DbfHeaderBytes]);
