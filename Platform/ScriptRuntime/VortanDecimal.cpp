#include "Platform/ScriptRuntime/VortanDecimal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

VORTAN_CLASS_BEGIN(System::Decimal, VortanCorlib::kImageName, "System", "Decimal",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrSerializable)
    VORTAN_FIELD(flags, kVortanFieldAttrPrivate);
    VORTAN_FIELD(hi, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lo, kVortanFieldAttrPrivate);
    VORTAN_FIELD(mid, kVortanFieldAttrPrivate);
    VORTAN_METHOD(op_Explicit, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(ToDouble, kVortanMethodAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
__extension__ using Mantissa = unsigned __int128;

constexpr uint32_t kSignBit = 0x80000000u;
constexpr int kScaleShift = 16;
constexpr uint32_t kScaleMask = 0xFFu;
constexpr int kWordBits = 32;
constexpr uint32_t kWordMask = 0xFFFFFFFFu;
// The largest decimal, 2^96 - 1.
constexpr float kLargestSingle = 7.9228162514264337593543950335e28f;
constexpr const char* kOverflowText = "Value was either too large or too small for a Decimal.";

Mantissa MantissaOf(const System::Decimal& value)
{
    // Each word goes through uint32_t first: a word with its top bit set would otherwise be
    // sign-extended and fill the bits of the words above it.
    return (static_cast<Mantissa>(static_cast<uint32_t>(value.hi)) << (2 * kWordBits)) |
           (static_cast<Mantissa>(static_cast<uint32_t>(value.mid)) << kWordBits) | static_cast<uint32_t>(value.lo);
}

int32_t ScaleOf(const System::Decimal& value)
{
    return static_cast<int32_t>((static_cast<uint32_t>(value.flags) >> kScaleShift) & kScaleMask);
}

// "[-]digits[.digits]" of the mantissa and scale.
std::string TextOf(const System::Decimal& value)
{
    Mantissa mantissa = MantissaOf(value);
    std::string digits;
    do
    {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(mantissa % 10)));
        mantissa /= 10;
    } while (mantissa != 0);
    const size_t scale = static_cast<size_t>(ScaleOf(value));
    if (scale > 0)
    {
        // Pads so that a digit stands before the point: mantissa 5 with scale 3 becomes 0005, then
        // 0.005.
        if (digits.size() <= scale)
            digits.insert(0, scale - digits.size() + 1, '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    if ((static_cast<uint32_t>(value.flags) & kSignBit) != 0)
        digits.insert(digits.begin(), '-');
    return digits;
}
} // namespace

System::Decimal System::Decimal::op_Explicit(float value)
{
    // NaN needs the isfinite test, as it compares false with the limit. The limit literal rounds
    // to 2^96 as a float, one more than the largest decimal, yet that input still fits: its seven
    // digits are 7.922816e28.
    if (!std::isfinite(value) || std::fabs(value) > kLargestSingle)
        VortanThrow<OverflowException>(kOverflowText);
    // The float's 7 significant digits: "d.dddddde+XX".
    char text[32];
    // 1234.5f prints as 1.234500e+03, giving mantissa 1234500 and exponent 3 - 6 = -3; the steps
    // below end at 12345 with scale 1.
    std::snprintf(text, sizeof(text), "%.*e", kSingleDigits - 1, static_cast<double>(std::fabs(value)));
    Mantissa mantissa = 0;
    const char* at = text;
    for (; *at != 'e'; ++at)
        if (*at != '.')
            mantissa = mantissa * 10 + static_cast<Mantissa>(*at - '0');
    // The digits stand for mantissa × 10^(exponent - 6).
    int32_t exponent = static_cast<int32_t>(std::strtol(at + 1, nullptr, 10)) - (kSingleDigits - 1);
    for (; exponent > 0; --exponent)
        mantissa *= 10;
    int32_t scale = -exponent;
    // Past 28 places the last digits are rounded away (half away from zero).
    while (scale > kMaximumScale)
    {
        const Mantissa rest = mantissa % 10;
        mantissa = mantissa / 10 + (rest >= 5 ? 1 : 0);
        --scale;
    }
    // Trailing zeros go: 0.1f is 1 scaled by 1, not 1000000 scaled by 7.
    while (scale > 0 && mantissa % 10 == 0)
    {
        mantissa /= 10;
        --scale;
    }
    Decimal result{};
    result.lo = static_cast<int32_t>(static_cast<uint32_t>(mantissa & kWordMask));
    result.mid = static_cast<int32_t>(static_cast<uint32_t>((mantissa >> kWordBits) & kWordMask));
    result.hi = static_cast<int32_t>(static_cast<uint32_t>((mantissa >> (2 * kWordBits)) & kWordMask));
    uint32_t flags = static_cast<uint32_t>(mantissa == 0 ? 0 : scale) << kScaleShift;
    // Negative zero, and a negative value rounded away to nothing, come out as plain zero without
    // a sign.
    if (std::signbit(value) && mantissa != 0)
        flags |= kSignBit;
    result.flags = static_cast<int32_t>(flags);
    return result;
}

double System::Decimal::ToDouble(Decimal value)
{
    // The decimal text read back rounds correctly once.
    return std::strtod(TextOf(value).c_str(), nullptr);
}

System::String* System::Decimal::ToString()
{
    return String::New(TextOf(*this).c_str());
}
