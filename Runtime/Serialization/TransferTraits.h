#pragma once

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
