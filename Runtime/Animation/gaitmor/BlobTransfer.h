#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

// The transfers every stored constant of the evaluation core shares: records of plain fields,
// fixed-capacity arrays, counted blob arrays with fresh storage on each read, and OffsetPtr fields
// whose null target is made on the allocator by the back-ends that build a blob (the readers and
// the stream writer), so that a written blob always reads back complete.
namespace gaitmor
{
// A record type's stored name, meta flags, least stored bytes and field walk; specialised per record.
template <class T>
struct BlobRecord;

template <class T>
concept HasBlobRecord = requires { BlobRecord<T>::kType; };

template <>
struct BlobRecord<math::float3>
{
    static constexpr const char* kType = "float3";
    static constexpr TransferMetaFlags kFlags = kValueTypeTransferMetaFlag;
    static constexpr size_t kStoredBytes = 12;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, math::float3& value)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
    }
};

template <>
struct BlobRecord<math::float4>
{
    static constexpr const char* kType = "float4";
    static constexpr TransferMetaFlags kFlags = kValueTypeTransferMetaFlag;
    static constexpr size_t kStoredBytes = 16;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, math::float4& value)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
        transfer.Transfer(value.w, "w");
    }
};

template <>
struct BlobRecord<Vector2f>
{
    static constexpr const char* kType = "Vector2f";
    static constexpr TransferMetaFlags kFlags = kValueTypeTransferMetaFlag;
    static constexpr size_t kStoredBytes = 8;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, Vector2f& value)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};

template <class TransferFunction, class T>
void TransferBlobValue(TransferFunction& transfer, T& value, const char* name);

template <>
struct BlobRecord<math::xform>
{
    static constexpr const char* kType = "xform";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    static constexpr size_t kStoredBytes = 40;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, math::xform& value)
    {
        TransferBlobValue(transfer, value.t, "t");
        TransferBlobValue(transfer, value.q, "q");
        TransferBlobValue(transfer, value.s, "s");
    }
};

// Whether the back-end builds the blob (and so makes null targets on the allocator).
template <class TransferFunction>
constexpr bool kMakesBlob = kIsReadTransfer<TransferFunction> || std::is_same_v<TransferFunction, StreamWriter>;

// A record as its own node; the converting reader takes it whatever its stored type name.
template <class TransferFunction, class Fields>
void TransferBlobRecord(TransferFunction& transfer, const char* name, const char* typeName, const void* address,
                        TransferMetaFlags metaFlags, Fields&& fields)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, typeName, nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        if (found > 0)
            fields(transfer);
        transfer.EndTransfer();
    }
    else
    {
        TransferNestedRecord(transfer, name, typeName, address, metaFlags, fields);
    }
}

template <class TransferFunction, class T>
void TransferBlobValue(TransferFunction& transfer, T& value, const char* name)
{
    if constexpr (BasicTransferValue<T>)
        transfer.Transfer(value, name);
    else
        TransferBlobRecord(transfer, name, BlobRecord<T>::kType, &value, BlobRecord<T>::kFlags,
                           [&](auto& t) { BlobRecord<T>::Fields(t, value); });
}

namespace blob_transfer_detail
{
// An array element of a record type for the back-ends that go through a plain array: the record's
// fields as the element's members.
template <class T>
struct RecordElement
{
    T value{};
    static const char* GetTypeString() { return BlobRecord<T>::kType; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        BlobRecord<T>::Fields(transfer, value);
    }
};

template <class T>
using ElementOf = std::conditional_t<HasBlobRecord<T>, RecordElement<T>, T>;

template <class T>
T& ElementValue(T& element)
{
    return element;
}
template <class T>
T& ElementValue(RecordElement<T>& element)
{
    return element.value;
}

// The least stored bytes of an element, for checking stored counts against the data left.
template <class T>
constexpr size_t LeastStoredBytes()
{
    if constexpr (HasBlobRecord<T>)
        return BlobRecord<T>::kStoredBytes;
    else
        return sizeof(T);
}

template <class Reader, class T>
void ReadWordsInBulk(Reader& transfer, T* elements, size_t count)
{
    static_assert(sizeof(T) == 4 || sizeof(T) == 1);
    transfer.ReadDirect(elements, count * sizeof(T));
    if constexpr (std::is_same_v<Reader, SwappingStreamReader> && sizeof(T) == 4)
    {
        for (size_t i = 0; i < count; ++i)
            ReverseTransferBytes(elements[i]);
    }
}

// Elements of a stored array, one by one (records) or in one read (4-byte values).
template <class TransferFunction, class T>
void TransferElement(TransferFunction& transfer, T& element)
{
    if constexpr (HasBlobRecord<T>)
        TransferBlobValue(transfer, element, "data");
    else if constexpr (BasicTransferValue<T> || std::is_same_v<TransferFunction, TypeTreeBuilder>)
        transfer.Transfer(element, "data");
    else
        element.Transfer(transfer); // the stream forms hold no node of its own
}
} // namespace blob_transfer_detail

// The bytes a reader may still read.
template <class TransferFunction>
size_t BytesLeftToRead(TransferFunction& transfer)
{
    CachedReader& reader = transfer.GetCachedReader();
    const size_t end = reader.GetRangeStart() + reader.GetRangeSize();
    size_t position = 0;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        position = transfer.GetCurrentPosition();
    else
        position = reader.GetPosition();
    return position < end ? end - position : 0;
}

// Whether the reader met a read past the data or refused a count: the counts after it are read at
// positions the data no longer backs, each fitting the bytes left on its own, so no storage is made
// for them.
template <class TransferFunction>
bool PastBadRead(TransferFunction& transfer)
{
    if constexpr (kIsReadTransfer<TransferFunction> && !kIsJsonTransfer<TransferFunction>)
        return transfer.GetCachedReader().IsOutOfBounds();
    else
        return false;
}

// A stored blob size is a hint for one reservation: a reader reserves at most this many blob bytes
// per stored byte left, so a forged size cannot reserve more than the data could fill.
constexpr size_t kBlobBytesPerStoredByte = 2;

template <class TransferFunction>
size_t CappedBlobReservation(TransferFunction& transfer, size_t storedSize, size_t blobBytesPerStoredByte = kBlobBytesPerStoredByte)
{
    if constexpr (kIsReadTransfer<TransferFunction> && !kIsJsonTransfer<TransferFunction>)
        return std::min(storedSize, blobBytesPerStoredByte * BytesLeftToRead(transfer));
    else if constexpr (kIsJsonTransfer<TransferFunction>)
        return 0; // no byte count to hold it against
    else
        return storedSize;
}

// A fixed-capacity array: stored as an array with a count (the writer writes the capacity); a
// reader fills min(count, capacity) elements first to last and leaves the others as they were.
template <class TransferFunction, class T, size_t N>
void TransferStaticVector(TransferFunction& transfer, T (&elements)[N], const char* name)
{
    using namespace blob_transfer_detail;
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "staticvector", elements, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        T sample{};
        TransferBlobValue(transfer, sample, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        transfer.WriteUInt32(uint32_t(N));
        for (T& element : elements)
            TransferBlobValue(transfer, element, "data");
    }
    else if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        size_t count = 0;
        if (!ReadContainerCount(transfer, LeastStoredBytes<T>(), count))
            return;
        const size_t kept = std::min(count, N);
        if constexpr (BasicTransferValue<T>)
        {
            ReadWordsInBulk(transfer, elements, kept);
            transfer.GetCachedReader().Skip((count - kept) * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < count && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
            {
                T excess{};
                TransferBlobValue(transfer, i < kept ? elements[i] : excess, "data");
            }
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, "staticvector", nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        int32_t count = 0;
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", count))
        {
            // Elements past the capacity are skipped: positions come from the stored layout.
            const size_t kept = std::min(size_t(count), N);
            for (size_t i = 0; i < kept && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
                TransferBlobValue(transfer, elements[i], "data");
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (kIsJsonTransfer<TransferFunction>)
    {
        dynamic_array<ElementOf<T>> values(MemoryLabel::TempAlloc);
        values.resize_initialized(N, ElementOf<T>(), true);
        for (size_t i = 0; i < N; ++i)
            ElementValue(values[i]) = elements[i];
        transfer.Transfer(values, name);
        if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
        {
            for (size_t i = 0; i < std::min(values.size(), N); ++i)
                elements[i] = ElementValue(values[i]);
        }
    }
}

// Fresh storage for count elements (alignment: the element's, at least 4), each made by
// init(address); a null pointer and count 0 for 0, or when the allocator fails.
template <class T, class Init>
void AllocateBlobArray(uint32_t& countField, OffsetPtr<T>& pointer, size_t count, memory::Allocator& allocator, Init&& init)
{
    countField = 0;
    pointer.Reset();
    if (count == 0)
        return;
    void* memory = allocator.Allocate(count * sizeof(T), std::max<size_t>(alignof(T), 4));
    if (memory == nullptr)
        return;
    T* elements = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        init(elements + i);
    pointer.Set(elements);
    countField = uint32_t(count);
}

template <class T>
void AllocateBlobArray(uint32_t& countField, OffsetPtr<T>& pointer, size_t count, memory::Allocator& allocator)
{
    AllocateBlobArray(countField, pointer, count, allocator, [](T* element) { new (element) T(); });
}

// A counted array: "name" of type "vector". Readers give a stored array fresh storage (previous
// storage stays with the blob's allocator); a count the data left cannot hold reads as empty.
template <class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<T>& pointer, const char* name,
                       memory::Allocator* allocator)
{
    using namespace blob_transfer_detail;
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "vector", &pointer, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        T sample{};
        TransferElement(transfer, sample);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        const uint32_t stored = pointer.IsNull() ? 0 : count;
        transfer.WriteUInt32(stored);
        if constexpr (BasicTransferValue<T>)
            transfer.WriteDirect(pointer.Get(), stored * sizeof(T));
        else
            for (uint32_t i = 0; i < stored; ++i)
                TransferElement(transfer, pointer[i]);
    }
    else if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        size_t stored = 0;
        if (!ReadContainerCount(transfer, LeastStoredBytes<T>(), stored) || PastBadRead(transfer))
            stored = 0;
        AllocateBlobArray(count, pointer, stored, *allocator);
        if (count != stored)
        {
            transfer.GetCachedReader().Skip(stored * LeastStoredBytes<T>());
            return;
        }
        if constexpr (BasicTransferValue<T>)
            ReadWordsInBulk(transfer, pointer.Get(), stored);
        else
            for (uint32_t i = 0; i < count; ++i)
                TransferElement(transfer, pointer[i]);
    }
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
    }
    else
    {
        // The converting reader and JSON go through a plain array; a field that is not stored keeps
        // the array as it was.
        dynamic_array<ElementOf<T>> values(MemoryLabel::TempAlloc);
        if constexpr (std::is_same_v<TransferFunction, JsonTransferWriter>)
        {
            values.resize_initialized(pointer.IsNull() ? 0 : count, ElementOf<T>(), true);
            for (size_t i = 0; i < values.size(); ++i)
                ElementValue(values[i]) = pointer[i];
        }
        transfer.Transfer(values, name);
        bool found = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            found = transfer.DidReadLastField();
        else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
            found = transfer.LastMemberFound();
        if (found)
        {
            AllocateBlobArray(count, pointer, PastBadRead(transfer) ? 0 : values.size(), *allocator);
            for (uint32_t i = 0; i < count; ++i)
                pointer[i] = ElementValue(values[i]);
        }
    }
}

template <class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, BlobArray<T>& array, const char* name, memory::Allocator* allocator)
{
    TransferBlobArray(transfer, array.m_Count, array.m_Data, name, allocator);
}

// An OffsetPtr field: "name" of type "OffsetPtr" with the target as "data". Back-ends that make the
// blob allocate a default target for a null reference first (the converting reader only when the
// stored data holds the field); the others use scratch.
template <class TransferFunction, class T, class Fields>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name, const char* typeName,
                       memory::Allocator* allocator, Fields&& fields)
{
    T scratch;
    T* target = pointer.Get();
    auto transferTarget = [&](auto& t) {
        TransferBlobRecord(t, "data", typeName, target, kNoTransferMetaFlags, [&](auto& inner) { fields(inner, *target); });
    };
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, "OffsetPtr", nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        if (found > 0)
        {
            if (target == nullptr)
                target = CreateBlobTarget<T>(*allocator);
            if (target != nullptr)
            {
                pointer.Set(target);
                transferTarget(transfer);
            }
        }
        transfer.EndTransfer();
    }
    else
    {
        if (target == nullptr)
        {
            if constexpr (kMakesBlob<TransferFunction>)
            {
                target = CreateBlobTarget<T>(*allocator);
                if (target == nullptr)
                    return;
                pointer.Set(target);
            }
            else
            {
                target = &scratch;
            }
        }
        TransferBlobRecord(transfer, name, "OffsetPtr", &pointer, kNoTransferMetaFlags, transferTarget);
    }
}
// A record of its own for a slot (alignment: the record's, at least 4), or null.
template <class T>
T* CreateBlobSlotRecord(memory::Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(T), std::max<size_t>(alignof(T), 4));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// A counted array whose elements transfer themselves through element(transfer, E&), each as its own
// "data" node. Readers give a stored array fresh storage whose elements init(E*) makes before any
// is read, so an array cut short by the data ends in defaults; the count is checked against the
// bytes left (leastStoredBytes an element) before anything is allocated. While an element is read,
// the later ones' least bytes are kept from the counts inside it, so that nested counts cannot
// claim the same bytes.
template <class TransferFunction, class E, class Init, class Element>
void TransferBlobArrayOf(TransferFunction& transfer, uint32_t& count, OffsetPtr<E>& data, const char* name, size_t leastStoredBytes,
                         memory::Allocator* allocator, Init&& init, Element&& element)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "vector", &data, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        E sample{};
        element(transfer, sample);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        const uint32_t stored = data.IsNull() ? 0 : count;
        transfer.WriteUInt32(stored);
        for (uint32_t i = 0; i < stored; ++i)
            element(transfer, data[i]);
    }
    else if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        size_t stored = 0;
        if (!ReadContainerCount(transfer, leastStoredBytes, stored) || PastBadRead(transfer))
            stored = 0;
        AllocateBlobArray(count, data, stored, *allocator, init);
        // The count fitted the bytes left less the outer tail, so the tail with the later elements'
        // least bytes stays within the data.
        CachedReader& reader = transfer.GetCachedReader();
        const size_t outerTail = reader.GetReservedTail();
        for (uint32_t i = 0; i < count && !reader.IsOutOfBounds(); ++i)
        {
            reader.SetReservedTail(outerTail + size_t(count - 1 - i) * leastStoredBytes);
            element(transfer, data[i]);
        }
        reader.SetReservedTail(outerTail);
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, "vector", nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        int32_t stored = 0;
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", stored))
        {
            AllocateBlobArray(count, data, stored > 0 && !PastBadRead(transfer) ? size_t(stored) : 0, *allocator, init);
            for (uint32_t i = 0; i < count && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
                element(transfer, data[i]);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
}

// An array of records held through OffsetPtr slots: "name" a "vector" of "OffsetPtr" whose "data" is
// typeName. Readers give every slot a default record of its own first: no slot stays null, also where
// the stored element is not an OffsetPtr or the data ends early; the writer fills null slots likewise.
template <class TransferFunction, class T, class Fields>
void TransferBlobRecordArray(TransferFunction& transfer, uint32_t& count, OffsetPtr<OffsetPtr<T>>& slots, const char* name,
                             const char* typeName, size_t leastStoredBytes, memory::Allocator* allocator, Fields&& fields)
{
    TransferBlobArrayOf(
        transfer, count, slots, name, leastStoredBytes, allocator,
        [&](OffsetPtr<T>* slot) {
            new (slot) OffsetPtr<T>();
            slot->Set(CreateBlobSlotRecord<T>(*allocator));
        },
        [&](auto& t, OffsetPtr<T>& slot) {
            using Transfer = std::remove_reference_t<decltype(t)>;
            if constexpr (kMakesBlob<Transfer>)
            {
                if (slot.IsNull())
                    slot.Set(CreateBlobSlotRecord<T>(*allocator));
                if (slot.IsNull())
                    return;
            }
            TransferOffsetPtr(t, slot, "data", typeName, allocator, fields);
        });
}

template <class TransferFunction, class T, class Fields>
void TransferBlobRecordArray(TransferFunction& transfer, BlobArray<OffsetPtr<T>>& array, const char* name, const char* typeName,
                             size_t leastStoredBytes, memory::Allocator* allocator, Fields&& fields)
{
    TransferBlobRecordArray(transfer, array.m_Count, array.m_Data, name, typeName, leastStoredBytes, allocator, fields);
}

// An array of records that lie inline and hold arrays of their own: fields(transfer, T&) inside each
// "data" node of type typeName.
template <class TransferFunction, class T, class Fields>
void TransferInlineRecordArray(TransferFunction& transfer, BlobArray<T>& array, const char* name, const char* typeName,
                               size_t leastStoredBytes, memory::Allocator* allocator, Fields&& fields)
{
    TransferBlobArrayOf(
        transfer, array.m_Count, array.m_Data, name, leastStoredBytes, allocator, [](T* element) { new (element) T(); },
        [&](auto& t, T& element) {
            TransferBlobRecord(t, "data", typeName, &element, kNoTransferMetaFlags, [&](auto& inner) { fields(inner, element); });
        });
}
// Frees of a blob built record by record at run time (a read blob goes with its allocator instead):
// an array's storage or a record, the reference cleared; null is skipped.
template <class T>
void FreeBlobArray(uint32_t count, OffsetPtr<T>& data, memory::Allocator& allocator)
{
    if (count != 0 && !data.IsNull())
        allocator.Deallocate(data.Get());
    data.Reset();
}

template <class T>
void FreeBlobArray(BlobArray<T>& array, memory::Allocator& allocator)
{
    FreeBlobArray(array.m_Count, array.m_Data, allocator);
    array.m_Count = 0;
}

template <class T>
void FreeBlobRecord(OffsetPtr<T>& pointer, memory::Allocator& allocator)
{
    if (!pointer.IsNull())
        allocator.Deallocate(pointer.Get());
    pointer.Reset();
}

} // namespace gaitmor
