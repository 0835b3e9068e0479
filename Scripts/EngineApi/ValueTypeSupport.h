#pragma once

#include <bit>
#include <cstdint>
#include <initializer_list>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

// The rules the value types share: float hashes and equality, the approximate-equality threshold,
// the hash mixing shifts and the text forms.
namespace TavixEngine
{
// One unit in the last place below the float nearest 1e-10: the squared distance under which two
// vectors or colours compare equal with ==.
constexpr float kValueEqualityThreshold = 9.9999994e-11f;
static_assert(std::bit_cast<uint32_t>(kValueEqualityThreshold) == 0x2EDBE6FEu);

// The float's bit pattern as a signed integer (0.0 and -0.0 differ; each NaN pattern is itself).
inline int32_t FloatHash(float value)
{
    return std::bit_cast<int32_t>(value);
}

// h << n on 32 bits, top bits dropped (done unsigned: no overflow).
inline int32_t HashShiftLeft(int32_t hash, int bits)
{
    return static_cast<int32_t>(static_cast<uint32_t>(hash) << bits);
}

// h0 ^ (h1 << 2) ^ (h2 >> 2) ^ (h3 >> 1), arithmetic right shifts.
inline int32_t HashFour(int32_t h0, int32_t h1, int32_t h2, int32_t h3)
{
    return h0 ^ HashShiftLeft(h1, 2) ^ (h2 >> 2) ^ (h3 >> 1);
}

// Object equality of floats: == or both NaN.
inline bool FloatEquals(float a, float b)
{
    return a == b || (a != a && b != b);
}

// The value inside other when it is a box of exactly T; false otherwise (null included).
template <class T>
bool UnboxExact(System::Object* other, T& value)
{
    if (other == nullptr || other->m_VortanClass != T::StaticClass())
        return false;
    value = VortanUnbox<T>(other);
    return true;
}

// Raises the index exception of a value type's indexer.
[[noreturn]] void RaiseValueIndexOutOfRange(const char* message);

// The text form of a value: its parts boxed into an object array, formatted with the literal through
// StringFormatter::Format.
System::String* FormatValueText(const char* format, std::initializer_list<System::Object*> boxes);
System::String* FormatFloatsText(const char* format, std::initializer_list<float> values);
} // namespace TavixEngine
