/*
 * Converts between byte arrays and Base64 text in groups of three bytes and four characters, each
 * group passing through one 24-bit integer. Encoding indexes the alphabet directly, while decoding
 * uses a reverse table built from that alphabet at compile time, so the two directions cannot
 * disagree. The managed decoder only checks for null and hands its text to the decoder over raw
 * units, which tests length and trailing padding before any character. Nothing here keeps state
 * between calls.
 */
#include "Platform/ScriptRuntime/VortanBase64.h"

#include <algorithm>
#include <array>
#include <string>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

VORTAN_CLASS_BEGIN(System::Convert, VortanCorlib::kImageName, "System", "Convert",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(ToBase64String, kVortanMethodAttrPublic);
    // Only these two conversions are registered as managed methods; the raw-unit decoder and the
    // character test are reached from C++.
    VORTAN_METHOD(FromBase64String, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

namespace
{
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char16_t kPadding = u'=';
constexpr int32_t kBytesPerGroup = 3;
constexpr int32_t kUnitsPerGroup = 4;
constexpr int32_t kMaxPadding = 2;
// Real entries are 0 to 63, so this marker cannot be mistaken for a value.
constexpr uint8_t kNotInAlphabet = 0xFF;
constexpr const char* kMalformedText = "The input is not a valid Base-64 string as it contains a non-base 64 character, more than "
                                       "two padding characters, or an illegal character among the padding characters.";
constexpr const char* kBadLengthText = "Invalid length for a Base-64 char array or string.";

constexpr std::array<uint8_t, 128> MakeDecodeTable()
{
    std::array<uint8_t, 128> table{};
    for (uint8_t& entry : table)
        entry = kNotInAlphabet;
    // Stops at 64 to leave out the terminating zero of the alphabet literal.
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}
constexpr std::array<uint8_t, 128> kDecodeTable = MakeDecodeTable();

uint8_t SextetOf(char16_t unit)
{
    // The bound check comes first because a UTF-16 unit can exceed the 128 entries. The padding
    // character has no entry, so one met among the data throws, as does a space or line break.
    const uint8_t value = unit < kDecodeTable.size() ? kDecodeTable[unit] : kNotInAlphabet;
    if (value == kNotInAlphabet)
        VortanThrow<System::FormatException>(kMalformedText);
    return value;
}
} // namespace

System::String* System::Convert::ToBase64String(ArrayOf<uint8_t>* bytes)
{
    if (bytes == nullptr)
        VortanRaiseArgumentNull("inArray");
    const int64_t count = bytes->Length();
    // Rounds up so a partial group gets its own four characters: 4 bytes give (4 + 2) / 3 = 2
    // groups.
    const int64_t groups = (count + kBytesPerGroup - 1) / kBytesPerGroup;
    if (groups == 0)
        return String::Empty();
    // One allocation of the final length, filled in place.
    std::u16string units(static_cast<size_t>(groups * kUnitsPerGroup), kPadding);
    const uint8_t* data = bytes->Data();
    char16_t* out = units.data();
    int64_t i = 0;
    for (; i + kBytesPerGroup <= count; i += kBytesPerGroup, out += kUnitsPerGroup)
    {
        const uint32_t group = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
        out[0] = static_cast<char16_t>(kAlphabet[(group >> 18) & 63]);
        out[1] = static_cast<char16_t>(kAlphabet[(group >> 12) & 63]);
        out[2] = static_cast<char16_t>(kAlphabet[(group >> 6) & 63]);
        out[3] = static_cast<char16_t>(kAlphabet[group & 63]);
    }
    const int64_t rest = count - i;
    // One or two bytes are left. Positions not written keep the prefilled padding: the single byte
    // 0x4D gives indexes 19 and 16, hence "TQ==".
    if (rest > 0)
    {
        const uint32_t group = (uint32_t{data[i]} << 16) | (rest > 1 ? uint32_t{data[i + 1]} << 8 : 0u);
        out[0] = static_cast<char16_t>(kAlphabet[(group >> 18) & 63]);
        out[1] = static_cast<char16_t>(kAlphabet[(group >> 12) & 63]);
        if (rest > 1)
            out[2] = static_cast<char16_t>(kAlphabet[(group >> 6) & 63]);
    }
    return String::New(units.data(), static_cast<int32_t>(units.size()));
}

System::ArrayOf<uint8_t>* System::Convert::FromBase64String(String* text)
{
    if (text == nullptr)
        VortanRaiseArgumentNull("s");
    return FromBase64Units(text->Chars(), text->Length());
}

System::ArrayOf<uint8_t>* System::Convert::FromBase64Units(const char16_t* units, int32_t length)
{
    if (length % kUnitsPerGroup != 0)
        VortanThrow<FormatException>(kBadLengthText);
    int32_t padding = 0;
    // The bound keeps the scan inside the text when it is all padding; "====" counts four and is
    // rejected below.
    while (padding < length && units[length - 1 - padding] == kPadding)
        ++padding;
    if (padding > kMaxPadding)
        VortanThrow<FormatException>(kMalformedText);
    const int32_t groups = length / kUnitsPerGroup;
    const int64_t count = static_cast<int64_t>(groups) * kBytesPerGroup - padding;
    ArrayOf<uint8_t>* bytes = ArrayOf<uint8_t>::New(count);
    uint8_t* out = bytes->Data();
    const int32_t dataUnits = length - padding;
    int64_t written = 0;
    for (int32_t g = 0; g < groups; ++g)
    {
        const char16_t* in = units + static_cast<ptrdiff_t>(g) * kUnitsPerGroup;
        // Four for every group but possibly the last, where padding leaves two or three.
        const int32_t present = std::min(kUnitsPerGroup, dataUnits - g * kUnitsPerGroup);
        uint32_t group = 0;
        for (int32_t k = 0; k < kUnitsPerGroup; ++k)
            group = (group << 6) | (k < present ? SextetOf(in[k]) : 0u);
        // Two characters carry one byte, three carry two and four carry three. Leftover low bits
        // are dropped, so "TR==" decodes to 0x4D just like "TQ==".
        const int32_t produced = present - 1;
        for (int32_t k = 0; k < produced && written < count; ++k)
            out[written++] = static_cast<uint8_t>(group >> (16 - 8 * k));
    }
    return bytes;
}

// Judges one unit alone; where padding stands and how much there is are checked only when
// decoding.
bool System::Convert::IsBase64Unit(char16_t unit)
{
    return unit == kPadding || (unit < kDecodeTable.size() && kDecodeTable[unit] != kNotInAlphabet);
}
