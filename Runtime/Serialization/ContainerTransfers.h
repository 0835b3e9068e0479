#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Serialization/CachedReader.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/TransferTraits.h"

class StreamWriter;
class StreamReader;
class SwappingStreamReader;

// Binary form of the engine's containers: a 32-bit element count, then the elements back to back
// (bytes, 4-byte ints and floats, Vector3f as the floats x, y, z, a string's characters without terminator).
// None aligns after the data: the caller does.
//
// Readers resize the container exactly to the stored count (new elements zero); an array without
// storage first takes the reader's memory label. A count the remaining data cannot hold (or a
// negative one) is refused before anything is allocated: the reader reports the corrupt data and is
// flagged out of bounds, and the container is left empty. The swapping reader reverses the count and
// every element wider than a byte (each Vector3f component by itself).

void TransferContainer(StreamWriter& transfer, const dynamic_array<uint8_t>& data);
void TransferContainer(StreamWriter& transfer, const dynamic_array<int>& data);
void TransferContainer(StreamWriter& transfer, const dynamic_array<float>& data);
void TransferContainer(StreamWriter& transfer, const dynamic_array<uint32_t>& data);
void TransferContainer(StreamWriter& transfer, const dynamic_array<Vector3f>& data);
void TransferContainer(StreamWriter& transfer, const core::string& data);

void TransferContainer(StreamReader& transfer, dynamic_array<uint8_t>& data);
void TransferContainer(StreamReader& transfer, dynamic_array<int>& data);
void TransferContainer(StreamReader& transfer, dynamic_array<float>& data);
void TransferContainer(StreamReader& transfer, dynamic_array<uint32_t>& data);
void TransferContainer(StreamReader& transfer, dynamic_array<Vector3f>& data);
void TransferContainer(StreamReader& transfer, core::string& data);

void TransferContainer(SwappingStreamReader& transfer, dynamic_array<uint8_t>& data);
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<int>& data);
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<float>& data);
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<uint32_t>& data);
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<Vector3f>& data);
void TransferContainer(SwappingStreamReader& transfer, core::string& data);

// The readers' Transfer reads these containers inline through ReadPackedContainer (the overloads
// above do the same out of line): elements stored as their bytes.
template <class T>
concept PackedContainerElement = std::is_same_v<T, uint8_t> || std::is_same_v<T, int> || std::is_same_v<T, uint32_t> ||
                                 std::is_same_v<T, float> || std::is_same_v<T, Vector3f>;

template <class Reader>
bool ReadContainerCount(Reader& transfer, size_t elementSize, size_t& count);
template <class Reader, class T>
    requires PackedContainerElement<T>
void ReadPackedContainer(Reader& transfer, dynamic_array<T>& data);
template <class Reader>
void ReadPackedContainer(Reader& transfer, core::string& data);

// Arrays of elements that transfer themselves (object references, structs of fields): the count,
// then each element in turn. Readers take every element to need at least one stored byte when they
// check the count against the data left.
template <class Transfer, class T>
    requires TransfersItself<T, Transfer>
void TransferContainer(Transfer& transfer, dynamic_array<T>& data)
{
    if constexpr (std::is_same_v<Transfer, StreamWriter>)
    {
        size_t count = data.size();
        if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            count = 0; // cannot be stored; written empty like the other containers
        transfer.WriteUInt32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            data[i].Transfer(transfer);
    }
    else
    {
        const int32_t stored = static_cast<int32_t>(transfer.ReadUInt32());
        const size_t leastBytes = stored < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(stored);
        if (!transfer.GetCachedReader().ValidateReadSize(leastBytes))
        {
            data.clear();
            return;
        }
        const size_t count = static_cast<size_t>(stored);
        if (data.data() == nullptr)
            data.set_label(transfer.GetMemoryLabel());
        data.resize_initialized(count, T(), true);
        if (data.size() != count)
        {
            data.clear();
            return;
        }
        for (T& element : data)
            element.Transfer(transfer);
    }
}

// Reads the stored count and checks, in 64-bit arithmetic, that the data still holds that many
// elements (a negative count never fits); refused counts report the corrupt data.
template <class Reader>
bool ReadContainerCount(Reader& transfer, size_t elementSize, size_t& count)
{
    const int32_t stored = static_cast<int32_t>(transfer.ReadUInt32());
    const size_t bytes = stored < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(stored) * elementSize;
    if (!transfer.GetCachedReader().ValidateReadSize(bytes))
        return false;
    count = static_cast<size_t>(stored);
    return true;
}

template <class Reader, class T>
    requires PackedContainerElement<T>
void ReadPackedContainer(Reader& transfer, dynamic_array<T>& data)
{
    size_t count = 0;
    if (!ReadContainerCount(transfer, sizeof(T), count))
    {
        data.clear();
        return;
    }
    if (data.data() == nullptr)
        data.set_label(transfer.GetMemoryLabel());
    // Every element is overwritten below: the checked range can be read, and a read that fails
    // yields zeros.
    data.resize_uninitialized(count, true);
    if (data.size() != count)
    {
        // The memory manager reported the failed allocation; step over the elements.
        data.clear();
        transfer.GetCachedReader().Skip(count * sizeof(T));
        return;
    }
    transfer.GetCachedReader().Read(data.data(), count * sizeof(T));
    if constexpr (std::is_same_v<Reader, SwappingStreamReader> && sizeof(T) > 1)
    {
        for (T& element : data)
        {
            if constexpr (std::is_same_v<T, Vector3f>)
            {
                SwapEndianBytes(element.x);
                SwapEndianBytes(element.y);
                SwapEndianBytes(element.z);
            }
            else
            {
                SwapEndianBytes(element);
            }
        }
    }
}

template <class Reader>
void ReadPackedContainer(Reader& transfer, core::string& data)
{
    size_t count = 0;
    if (!ReadContainerCount(transfer, sizeof(char), count))
    {
        data.clear();
        return;
    }
    // Characters in the locked block are copied once, straight from it: over the old ones when the
    // length is unchanged (a string read again), else by assign, which skips resize's zero fill.
    if (const uint8_t* characters = transfer.GetCachedReader().ReadInBlock(count))
    {
        if (data.size() == count)
            CachedReader::CopyBytes(data.data(), characters, count);
        else
            data.assign(reinterpret_cast<const char*>(characters), count);
        return;
    }
    data.resize(count, '\0');
    transfer.GetCachedReader().Read(data.data(), count);
}
