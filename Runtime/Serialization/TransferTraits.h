#pragma once

#include <concepts>
#include <cstring>
#include <type_traits>

// How the stream back-ends take one field (their Transfer(value, name) entry point):
// - a basic value (bool, integers, floating point) is its bytes;
// - a type with a member `template <class TransferFunction> void Transfer(TransferFunction&)` transfers
//   itself (object references, structs of fields);
// - anything else goes to a TransferContainer overload (the array form of the engine's containers).

template <class T>
concept BasicTransferValue = std::is_arithmetic_v<T>;

template <class T, class TransferFunction>
concept TransfersItself = requires(T& value, TransferFunction& transfer) { value.Transfer(transfer); };

// Reverses the bytes of a basic value read in the other byte order.
template <class T>
void ReverseTransferBytes(T& value)
{
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t low = 0, high = sizeof(T) - 1; low < high; ++low, --high)
    {
        const unsigned char kept = bytes[low];
        bytes[low] = bytes[high];
        bytes[high] = kept;
    }
    std::memcpy(&value, bytes, sizeof(T));
}

// The type name a type tree gives a basic value.
template <class T>
constexpr const char* BasicTransferTypeName()
{
    static_assert(BasicTransferValue<T>);
    if constexpr (std::is_same_v<T, bool>)
        return "bool";
    else if constexpr (std::is_same_v<T, char>)
        return "char";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else if constexpr (std::is_same_v<T, double>)
        return "double";
    else if constexpr (sizeof(T) == 1)
        return std::is_signed_v<T> ? "SInt8" : "UInt8";
    else if constexpr (sizeof(T) == 2)
        return std::is_signed_v<T> ? "SInt16" : "UInt16";
    else if constexpr (sizeof(T) == 4)
        return std::is_signed_v<T> ? "int" : "unsigned int";
    else
        return std::is_signed_v<T> ? "SInt64" : "UInt64";
}

template <class T>
concept HasTransferTypeString = requires {
    { T::GetTypeString() } -> std::convertible_to<const char*>;
};

// The type name a type tree gives a type that transfers itself: its static GetTypeString(), else
// the generic name.
template <class T>
const char* TransferTypeName()
{
    if constexpr (HasTransferTypeString<T>)
        return T::GetTypeString();
    else
        return "Generic Type";
}
