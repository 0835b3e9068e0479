/*
 * Turns boxed values and composite format strings into invariant text. String.Format copies
 * literal text and hands each item to ParseItem. VortanFormatArgument then turns the chosen
 * argument into text, and the loop pads it to the item's alignment. Floating values are first
 * reduced to a short run of decimal digits plus an exponent, and rounding and layout work on those
 * digits alone. Integers travel as a sign, a magnitude and a masked bit pattern, so decimal and
 * hex output share one routine. Malformed input raises a managed exception through VortanThrow.
 */
#include "Platform/ScriptRuntime/VortanFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

namespace
{
constexpr const char* kInvalidFormat = "Input string was not in a correct format.";
constexpr const char* kInvalidSpecifier = "Format specifier was invalid.";
constexpr const char* kIndexOutOfRange =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
// Besides the digit count, this value tells FormatFloating that its input came from a float, so it
// must stay different from kDoubleDigits.
constexpr int kSingleDigits = 7;
constexpr int kDoubleDigits = 15;
// ParseSpecifier accepts at most two precision digits, so a larger precision never reaches the
// formatters.
constexpr int kMaxPrecision = 99;

// A finite non-negative value as significant digits: value = 0.d1d2d3... x 10^(exponent + 1), that is
// the first digit stands for 10^exponent. Zero is the single digit "0" with exponent 0.
struct Digits
{
    // Most significant digit first. ToDigits and RoundDigits both leave at least one digit and no
    // trailing zeros, so comparing with "0" is enough to detect zero.
    std::string digits;
    int exponent = 0;
};

// Lets the C library do the binary to decimal conversion, then strips the point and trailing
// zeros. For example, 123.45 with 15 digits prints as 1.23450000000000e+02 and becomes "12345"
// with exponent 2. The magnitude must be finite and non-negative, because a sign character would
// be taken for a digit.
Digits ToDigits(double magnitude, int significant)
{
    Digits result;
    if (magnitude == 0.0)
    {
        result.digits.push_back('0');
        return result;
    }
    // Room for the longest precision a specifier can ask for, its point and its exponent.
    char buffer[kMaxPrecision + 32];
    // %e prints one digit before the point, so the precision passed is one less than the number of
    // significant digits.
    std::snprintf(buffer, sizeof(buffer), "%.*e", std::clamp(significant, 1, kMaxPrecision) - 1, magnitude);
    const char* e = std::strchr(buffer, 'e');
    if (e == nullptr)
    {
        result.digits.push_back('0');
        return result;
    }
    for (const char* c = buffer; c < e; ++c)
    {
        if (*c != '.')
            result.digits.push_back(*c);
    }
    result.exponent = std::atoi(e + 1);
    // Callers derive the number of decimals from the digit count, so padding zeros left here would
    // show up in G and R output.
    while (result.digits.size() > 1 && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}

// Keeps `keep` significant digits, rounding half away from zero on the decimal digits.
void RoundDigits(Digits& d, int keep)
{
    // A negative keep means the first digit lies more than one place below the last kept decimal,
    // so the value cannot round up. With F2, 0.0007 has exponent -4, which gives keep = -1 and the
    // result zero.
    if (keep < 0 || d.digits == "0")
    {
        d.digits = keep < 0 ? "0" : d.digits;
        if (keep < 0)
            d.exponent = 0;
        return;
    }
    if (static_cast<size_t>(keep) >= d.digits.size())
        return;
    // keep may be 0 here, when the first dropped digit is also the first digit. With F2, 0.007 has
    // exponent -3 and keep 0; its '7' rounds up, the carry loop is skipped, and the inserted '1'
    // with exponent -2 reads as 0.01.
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up)
    {
        int i = keep - 1;
        for (; i >= 0; --i)
        {
            if (d.digits[static_cast<size_t>(i)] != '9')
            {
                ++d.digits[static_cast<size_t>(i)];
                break;
            }
            d.digits[static_cast<size_t>(i)] = '0';
        }
        // The carry ran past the first digit, so the value gained a decimal place. With F2, 9.996
        // keeps "999", turns it into "000", then becomes "1000" with exponent 1, which prints as
        // 10.00.
        if (i < 0)
        {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        }
    }
    while (d.digits.size() > 1 && d.digits.back() == '0')
        d.digits.pop_back();
    // Rounding down with keep 0 leaves no digits at all. This restores the single "0" with
    // exponent 0 that the callers test for.
    if (d.digits.empty() || d.digits.find_first_not_of('0') == std::string::npos)
    {
        d.digits.assign(1, '0');
        d.exponent = 0;
    }
}

// The digit standing for 10^power, or '0' outside the stored run. For "12345" with exponent 2,
// power -1 gives index 3, the '4' of 123.45.
char DigitAt(const Digits& d, int power)
{
    const int index = d.exponent - power;
    return index >= 0 && static_cast<size_t>(index) < d.digits.size() ? d.digits[static_cast<size_t>(index)] : '0';
}

std::string FixedText(const Digits& d, int decimals)
{
    std::string text;
    // Starting at power 0 or higher gives values below one their leading zero: "12" with exponent
    // -1 and three decimals becomes "0.120".
    for (int power = d.exponent > 0 ? d.exponent : 0; power >= 0; --power)
        text.push_back(DigitAt(d, power));
    if (decimals > 0)
    {
        text.push_back('.');
        for (int power = -1; power >= -decimals; --power)
            text.push_back(DigitAt(d, power));
    }
    return text;
}

// minDigits is a minimum and never cuts the exponent short: with 2, an exponent of 5 gives "+05"
// and 100 gives "+100".
std::string ExponentText(int exponent, int minDigits, bool plusSign)
{
    std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
    while (static_cast<int>(digits.size()) < minDigits)
        digits.insert(digits.begin(), '0');
    return std::string(exponent < 0 ? "-" : (plusSign ? "+" : "")) + digits;
}

// Lays out digits without rounding them, so callers that want fewer decimals than there are digits
// must call RoundDigits first. Missing decimals are filled with zeros.
std::string ScientificText(const Digits& d, int decimals, char e, int minExponentDigits)
{
    std::string text(1, d.digits[0]);
    if (decimals > 0)
    {
        text.push_back('.');
        for (int i = 1; i <= decimals; ++i)
            text.push_back(static_cast<size_t>(i) < d.digits.size() ? d.digits[static_cast<size_t>(i)] : '0');
    }
    return text + e + ExponentText(d.exponent, minExponentDigits, true);
}

// An empty specifier leaves these defaults, which is how the general format becomes the default.
struct Specifier
{
    char kind = 'G';
    int precision = -1; // none given
};

// Splits a letter and up to two precision digits. The letter is not checked here, because the
// valid set differs between floating and integer values; each formatter rejects unknown letters in
// its own switch.
Specifier ParseSpecifier(const std::string& spec)
{
    Specifier result;
    if (spec.empty())
        return result;
    result.kind = spec[0];
    if (spec.size() > 1)
    {
        if (spec.size() > 3)
            VortanThrow<System::FormatException>(kInvalidSpecifier);
        int precision = 0;
        for (size_t i = 1; i < spec.size(); ++i)
        {
            if (spec[i] < '0' || spec[i] > '9')
                VortanThrow<System::FormatException>(kInvalidSpecifier);
            // The length check above limits this to two digits, so it stays within 0 to 99 and
            // cannot overflow.
            precision = precision * 10 + (spec[i] - '0');
        }
        result.precision = precision;
    }
    return result;
}

// The sign is taken off first and put back at the end, so digit extraction and rounding only see
// magnitudes. typeDigits is the number of significant digits the source type carries.
std::string FormatFloating(double value, const std::string& spec, int typeDigits)
{
    const Specifier s = ParseSpecifier(spec);
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);
    std::string body;
    switch (s.kind)
    {
        case 'G':
        case 'g':
        case 'R':
        case 'r':
        {
            // A precision of 0 counts as none given, so G0 behaves like G.
            int significant = s.precision > 0 ? std::min(s.precision, kMaxPrecision) : typeDigits;
            Digits d = ToDigits(magnitude, significant);
            if (s.kind == 'R' || s.kind == 'r')
            {
                // The shortest of the type's digits and two more that reads back exactly.
                const int most = typeDigits == kSingleDigits ? 9 : 17;
                // Each pass parses the candidate back and compares it in the source type. A float
                // 0.1 widened to double is not exactly 0.1, but "1" with exponent -1 cast back to
                // float matches, so the text stays "0.1". significant keeps the count that
                // matched, and the choice of layout below depends on it.
                for (significant = typeDigits; significant <= most; ++significant)
                {
                    d = ToDigits(magnitude, significant);
                    const double back = std::strtod((d.digits.substr(0, 1) + "." + d.digits.substr(1) + "e" +
                                                     std::to_string(d.exponent)).c_str(), nullptr);
                    if (typeDigits == kSingleDigits ? static_cast<float>(back) == static_cast<float>(magnitude)
                                                    : back == magnitude)
                        break;
                }
            }
            if (d.digits == "0")
                return "0";
            // Scientific form starts once the integer part would need more digits than were asked
            // for, or below 0.0001. A double of 1e15 gives "1E+15", 0.0001 stays fixed and 0.00001
            // gives "1E-05".
            if (d.exponent >= significant || d.exponent < -4)
                body = ScientificText(d, static_cast<int>(d.digits.size()) - 1, s.kind == 'g' ? 'e' : 'E', 2);
            else
                body = FixedText(d, std::max(0, static_cast<int>(d.digits.size()) - 1 - d.exponent));
            break;
        }
        case 'F':
        case 'f':
        {
            const int decimals = s.precision >= 0 ? s.precision : 2;
            Digits d = ToDigits(magnitude, typeDigits);
            // Digits up to the last wanted decimal number exponent + 1 + decimals. Rounding the
            // decimal digits rather than the binary value matters at ties: 1.005 is stored
            // slightly below that, yet its 15 digits are "1005", so F2 gives 1.01.
            RoundDigits(d, d.exponent + 1 + decimals);
            // Returns before the sign is added, so a negative value that rounds to zero has no
            // minus: -0.001 with F2 gives "0.00".
            if (d.digits == "0")
                return FixedText(d, decimals);
            body = FixedText(d, decimals);
            break;
        }
        case 'E':
        case 'e':
        {
            const int decimals = s.precision >= 0 ? s.precision : 6;
            Digits d = ToDigits(magnitude, typeDigits);
            // One digit stands before the point, hence the extra one. With E2, 12345.678 keeps
            // "123" and prints as 1.23E+004.
            RoundDigits(d, decimals + 1);
            body = ScientificText(d, decimals, s.kind, 3);
            if (d.digits == "0")
                return body;
            break;
        }
        default:
            VortanThrow<System::FormatException>(kInvalidSpecifier);
    }
    return negative ? "-" + body : body;
}

// Decimal forms use negative and magnitude, while hex uses only twosComplement, which the caller
// must already have masked to the value's width. A precision given with G or R has no effect here.
std::string FormatInteger(bool negative, uint64_t magnitude, uint64_t twosComplement, const std::string& spec)
{
    const Specifier s = ParseSpecifier(spec);
    std::string digits;
    switch (s.kind)
    {
        case 'G':
        case 'g':
        case 'D':
        case 'd':
        case 'R':
        case 'r':
            digits = std::to_string(magnitude);
            if (s.kind == 'D' || s.kind == 'd')
            {
                while (static_cast<int>(digits.size()) < s.precision)
                    digits.insert(digits.begin(), '0');
            }
            return negative ? "-" + digits : digits;
        case 'X':
        case 'x':
        {
            const char* alphabet = s.kind == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
            uint64_t bits = twosComplement;
            // The body runs at least once, so zero gives "0" instead of an empty text.
            do
            {
                digits.insert(digits.begin(), alphabet[bits & 15u]);
                bits >>= 4;
            } while (bits != 0);
            while (static_cast<int>(digits.size()) < s.precision)
                digits.insert(digits.begin(), '0');
            return digits;
        }
        case 'F':
        case 'f':
        {
            digits = std::to_string(magnitude);
            const int decimals = s.precision >= 0 ? s.precision : 2;
            if (decimals > 0)
            {
                // An integer has no fraction to round, so the decimals are plain zeros: 42 with F
                // gives "42.00".
                digits.push_back('.');
                digits.append(static_cast<size_t>(decimals), '0');
            }
            return negative ? "-" + digits : digits;
        }
        default:
            VortanThrow<System::FormatException>(kInvalidSpecifier);
    }
}

std::u16string Widen(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string Narrow(const std::u16string& units)
{
    return ConvertUtf16ToUtf8Replacing(reinterpret_cast<const uint16_t*>(units.data()), units.size());
}

// The text of an enum value: the name of the member holding it, else its number.
std::string EnumText(VortanClass* klass, int64_t value)
{
    // The field list is read only after this call, since the lookup below depends on the metadata
    // being complete.
    VortanMetadataEnsureComplete();
    if (klass->fields != nullptr)
    {
        for (const VortanField* field : *klass->fields)
        {
            // The first literal field with the value wins, so when several members share a value
            // their order in the field list decides the name. A combination of flags that has no
            // member of its own falls through to the number.
            if ((field->flags & kVortanFieldAttrLiteral) != 0 && field->constantValue == value)
                return field->name;
        }
    }
    return std::to_string(value);
}

// Reading through a type of the exact width lets the conversion to int64_t extend the sign: the
// single byte 0xFF becomes -1.
int64_t ReadSigned(const unsigned char* data, int32_t size)
{
    switch (size)
    {
        case 1: { int8_t v; std::memcpy(&v, data, 1); return v; }
        case 2: { int16_t v; std::memcpy(&v, data, 2); return v; }
        case 4: { int32_t v; std::memcpy(&v, data, 4); return v; }
        default: { int64_t v; std::memcpy(&v, data, 8); return v; }
    }
}

uint64_t ReadUnsigned(const unsigned char* data, int32_t size)
{
    // Starting from zero clears the bytes that a narrower value does not fill, so the byte 0xFF
    // becomes 255. size must not exceed 8.
    uint64_t v = 0;
    std::memcpy(&v, data, static_cast<size_t>(size)); // little-endian
    return v;
}

// The text of a boxed primitive or enum; false for other objects.
bool PrimitiveText(System::Object* box, const std::string& spec, std::string& text)
{
    VortanClass* klass = box->m_VortanClass;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(box) + kVortanBoxedDataOffset;
    // Enums are handled before the primitive test, because their text comes from the member list
    // and their signedness from the underlying type.
    if (klass->kind == kVortanClassEnum)
    {
        const VortanClass* underlying = klass->elementClass;
        const bool isSigned = underlying != nullptr && (underlying->primitiveCode == kVortanTypeI1 ||
                                                        underlying->primitiveCode == kVortanTypeI2 ||
                                                        underlying->primitiveCode == kVortanTypeI4 ||
                                                        underlying->primitiveCode == kVortanTypeI8);
        const int64_t value = isSigned ? ReadSigned(data, klass->valueSize)
                                       : static_cast<int64_t>(ReadUnsigned(data, klass->valueSize));
        // Only the general format looks up a member name; other specifiers format the number in
        // the enum's own width. A four-byte signed enum holding -1 gives "FFFFFFFF" with X.
        text = spec.empty() || spec == "G" || spec == "g" ? EnumText(klass, value) : VortanFormatInt64(value, spec, klass->valueSize);
        return true;
    }
    if (!klass->primitive)
        return false;
    switch (klass->primitiveCode)
    {
        // Booleans and characters ignore the specifier, so an invalid one raises nothing for them.
        case kVortanTypeBoolean:
            text = *data != 0 ? "True" : "False";
            return true;
        case kVortanTypeChar:
        {
            char16_t unit;
            std::memcpy(&unit, data, 2);
            text = Narrow(std::u16string(1, unit));
            return true;
        }
        case kVortanTypeI1:
        case kVortanTypeI2:
        case kVortanTypeI4:
        case kVortanTypeI8:
        case kVortanTypeI:
            text = VortanFormatInt64(ReadSigned(data, klass->valueSize), spec, klass->valueSize);
            return true;
        case kVortanTypeU1:
        case kVortanTypeU2:
        case kVortanTypeU4:
        case kVortanTypeU8:
            text = VortanFormatUInt64(ReadUnsigned(data, klass->valueSize), spec, klass->valueSize);
            return true;
        case kVortanTypeR4:
        {
            float value;
            std::memcpy(&value, data, 4);
            text = VortanFormatSingle(value, spec);
            return true;
        }
        case kVortanTypeR8:
        {
            double value;
            std::memcpy(&value, data, 8);
            text = VortanFormatDouble(value, spec);
            return true;
        }
        default:
            return false;
    }
}

// One format item from just after its '{': index, optional alignment, optional format text, '}'.
// pos is left after the closing brace.
struct FormatItem
{
    int64_t index = 0;
    // Minimum width in UTF-16 units: positive pads on the left, negative on the right, and 0 means
    // no padding.
    int64_t alignment = 0;
    // Holds the text after ':' with doubled braces already reduced to single ones.
    std::u16string spec;
};

FormatItem ParseItem(const char16_t* units, int32_t length, int32_t& pos)
{
    // Leaves by exception, and the code after each call relies on that: the reads of units[pos]
    // that follow are in bounds only because fail does not return.
    auto fail = [] { VortanThrow<System::FormatException>(kInvalidFormat); };
    auto skipSpaces = [&] {
        while (pos < length && units[pos] == u' ')
            ++pos;
    };
    FormatItem item;
    // The index must follow the brace directly, so "{ 0}" is rejected, while spaces after the
    // index are accepted.
    if (pos >= length || units[pos] < u'0' || units[pos] > u'9')
        fail();
    while (pos < length && units[pos] >= u'0' && units[pos] <= u'9')
    {
        item.index = item.index * 10 + (units[pos++] - u'0');
        // Checked on every digit, so a long run of digits is rejected long before the number could
        // overflow.
        if (item.index >= 1000000)
            fail();
    }
    skipSpaces();
    if (pos < length && units[pos] == u',')
    {
        ++pos;
        skipSpaces();
        bool leftAligned = false;
        if (pos < length && units[pos] == u'-')
        {
            leftAligned = true;
            ++pos;
        }
        if (pos >= length || units[pos] < u'0' || units[pos] > u'9')
            fail();
        while (pos < length && units[pos] >= u'0' && units[pos] <= u'9')
        {
            item.alignment = item.alignment * 10 + (units[pos++] - u'0');
            if (item.alignment >= 1000000)
                fail();
        }
        if (leftAligned)
            item.alignment = -item.alignment;
        skipSpaces();
    }
    if (pos < length && units[pos] == u':')
    {
        ++pos;
        for (;;)
        {
            if (pos >= length)
                fail();
            const char16_t unit = units[pos];
            if (unit == u'}')
            {
                // A doubled brace is always read as an escape, even where the first could have
                // closed the item. "{0:F2}}}" therefore yields the specifier "F2}", which the
                // numeric formatters reject.
                if (pos + 1 < length && units[pos + 1] == u'}')
                {
                    item.spec.push_back(u'}');
                    pos += 2;
                    continue;
                }
                break;
            }
            if (unit == u'{')
            {
                if (pos + 1 < length && units[pos + 1] == u'{')
                {
                    item.spec.push_back(u'{');
                    pos += 2;
                    continue;
                }
                fail();
            }
            item.spec.push_back(unit);
            ++pos;
        }
    }
    // Catches items without format text that end early or have stray characters, such as "{0" or
    // "{0 x}". After format text, pos is already on the closing brace.
    if (pos >= length || units[pos] != u'}')
        fail();
    ++pos;
    return item;
}
} // namespace

std::string VortanFormatSingle(float value, const std::string& spec)
{
    // Widening to double is exact, so limiting the text to a float's precision is left entirely to
    // the digit count passed along.
    return FormatFloating(static_cast<double>(value), spec, kSingleDigits);
}

std::string VortanFormatDouble(double value, const std::string& spec)
{
    return FormatFloating(value, spec, kDoubleDigits);
}

std::string VortanFormatInt64(int64_t value, const std::string& spec, int byteSize)
{
    // The magnitude in unsigned arithmetic: the most negative value has no positive counterpart. Hex
    // shows the two's complement in the value's own width.
    const uint64_t bits = static_cast<uint64_t>(value);
    // Shifting a 64-bit value by 64 is undefined, so full width needs its own case. One byte gives
    // the mask 0xFF, which makes -1 print as "FF" with X.
    const uint64_t mask = byteSize >= 8 ? ~0ull : (1ull << (8 * byteSize)) - 1;
    return FormatInteger(value < 0, value < 0 ? 0u - bits : bits, bits & mask, spec);
}

std::string VortanFormatUInt64(uint64_t value, const std::string& spec, int byteSize)
{
    const uint64_t mask = byteSize >= 8 ? ~0ull : (1ull << (8 * byteSize)) - 1;
    return FormatInteger(false, value & mask, value & mask, spec);
}

std::u16string VortanFormatArgument(System::Object* argument, const std::u16string& spec)
{
    if (argument == nullptr)
        return std::u16string();
    // Strings are copied as they are; their specifier is ignored, and no virtual call is needed.
    if (argument->m_VortanClass == System::String::StaticClass())
    {
        System::String* string = static_cast<System::String*>(argument);
        return std::u16string(string->Chars(), static_cast<size_t>(string->Length()));
    }
    std::string text;
    if (PrimitiveText(argument, Narrow(spec), text))
        return Widen(text);
    System::String* result = VortanCallVirtual<&System::Object::ToString>(argument);
    return result != nullptr ? std::u16string(result->Chars(), static_cast<size_t>(result->Length())) : std::u16string();
}

System::String* VortanDefaultText(System::Object* object)
{
    std::string text;
    // The class is tested first, so only value type boxes have their data read. Structs that are
    // neither primitive nor enum make PrimitiveText return false and end with the class name
    // below.
    if (object->m_VortanClass->IsValueType() && PrimitiveText(object, std::string(), text))
        return System::String::New(text.c_str());
    return System::String::New(VortanClassFullName(object->m_VortanClass).c_str());
}

System::String* System::String::Format(String* format, ArrayOf<Object*>* args)
{
    if (format == nullptr)
        VortanRaiseArgumentNull("format");
    if (args == nullptr)
        VortanRaiseArgumentNull("args");
    const char16_t* units = format->Chars();
    const int32_t length = format->Length();
    std::u16string out;
    out.reserve(static_cast<size_t>(length) + 16);
    int32_t pos = 0;
    while (pos < length)
    {
        const char16_t unit = units[pos];
        // Closing braces that belong to an item are consumed by ParseItem, so one met here must be
        // half of an escaped pair.
        if (unit == u'}')
        {
            if (pos + 1 < length && units[pos + 1] == u'}')
            {
                out.push_back(u'}');
                pos += 2;
                continue;
            }
            VortanThrow<FormatException>(kInvalidFormat);
        }
        if (unit != u'{')
        {
            out.push_back(unit);
            ++pos;
            continue;
        }
        if (pos + 1 < length && units[pos + 1] == u'{')
        {
            out.push_back(u'{');
            pos += 2;
            continue;
        }
        // ParseItem expects pos just after the opening brace and leaves it after the closing one,
        // so the loop continues with the text that follows the item.
        ++pos;
        const FormatItem item = ParseItem(units, length, pos);
        if (item.index >= args->Length())
            VortanThrow<FormatException>(kIndexOutOfRange);
        const std::u16string text = VortanFormatArgument(args->Data()[item.index], item.spec);
        const int64_t width = item.alignment < 0 ? -item.alignment : item.alignment;
        // Text longer than the width is kept whole. For "abc", "{0,6}" puts three spaces before
        // it, "{0,-6}" puts them after it, and "{0,2}" adds none.
        const size_t padding = static_cast<int64_t>(text.size()) < width ? static_cast<size_t>(width) - text.size() : 0;
        if (item.alignment > 0)
            out.append(padding, u' ');
        out += text;
        if (item.alignment < 0)
            out.append(padding, u' ');
    }
    // Must come before the cast below: any length that passes fits in int32_t.
    if (out.size() > 0x3FFFFFDFu)
        VortanThrow<OutOfMemoryException>("Insufficient memory to continue the execution.");
    return New(out.data(), static_cast<int32_t>(out.size()));
}
