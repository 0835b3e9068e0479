#include "Runtime/Serialization/ContainerTransfers.h"

#include <limits>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/SwappingStreamReader.h"

static_assert(sizeof(Vector3f) == 3 * sizeof(float), "Vector3f is stored as three packed floats");

namespace
{
// A count that does not fit the stored 32-bit field would corrupt everything after it: such a
// container is written empty.
void WriteElements(StreamWriter& transfer, const void* elements, size_t count, size_t elementSize)
{
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
    {
        ErrorString(Format("Cannot serialize a container of %zu elements; it is written empty.", count));
        count = 0;
    }
    transfer.WriteUInt32(static_cast<uint32_t>(count));
    if (count != 0)
        transfer.WriteDirect(elements, count * elementSize);
}

// Reads the stored count and checks that the data still holds that many elements.
template <class Reader>
bool ReadCount(Reader& transfer, size_t elementSize, size_t& count)
{
    const int32_t stored = static_cast<int32_t>(transfer.ReadUInt32());
    const size_t bytes = stored < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(stored) * elementSize;
    if (!transfer.GetCachedReader().ValidateReadSize(bytes))
        return false;
    count = static_cast<size_t>(stored);
    return true;
}

inline void SwapElements(uint8_t*, size_t) {}
inline void SwapElements(char*, size_t) {}
inline void SwapElements(int* elements, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        SwapEndianBytes(elements[i]);
}
inline void SwapElements(Vector3f* elements, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        SwapEndianBytes(elements[i].x);
        SwapEndianBytes(elements[i].y);
        SwapEndianBytes(elements[i].z);
    }
}

// The elements come as one block; the swapping reader then reverses each in place.
template <class Reader, class T>
void ReadElements(Reader& transfer, T* elements, size_t count)
{
    if (count == 0)
        return;
    transfer.ReadDirect(elements, count * sizeof(T));
    if constexpr (std::is_same_v<Reader, SwappingStreamReader>)
        SwapElements(elements, count);
}

template <class Reader, class T>
void ReadArray(Reader& transfer, dynamic_array<T>& data)
{
    size_t count = 0;
    if (!ReadCount(transfer, sizeof(T), count))
    {
        data.clear();
        return;
    }
    if (data.data() == nullptr)
        data.set_label(transfer.GetMemoryLabel());
    data.resize_initialized(count, T(), true);
    if (data.size() != count)
    {
        // The memory manager reported the failed allocation; step over the elements.
        data.clear();
        transfer.GetCachedReader().Skip(count * sizeof(T));
        return;
    }
    ReadElements(transfer, data.data(), count);
}

template <class Reader>
void ReadString(Reader& transfer, core::string& data)
{
    size_t count = 0;
    if (!ReadCount(transfer, sizeof(char), count))
    {
        data.clear();
        return;
    }
    data.resize(count, '\0');
    ReadElements(transfer, data.data(), count);
}
}

void TransferContainer(StreamWriter& transfer, const dynamic_array<uint8_t>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(uint8_t)); }
void TransferContainer(StreamWriter& transfer, const dynamic_array<int>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(int)); }
void TransferContainer(StreamWriter& transfer, const dynamic_array<Vector3f>& data) { WriteElements(transfer, data.data(), data.size(), sizeof(Vector3f)); }
void TransferContainer(StreamWriter& transfer, const core::string& data) { WriteElements(transfer, data.data(), data.size(), sizeof(char)); }

void TransferContainer(StreamReader& transfer, dynamic_array<uint8_t>& data) { ReadArray(transfer, data); }
void TransferContainer(StreamReader& transfer, dynamic_array<int>& data) { ReadArray(transfer, data); }
void TransferContainer(StreamReader& transfer, dynamic_array<Vector3f>& data) { ReadArray(transfer, data); }
void TransferContainer(StreamReader& transfer, core::string& data) { ReadString(transfer, data); }

void TransferContainer(SwappingStreamReader& transfer, dynamic_array<uint8_t>& data) { ReadArray(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<int>& data) { ReadArray(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, dynamic_array<Vector3f>& data) { ReadArray(transfer, data); }
void TransferContainer(SwappingStreamReader& transfer, core::string& data) { ReadString(transfer, data); }
