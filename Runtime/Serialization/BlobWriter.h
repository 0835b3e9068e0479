#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TransferOptions.h"
#include "Runtime/Serialization/TransferTraits.h"

// Lays a graph of plain structures out in one relocatable blob: every structure fills a reserved,
// aligned region, and a pointer is stored as the distance in bytes from its own slot to its target
// (0 for null), so the blob can be copied anywhere and read in place. Offsets are 8 bytes wide for
// the running platform and targets -2, 19, 24 and 25, else 4; values and offsets are reversed for a
// target of the other byte order (kTransferSwapEndianess).
//
// With sharing on, a pointer's target that equals one already written is folded onto it: the offset
// is pointed at the earlier copy and the blob cut back. Only complete targets that hold no offsets
// are shared (an offset means another place when its bytes are moved), found through a hash index
// of earlier targets, so the search does not grow with the blob.
//
// Use (a pointer field): the pointer slot reserves its own region when nothing encloses it;
// WriteOffsetPointer; the target reserves its region (it lands at the record's target), writes its
// values and pops; ShareIdenticalData. One thread at a time; the blob must outlive the writer.
class BlobWriter
{
public:
    static constexpr uint64_t kNullRecord = 0xFFFFF;
    struct OffsetRecord
    {
        uint64_t slot = kNullRecord;
        uint64_t target = kNullRecord;
        uint64_t sizeBeforeAlignment = kNullRecord; // the blob's size before the target's padding
    };

    BlobWriter(dynamic_array<uint8_t>& blob, TransferOptions options, int32_t targetPlatform);

    void SetShareIdentical(bool share) { m_ShareIdentical = share; }
    TransferOptions GetFlags() const { return m_Options; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasWideOffsets() const { return m_WideOffsets; }
    bool ReservesNext() const { return m_ReserveNext; }
    size_t GetReservationDepth() const { return m_Reservations.size(); }

    // A zeroed region of size bytes at the blob's end rounded up to alignment; it becomes the top
    // reservation, which the following writes fill. Answers its position.
    uint64_t Reserve(size_t size, const void* data, size_t alignment);
    // Ends the top reservation (its structure is complete).
    void PopReservation();

    // Writes width bytes of value into the top reservation, padded to alignment first, reversed when
    // the target's byte order differs (each element of elementWidth bytes). False, with an error and
    // nothing written, when no reservation is open or the value would leave it.
    bool WriteValue(const void* value, size_t width, size_t alignment, size_t elementWidth);

    // The offset slot of a pointer in the top reservation: the distance to the blob's end rounded up
    // to alignment (where the target will reserve), or 0 for null. record (when given) receives the
    // slot, the target and the blob's size before the padding; all kNullRecord for null.
    bool WriteOffsetPointer(bool nonNull, OffsetRecord* record, size_t alignment);

    // With sharing on: when the bytes from record's target to the blob's end equal a complete earlier
    // target with no offsets in it, the offset is pointed at that copy and the blob cut back to the
    // size before the padding. Answers whether it folded. A target is indexed for later ones either way.
    bool ShareIdenticalData(const OffsetRecord& record, size_t alignment);

    // A basic value: alone at the top level it reserves, writes and pops its own region.
    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferMetaFlags);

private:
    struct Reservation
    {
        uint64_t position;
        uint64_t used;
        const void* data;
        uint64_t size;
    };
    struct SharedTarget
    {
        uint64_t hash;
        uint64_t position;
        uint64_t size;
    };

    void StoreOffset(uint64_t slot, int64_t offset);
    bool HoldsOffsetSlot(uint64_t begin, uint64_t end) const;
    bool OverlapsOpenReservation(uint64_t begin, uint64_t end) const;
    const SharedTarget* FindShared(uint64_t hash, uint64_t size, const uint8_t* bytes) const;
    void IndexTarget(const SharedTarget& target);
    void GrowIndex();

    dynamic_array<uint8_t>* m_Blob;
    TransferOptions m_Options;
    int32_t m_TargetPlatform;
    bool m_ReserveNext = true;
    bool m_ShareIdentical = false;
    bool m_WideOffsets;
    bool m_Reverse;
    dynamic_array<Reservation> m_Reservations{MemoryLabel::Serialization};
    // Slots holding offsets, in increasing order (slots are written as the blob grows).
    dynamic_array<uint64_t> m_OffsetSlots{MemoryLabel::Serialization};
    // Open-addressed table of earlier targets (power-of-two size; empty slots have size 0).
    dynamic_array<SharedTarget> m_Index{MemoryLabel::Serialization};
    size_t m_IndexCount = 0;
};

template <class T>
void BlobWriter::Transfer(T& data, const char*, TransferMetaFlags)
{
    static_assert(BasicTransferValue<T>, "structures transfer their members; pointers use WriteOffsetPointer");
    const bool own = m_ReserveNext;
    if (own)
        Reserve(sizeof(T), &data, alignof(T));
    WriteValue(&data, sizeof(T), alignof(T), sizeof(T));
    if (own)
        PopReservation();
}

// Writes a pointer to count elements of a plain type T (a number, or a struct of 4-byte members;
// count 0 or null: a null pointer) with its
// target, then offers it for sharing. Answers the pointer's record.
template <class T>
BlobWriter::OffsetRecord WriteBlobArray(BlobWriter& writer, const T* elements, size_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const bool ownSlot = writer.ReservesNext();
    if (ownSlot)
        writer.Reserve(8, nullptr, 8);
    BlobWriter::OffsetRecord record;
    const bool nonNull = elements != nullptr && count != 0;
    writer.WriteOffsetPointer(nonNull, &record, alignof(T));
    if (nonNull)
    {
        writer.Reserve(sizeof(T) * count, elements, alignof(T));
        for (size_t i = 0; i < count; ++i)
            writer.WriteValue(&elements[i], sizeof(T), alignof(T), std::is_arithmetic_v<T> ? sizeof(T) : 4);
        writer.PopReservation();
        writer.ShareIdenticalData(record, alignof(T));
    }
    if (ownSlot)
        writer.PopReservation();
    return record;
}
