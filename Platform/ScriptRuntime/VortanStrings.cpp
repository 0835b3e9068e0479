/*
 * Makes managed strings from UTF-8 or UTF-16 text and implements their comparison, hashing,
 * joining, lower-casing and replacing. Allocation goes through AllocateString, which reports
 * failure as null. The String members turn that null into a managed exception through RaiseIfNull,
 * while the VortanApi functions hand it to their caller. Operations that change nothing may return
 * an existing string, so a result is not necessarily a new object.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Foundation/Text/UtfConversion.h"

using System::String;

namespace
{
// A string of `length` units, zeroed, with its terminating unit; null when out of memory.
String* AllocateString(int32_t length)
{
    // Refusing negative and oversized lengths here lets callers pass a computed length without
    // testing it first.
    if (length < 0 || length > 0x3FFFFFDF)
        return nullptr;
    // Strings hold no references: the collector never scans their units.
    const std::size_t bytes = kVortanStringCharsOffset + (static_cast<std::size_t>(length) + 1) * sizeof(char16_t);
    // Nothing below writes the units or the terminator: both rely on this memory arriving zeroed.
    void* memory = VortanCollectorAllocatePointerFree(bytes);
    if (memory == nullptr)
        return nullptr;
    String* string = static_cast<String*>(memory);
    string->m_VortanClass = String::StaticClass();
    string->m_Length = length;
    return string;
}

// True when every byte is below 0x80: each is then one unit of the same value.
bool IsAscii(const char* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            return false;
    }
    return true;
}

String* StringFromUtf8OrNull(const char* utf8, std::size_t byteLength)
{
    if (utf8 == nullptr)
        return nullptr;
    // Most texts (keys, names, numbers) are ASCII: widened in place, without the converter's buffer.
    if (byteLength <= static_cast<std::size_t>(INT32_MAX) && IsAscii(utf8, byteLength))
    {
        // The guard on byteLength keeps this cast exact. A length that fits the cast but exceeds
        // the string limit still comes back as null.
        String* string = AllocateString(static_cast<int32_t>(byteLength));
        if (string != nullptr)
        {
            char16_t* units = string->Chars();
            for (std::size_t i = 0; i < byteLength; ++i)
                units[i] = static_cast<char16_t>(static_cast<unsigned char>(utf8[i]));
        }
        return string;
    }
    // One unit per byte is always enough: a two-byte sequence gives one unit and a four-byte
    // sequence gives a surrogate pair.
    std::vector<uint16_t> units(byteLength);
    const int length = ConvertUtf8ToUtf16WithSurrogatePairs(utf8, byteLength, units.data());
    String* string = AllocateString(length);
    if (string != nullptr && length > 0)
        std::memcpy(string->Chars(), units.data(), static_cast<std::size_t>(length) * sizeof(char16_t));
    return string;
}

// Tells the two meanings of null apart: without input, null passes through as the answer; with
// input, it means the allocation failed or the length was refused, and both raise the same
// exception.
String* RaiseIfNull(String* string, bool hadInput)
{
    if (string == nullptr && hadInput)
        VortanThrow<System::OutOfMemoryException>("Insufficient memory to continue the execution.");
    return string;
}
} // namespace

std::string String::ToUtf8() const
{
    return ConvertUtf16ToUtf8Replacing(reinterpret_cast<const uint16_t*>(Chars()), static_cast<std::size_t>(m_Length));
}

bool String::ContentEquals(const String* other) const
{
    if (other == nullptr)
        return false;
    // Lengths are compared first, which keeps memcmp inside both strings. The comparison is by
    // unit value, with no case or culture rules.
    return other == this || (other->m_Length == m_Length &&
                             std::memcmp(Chars(), other->Chars(), static_cast<std::size_t>(m_Length) * 2) == 0);
}

// "ab" gives 97 * 31 + 98 = 3105, and an empty string gives 0. The sum is unsigned because it is
// meant to wrap on long texts, which signed arithmetic may not do. Strings equal by ContentEquals
// hash alike.
int32_t String::GetHashCode() const
{
    // h = h * 31 + unit, over all units.
    uint32_t hash = 0;
    for (int32_t i = 0; i < m_Length; ++i)
        hash = hash * 31u + Chars()[i];
    return static_cast<int32_t>(hash);
}

bool String::Equals(Object* other)
{
    // The class has to be checked before the cast, since any object can be passed in.
    return other != nullptr && other->m_VortanClass == StaticClass() && ContentEquals(static_cast<String*>(other));
}

char16_t String::get_Chars(int32_t index)
{
    // The terminating unit at index m_Length counts as out of range.
    if (index < 0 || index >= m_Length)
        VortanRaiseIndexOutOfRange();
    return Chars()[index];
}

bool String::op_Equality(String* a, String* b)
{
    // The address test also makes two nulls equal; a single null gives false from either side.
    return a == b || (a != nullptr && a->ContentEquals(b));
}

String* String::Concat(String* a, String* b)
{
    const int32_t lengthA = a != nullptr ? a->m_Length : 0;
    const int32_t lengthB = b != nullptr ? b->m_Length : 0;
    // Null counts as empty, and an operand is returned uncopied when the other adds nothing. Two
    // nulls give the shared empty string, so the result is never null. Past this test b is known
    // to be non-null.
    if (lengthB == 0)
        return a != nullptr ? a : Empty();
    if (lengthA == 0)
        return b;
    // Two strings of the greatest length still sum within int32_t, so an oversized result reaches
    // AllocateString as a positive length and is refused there.
    String* result = RaiseIfNull(AllocateString(lengthA + lengthB), true);
    std::memcpy(result->Chars(), a->Chars(), static_cast<std::size_t>(lengthA) * 2);
    std::memcpy(result->Chars() + lengthA, b->Chars(), static_cast<std::size_t>(lengthB) * 2);
    return result;
}

String* String::New(const char* utf8)
{
    return utf8 != nullptr ? New(utf8, std::strlen(utf8)) : nullptr;
}

String* String::New(const char* utf8, std::size_t byteLength)
{
    return RaiseIfNull(StringFromUtf8OrNull(utf8, byteLength), utf8 != nullptr);
}

String* String::New(const char16_t* units, int32_t length)
{
    String* string = RaiseIfNull(AllocateString(length), true);
    // Null units with a positive length leave a string of that many zero units.
    if (units != nullptr && length > 0)
        std::memcpy(string->Chars(), units, static_cast<std::size_t>(length) * sizeof(char16_t));
    return string;
}

String* String::Empty()
{
    // Static data is scanned, so the shared empty string stays alive.
    static String* const s_Empty = New(u"", 0);
    // Other calls can make empty strings of their own, so test for emptiness by length, not by
    // this address.
    return s_Empty;
}

// Maps one unit to one unit, so lower-casing never changes a string's length; ToLowerInvariant
// writes in place on that basis.
char16_t String::LowerCaseUnit(char16_t unit)
{
    // Capitals stand either in a run at a fixed distance from their small letters or in pairs
    // (capital on one parity, small letter right after it).
    const auto inRange = [unit](char16_t first, char16_t last) { return unit >= first && unit <= last; };
    if (unit < 0x80)
        return inRange(u'A', u'Z') ? static_cast<char16_t>(unit + 0x20) : unit;
    if (inRange(0x00C0, 0x00DE))
        return unit == 0x00D7 ? unit : static_cast<char16_t>(unit + 0x20); // the multiplication sign
    // Setting the low bit turns 0x0100 into 0x0101 and leaves 0x0101 alone. The gaps between the
    // ranges matter: 0x0130, 0x0131, 0x0138 and 0x0149 do not follow the pairing and come back
    // unchanged.
    if (inRange(0x0100, 0x012F) || inRange(0x0132, 0x0137) || inRange(0x014A, 0x0177))
        return static_cast<char16_t>(unit | 1); // capitals even
    // Here 0x0139 becomes 0x013A, while 0x013A is even and stays.
    if (inRange(0x0139, 0x0148) || inRange(0x0179, 0x017E))
        return (unit & 1) != 0 ? static_cast<char16_t>(unit + 1) : unit; // capitals odd
    if (unit == 0x0178)
        return 0x00FF; // Y with diaeresis
    if (unit == 0x0386)
        return 0x03AC;
    // 0x0388 becomes 0x03AD. The accented Greek capitals sit at several distances from their small
    // letters, hence the separate cases around this one.
    if (inRange(0x0388, 0x038A))
        return static_cast<char16_t>(unit + 0x25);
    if (unit == 0x038C)
        return 0x03CC;
    if (inRange(0x038E, 0x038F))
        return static_cast<char16_t>(unit + 0x3F);
    if (inRange(0x0391, 0x03AB))
        return unit == 0x03A2 ? unit : static_cast<char16_t>(unit + 0x20); // 0x03A2 is unassigned
    if (inRange(0x0400, 0x040F))
        return static_cast<char16_t>(unit + 0x50);
    if (inRange(0x0410, 0x042F))
        return static_cast<char16_t>(unit + 0x20);
    // Small letters, surrogates and scripts not covered above pass through.
    return unit;
}

String* String::ToLowerInvariant()
{
    // Looks for the first unit that would change: 2 for "abC". When there is none, the string
    // itself is returned and nothing is allocated.
    int32_t first = 0;
    while (first < m_Length && LowerCaseUnit(Chars()[first]) == Chars()[first])
        ++first;
    if (first == m_Length)
        return this;
    String* lower = New(Chars(), m_Length);
    for (int32_t i = first; i < m_Length; ++i)
        lower->Chars()[i] = LowerCaseUnit(Chars()[i]);
    return lower;
}

// Scans left to right without overlaps and does not search inserted text again: replacing "aa" by
// "b" in "aaa" matches at 0, goes on at 2 and gives "ba".
String* String::Replace(String* oldValue, String* newValue)
{
    if (oldValue == nullptr)
        VortanRaiseArgumentNull("oldValue");
    // An empty pattern would match at every position without moving the index, and the loop would
    // not end.
    if (oldValue->m_Length == 0)
        VortanThrow<System::ArgumentException>("String cannot be of zero length.");
    const char16_t* units = Chars();
    const char16_t* old = oldValue->Chars();
    const std::size_t oldBytes = static_cast<std::size_t>(oldValue->m_Length) * sizeof(char16_t);
    std::vector<char16_t> result;
    bool replaced = false;
    for (int32_t i = 0; i < m_Length;)
    {
        if (i + oldValue->m_Length <= m_Length && std::memcmp(units + i, old, oldBytes) == 0)
        {
            // A null newValue removes the matches.
            if (newValue != nullptr)
                result.insert(result.end(), newValue->Chars(), newValue->Chars() + newValue->m_Length);
            i += oldValue->m_Length;
            replaced = true;
        }
        else
        {
            result.push_back(units[i++]);
        }
    }
    // The flag, not a comparison of texts, decides whether a new string is made. If everything was
    // removed, the result is a new string of length zero.
    return replaced ? New(result.data(), static_cast<int32_t>(result.size())) : this;
}

// --- Runtime interface ----------------------------------------------------------------------------------
int32_t VortanApiStringLength(String* string)
{
    // Null and empty both give 0 here; VortanApiStringChars tells them apart, giving null only for
    // a null string.
    return string != nullptr ? string->m_Length : 0;
}

const uint16_t* VortanApiStringChars(String* string)
{
    return string != nullptr ? reinterpret_cast<const uint16_t*>(string->Chars()) : nullptr;
}

String* VortanApiStringNew(const char* utf8)
{
    // Null means either no input or no memory; no managed exception is raised for engine callers.
    return utf8 != nullptr ? StringFromUtf8OrNull(utf8, std::strlen(utf8)) : nullptr;
}

String* VortanApiStringNewLen(const char* utf8, uint32_t byteLength)
{
    // The length counts bytes, not characters, and the text needs no terminator.
    return StringFromUtf8OrNull(utf8, byteLength);
}

String* VortanApiStringNewUtf16(const uint16_t* units, int32_t length)
{
    String* string = AllocateString(length);
    if (string != nullptr && units != nullptr && length > 0)
        std::memcpy(string->Chars(), units, static_cast<std::size_t>(length) * sizeof(char16_t));
    return string;
}

char* VortanApiStringToUtf8(String* string)
{
    if (string == nullptr)
        return nullptr;
    // The copy comes from malloc and belongs to the caller, who releases it with free. It ends at
    // the first zero byte of the text.
    return strdup(string->ToUtf8().c_str());
}
