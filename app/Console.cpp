// Console text goes out unbuffered, one platform write per statement, so that
// it shows at once and a failure is met exactly where it happens.
#include "Console.h"

#include "../platform/Platform.h"

const char* const LineEnd = "\r\n";

void Out(const std::string& text)
{
    if (!OsWriteOut(text.data(), text.size()))
        throw TOutputFault();
}
