// Every UTF-8 / UTF-16 converter over arbitrary input, with exactly the output room each promises to
// need, checking the promises and that the converters agree where they share their rules:
// - bytes as UTF-8: the bridge's converter fails or writes at most one unit per byte; the runtime's
//   decoder writes at most one unit per byte, makes the same managed string, and its UTF-8 form decodes
//   to the same units again; on well-formed text without characters beyond U+FFFF both decoders agree;
// - bytes as UTF-16 units: lenient encoding always fits four bytes per unit and consumes everything;
//   the replacing encoder's text decodes to the units with unpaired surrogates as U+FFFD.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsSurrogate(uint16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

void CheckUtf8Input(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<uint16_t> basic(size);
    int basicLength = -1;
    const bool wellFormed = ConvertUtf8ToUtf16(text, size, basic.data(), &basicLength);
    Require(basicLength >= 0 && static_cast<size_t>(basicLength) <= size && (wellFormed || basicLength == 0));

    std::vector<uint16_t> units(size);
    const int written = ConvertUtf8ToUtf16WithSurrogatePairs(text, size, units.data());
    Require(written >= 0 && static_cast<size_t>(written) <= size);

    // Same rules: on well-formed input that the bridge converted completely (no truncated tail) and
    // that holds no character beyond the basic plane (no pair in the runtime's units), the units agree.
    bool hasPairs = false;
    for (int i = 0; i < written; ++i)
        hasPairs = hasPairs || IsSurrogate(units[static_cast<size_t>(i)]);
    if (wellFormed && !hasPairs && basicLength == written)
        Require(written == 0 || std::memcmp(basic.data(), units.data(), static_cast<size_t>(written) * 2) == 0);

    System::String* string = VortanApiStringNewLen(text, static_cast<uint32_t>(size));
    Require(string != nullptr && VortanApiStringLength(string) == written);
    // memcmp takes no null pointers, not even for zero bytes (empty input has no unit storage).
    Require(written == 0 || std::memcmp(VortanApiStringChars(string), units.data(), static_cast<size_t>(written) * 2) == 0);

    const std::string utf8 = string->ToUtf8();
    std::vector<uint16_t> again(utf8.size());
    const int rewritten = ConvertUtf8ToUtf16WithSurrogatePairs(utf8.data(), utf8.size(), again.data());
    // The decoder never yields an unpaired surrogate, so the text comes back unit for unit.
    Require(rewritten == written);
    Require(written == 0 || std::memcmp(again.data(), units.data(), static_cast<size_t>(written) * 2) == 0);
}

void CheckUtf16Input(const uint8_t* data, size_t size)
{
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
        Require(strict || (result == kUtfConversionOk && source == input.data() + unitCount));
        Require(target <= bytes.data() + bytes.size() && source <= input.data() + unitCount);
    }

    // Unpaired surrogates become U+FFFD; everything else survives the trip.
    std::vector<uint16_t> expected(input);
    for (size_t i = 0; i < unitCount; ++i)
    {
        const bool high = input[i] >= 0xD800 && input[i] <= 0xDBFF;
        if (high && i + 1 < unitCount && input[i + 1] >= 0xDC00 && input[i + 1] <= 0xDFFF)
            ++i;
        else if (IsSurrogate(input[i]))
            expected[i] = 0xFFFD;
    }
    const std::string text = ConvertUtf16ToUtf8Replacing(input.data(), unitCount);
    std::vector<uint16_t> decoded(text.size());
    const int length = ConvertUtf8ToUtf16WithSurrogatePairs(text.data(), text.size(), decoded.data());
    Require(static_cast<size_t>(length) == unitCount);
    Require(unitCount == 0 || std::memcmp(decoded.data(), expected.data(), unitCount * 2) == 0);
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
    CheckUtf8Input(data, size);
    CheckUtf16Input(data, size);
    return 0;
}
