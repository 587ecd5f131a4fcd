// Test build only. HDRMEND_FAULT="operation@N" fails the Nth call of that
// operation; "operation@N=short" lets a write move part of its bytes first,
// "open@N=rofs" fails an open for writing as a read-only file system does, and
// "ranges@N=hole" reports a range as one hole, data or not, as file systems
// have done over data not yet written back, "lock@N=nolck" answers as a
// system without locks does, "identity@N=other" gives the identity of
// another file, as if one had been renamed onto the table's name, and
// "identity@N=none" the zeros some network shares give for every file.
// Several faults are separated by commas. Only this file reads the variable.
// HDRMEND_FAULT_TRACE set: every call is named on standard error as it comes,
// for whoever writes a case to find its number.
#include "Faults.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

TFault OsFaultAt(const char* operation)
{
    static std::map<std::string, int> Calls;
    int call = ++Calls[operation];
    if (std::getenv("HDRMEND_FAULT_TRACE"))
        std::fprintf(stderr, "%s@%d\n", operation, call);
    const char* plan = std::getenv("HDRMEND_FAULT");
    if (!plan)
        return fNone;
    std::string rest = plan;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string item = rest.substr(0, comma);
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
        std::size_t at = item.find('@');
        if (at == std::string::npos || item.substr(0, at) != operation)
            continue;
        std::size_t equals = item.find('=', at);
        int wanted = std::atoi(item.substr(at + 1, equals - at - 1).c_str());
        if (wanted != call)
            continue;
        std::string kind = equals == std::string::npos ? "" : item.substr(equals + 1);
        return kind == "short" ? fShort : kind == "rofs" ? fDenied : kind == "hole" ? fHole : kind == "nolck" ? fNoLock
             : kind == "other" ? fChanged : kind == "none" ? fNoIdentity : fFail;
    }
    return fNone;
}
