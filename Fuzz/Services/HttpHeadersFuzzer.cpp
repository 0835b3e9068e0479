// Arbitrary bytes as a response-header block: parsed, formatted, and the formatted text parsed again
// must give the same map.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Services/WebRequest/HttpHeaderMap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpHeaderMap map;
    map.ParseHeaders(reinterpret_cast<const char*>(data), size);
    const core::string formatted = map.FormatHeaders();
    HttpHeaderMap again;
    again.ParseHeaders(formatted);
    if (again.Entries() != map.Entries() || again.FormatHeaders() != formatted)
        __builtin_trap();
    return 0;
}
