// Converts arbitrary bytes as UTF-8 to UTF-16 and arbitrary units back to UTF-8, with exactly the
// output room the converters promise to need, and checks the promises.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanUtf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> units(size);
    int length = -1;
    const bool ok = ConvertUtf8ToUtf16(reinterpret_cast<const char*>(data), size, units.data(), &length);
    if (length < 0 || static_cast<size_t>(length) > size || (!ok && length != 0))
        abort();

    const size_t unitCount = size / 2;
    std::vector<uint16_t> input(unitCount);
    for (size_t i = 0; i < unitCount; ++i)
        input[i] = static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    for (bool strict : {false, true})
    {
        std::vector<uint8_t> bytes(4 * unitCount);
        const uint16_t* source = input.data();
        uint8_t* target = bytes.data();
        const UtfConversionResult result =
            ConvertUtf16ToUtf8(&source, input.data() + unitCount, &target, bytes.data() + bytes.size(), strict);
        if (!strict && (result != kUtfConversionOk || source != input.data() + unitCount))
            abort(); // four bytes per unit always fit
        if (target > bytes.data() + bytes.size() || source > input.data() + unitCount)
            abort();
    }
    return 0;
}
