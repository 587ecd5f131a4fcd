// Fault injection points of the platform layer. The product build compiles every
// point to "no fault"; the test build (hdrmend-faults) fails the Nth call of a
// named operation, as the HDRMEND_FAULT variable asks (see Faults.cpp).
#pragma once

enum TFault { fNone, fFail, fShort, fDenied };

#ifdef HDRMEND_FAULTS
TFault OsFaultAt(const char* operation);
#else
inline TFault OsFaultAt(const char*) { return fNone; }
#endif
