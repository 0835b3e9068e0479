// Arbitrary text through PersistentValues::FromJson. Nothing may crash; whatever was read must write
// and read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Services/Connect/PersistentValues.h"

using namespace TavixEngine::Connect;

namespace
{
void WriteSeeds(const char* folder)
{
    PersistentValues values;
    values.configEntityTag = "\"etag\"";
    values.engineVersion = "1.0";
    values.appInfoHash = 77;
    values.customEventTimeMs = 1800000000000;
    // One text that ToJson wrote itself and one written by hand, which has only two members and
    // keeps its count as a string.
    const core::string seeds[] = {values.ToJson(), R"({"custom_event_count":"12","app_installed":1})"};
    WriteNumberedFuzzSeeds(folder, seeds);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PersistentValues values;
    // The result is ignored on purpose: a refused text still leaves values in some state, and that
    // state must survive the round trip too.
    values.FromJson(core::string(reinterpret_cast<const char*>(data), size));
    const core::string written = values.ToJson();
    PersistentValues again;
    // The comparison is with the first written text, not the input, whose spacing or member order
    // may differ.
    if (!again.FromJson(written) || again.ToJson() != written)
        std::abort();
    return 0;
}
