// Fault injection points of the platform layer. The product build compiles every
// point to "no fault"; the test build (hdrmend-faults) fails the Nth call of a
// named operation, as the HDRMEND_FAULT variable asks (see Faults.cpp).
#pragma once

#include "Platform.h"

enum TFault { fNone, fFail, fShort, fDenied, fHole, fNoLock, fChanged, fNoIdentity };

#ifdef HDRMEND_FAULTS
TFault OsFaultAt(const char* operation);
#else
inline TFault OsFaultAt(const char*) { return fNone; }
#endif

// The open's injection point, the same on every OS: "open@N" fails the open,
// "open@N=rofs" fails an open for writing as a read-only file system does (an
// open for reading then goes ahead). True when a fault decides the open.
inline bool OsOpenFaulted(bool forWriting, TTableOpen& result)
{
    TFault fault = OsFaultAt("open");
    if (fault == fNone || (fault == fDenied && !forWriting))
        return false;
    result = fault == fDenied ? toNotWritable : toFailed;
    return true;
}
