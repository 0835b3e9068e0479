// Arbitrary bytes made into a managed string, as the runtime makes strings of outside text. The
// decoder must stay inside its buffers, write at most one unit per byte, and a string's UTF-8 form must
// decode again to the same units.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanUtf.h"

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    VortanApiInit("VORTAN Root Domain");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> units(size);
    const int written = ConvertUtf8ToUtf16WithSurrogatePairs(reinterpret_cast<const char*>(data), size, units.data());
    Require(written >= 0 && static_cast<size_t>(written) <= size);

    System::String* string = VortanApiStringNewLen(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    Require(string != nullptr && VortanApiStringLength(string) == written);
    // memcmp takes no null pointers, not even for zero bytes (empty input has no unit storage).
    Require(written == 0 || std::memcmp(VortanApiStringChars(string), units.data(), static_cast<size_t>(written) * 2) == 0);

    const std::string utf8 = string->ToUtf8();
    std::vector<uint16_t> again(utf8.size());
    const int rewritten = ConvertUtf8ToUtf16WithSurrogatePairs(utf8.data(), utf8.size(), again.data());
    // The decoder never yields an unpaired surrogate, so the text comes back unit for unit.
    Require(rewritten == written);
    Require(written == 0 || std::memcmp(again.data(), units.data(), static_cast<size_t>(written) * 2) == 0);
    return 0;
}
