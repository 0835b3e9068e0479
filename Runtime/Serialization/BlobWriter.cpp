/*
 * Appends structures to a byte blob and links them by relative offsets. A stack of reservations
 * drives it: Reserve opens a zeroed region at the blob's end, the write methods advance the top
 * region's fill mark, and PopReservation returns to the enclosing structure. A pointer's offset is
 * stored before its target exists, so the target's Reserve has to use the same alignment and come
 * before anything else grows the blob. ShareIdenticalData runs last, as it treats everything from
 * the target to the blob's end as that target.
 */
#include "Runtime/Serialization/BlobWriter.h"

#include <algorithm>
#include <utility>

#include "Runtime/Foundation/Logging/LogMessage.h"

namespace
{
uint64_t AlignUp(uint64_t value, size_t alignment)
{
    // Rounding by division means alignment need not be a power of two; 13 with alignment 8 gives
    // 20 / 8 * 8 = 16.
    const uint64_t a = alignment == 0 ? 1 : alignment;
    return (value + a - 1) / a * a;
}

bool TargetHasWideOffsets(int32_t targetPlatform)
{
    return targetPlatform == -2 || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}

// FNV-1a over the bytes: a cheap key for the index; matches are confirmed byte for byte.
uint64_t HashBytes(const uint8_t* bytes, uint64_t size)
{
    uint64_t hash = 1469598103934665603ull ^ size;
    for (uint64_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Keeps the elements in order and reverses only the bytes inside each: a 12-byte struct with
// elementWidth 4 becomes three swapped words.
void ReverseEach(uint8_t* bytes, size_t width, size_t elementWidth)
{
    if (elementWidth <= 1)
        return;
    for (size_t start = 0; start + elementWidth <= width; start += elementWidth)
        std::reverse(bytes + start, bytes + start + elementWidth);
}
} // namespace

BlobWriter::BlobWriter(dynamic_array<uint8_t>& blob, TransferOptions options, int32_t targetPlatform)
    : m_Blob(&blob), m_Options(options), m_TargetPlatform(targetPlatform),
      m_WideOffsets(TargetHasWideOffsets(targetPlatform)), m_Reverse((options & kTransferSwapEndianess) != 0)
{
}

uint64_t BlobWriter::Reserve(size_t size, const void* data, size_t alignment)
{
    const uint64_t position = AlignUp(m_Blob->size(), alignment);
    // Growing may move the blob's storage, which is why reservations and records hold positions
    // and not pointers. The alignment padding is zeroed too.
    m_Blob->resize_initialized(static_cast<size_t>(position + size), 0);
    m_Reservations.push_back(Reservation{position, 0, data, size});
    m_ReserveNext = false;
    return position;
}

void BlobWriter::PopReservation()
{
    if (!m_Reservations.empty())
        m_Reservations.pop_back();
}

bool BlobWriter::WriteValue(const void* value, size_t width, size_t alignment, size_t elementWidth)
{
    if (m_Reservations.empty())
    {
        ErrorString("Blob writer: a value was written outside any reserved region; it is left out");
        return false;
    }
    Reservation& top = m_Reservations.back();
    // With position 16, used 1 and a 4-byte value of alignment 4, at is 20 and used becomes 8, so
    // used counts padding as well.
    const uint64_t at = AlignUp(top.position + top.used, alignment);
    if (at + width > top.position + top.size)
    {
        ErrorString("Blob writer: a value does not fit the region its structure reserved; it is left out");
        return false;
    }
    uint8_t* destination = m_Blob->data() + at;
    std::memcpy(destination, value, width);
    if (m_Reverse)
        ReverseEach(destination, width, elementWidth);
    top.used = at + width - top.position;
    return true;
}

void BlobWriter::StoreOffset(uint64_t slot, int64_t offset)
{
    uint8_t* destination = m_Blob->data() + slot;
    if (m_WideOffsets)
    {
        std::memcpy(destination, &offset, 8);
        if (m_Reverse)
            std::reverse(destination, destination + 8);
    }
    else
    {
        const int32_t narrow = static_cast<int32_t>(offset);
        std::memcpy(destination, &narrow, 4);
        if (m_Reverse)
            std::reverse(destination, destination + 4);
    }
}

bool BlobWriter::WriteOffsetPointer(bool nonNull, OffsetRecord* record, size_t alignment)
{
    // After a non-null pointer the next basic value reserves its own region, as it is the target;
    // after null it goes on filling the current region.
    m_ReserveNext = nonNull;
    if (m_Reservations.empty())
    {
        ErrorString("Blob writer: a pointer was written outside any reserved region; it is left out");
        return false;
    }
    const size_t width = m_WideOffsets ? 8 : 4;
    Reservation& top = m_Reservations.back();
    const uint64_t slot = AlignUp(top.position + top.used, width);
    if (slot + width > top.position + top.size)
    {
        ErrorString("Blob writer: a pointer does not fit the region its structure reserved; it is left out");
        return false;
    }
    const uint64_t sizeBefore = m_Blob->size();
    const uint64_t target = AlignUp(sizeBefore, alignment);
    // The distance runs from the slot, not from the blob's start: slot 8 in a 20-byte blob with
    // alignment 16 gives target 32 and offset 24.
    StoreOffset(slot, nonNull ? static_cast<int64_t>(target) - static_cast<int64_t>(slot) : 0);
    top.used = slot + width - top.position;
    if (nonNull)
        m_OffsetSlots.push_back(slot);
    if (record != nullptr)
        *record = nonNull ? OffsetRecord{slot, target, sizeBefore} : OffsetRecord{};
    return true;
}

bool BlobWriter::HoldsOffsetSlot(uint64_t begin, uint64_t end) const
{
    // The first slot at or after begin decides alone, since the slots are sorted.
    const uint64_t* first = std::lower_bound(m_OffsetSlots.begin(), m_OffsetSlots.end(), begin);
    return first != m_OffsetSlots.end() && *first < end;
}

bool BlobWriter::OverlapsOpenReservation(uint64_t begin, uint64_t end) const
{
    // Bytes of an enclosing structure past what it has written are not final yet.
    for (const Reservation& open : m_Reservations)
    {
        const uint64_t unwrittenBegin = open.position + open.used;
        const uint64_t unwrittenEnd = open.position + open.size;
        if (begin < unwrittenEnd && unwrittenBegin < end)
            return true;
    }
    return false;
}

const BlobWriter::SharedTarget* BlobWriter::FindShared(uint64_t hash, uint64_t size, const uint8_t* bytes) const
{
    if (m_Index.empty())
        return nullptr;
    const size_t mask = m_Index.size() - 1;
    // The probe ends because IndexTarget keeps at least half of the table empty.
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask)
    {
        const SharedTarget& entry = m_Index[i];
        if (entry.size == 0)
            return nullptr;
        if (entry.hash == hash && entry.size == size && std::memcmp(m_Blob->data() + entry.position, bytes, size) == 0)
            return &entry;
    }
}

void BlobWriter::GrowIndex()
{
    dynamic_array<SharedTarget> old(std::move(m_Index));
    m_Index = dynamic_array<SharedTarget>(MemoryLabel::Serialization);
    m_Index.resize_initialized(old.empty() ? 64 : old.size() * 2, SharedTarget{0, 0, 0});
    m_IndexCount = 0;
    // Entries are inserted again because their place depends on the mask, which changes with the
    // size. The doubled table is at most a quarter full, so IndexTarget does not come back here.
    for (const SharedTarget& entry : old)
    {
        if (entry.size != 0)
            IndexTarget(entry);
    }
}

void BlobWriter::IndexTarget(const SharedTarget& target)
{
    // A table of 64 slots takes 32 entries; the 33rd doubles it first.
    if ((m_IndexCount + 1) * 2 > m_Index.size())
        GrowIndex();
    const size_t mask = m_Index.size() - 1;
    size_t i = static_cast<size_t>(target.hash) & mask;
    while (m_Index[i].size != 0)
        i = (i + 1) & mask;
    m_Index[i] = target;
    ++m_IndexCount;
}

bool BlobWriter::ShareIdenticalData(const OffsetRecord& record, size_t alignment)
{
    if (!m_ShareIdentical || record.target == 0 || record.target == kNullRecord)
        return false;
    const uint64_t end = m_Blob->size();
    // Turning away an empty target also keeps size 0 free as the mark of an empty index slot.
    if (record.target >= end || record.sizeBeforeAlignment > record.target)
        return false;
    const uint64_t size = end - record.target;
    // A target holding offsets is never moved: they would point elsewhere from another place.
    if (HoldsOffsetSlot(record.target, end) || OverlapsOpenReservation(record.target, end))
        return false;
    const uint8_t* bytes = m_Blob->data() + record.target;
    const uint64_t hash = HashBytes(bytes, size);
    const SharedTarget* match = FindShared(hash, size, bytes);
    const uint64_t cut = record.sizeBeforeAlignment;
    const size_t a = alignment == 0 ? 1 : alignment;
    // The copy must survive the cut, be aligned for the target, and be final.
    if (match != nullptr && match->position + size <= cut && match->position % a == 0 &&
        !OverlapsOpenReservation(match->position, match->position + size))
    {
        // The copy may lie before the slot, which makes the offset negative: slot 40 and a copy at
        // 16 store -24.
        StoreOffset(record.slot, static_cast<int64_t>(match->position) - static_cast<int64_t>(record.slot));
        // The cut drops the target's padding along with its bytes. m_OffsetSlots needs no
        // trimming, as the target was checked to hold no slots.
        m_Blob->resize_uninitialized(static_cast<size_t>(cut));
        return true;
    }
    IndexTarget(SharedTarget{hash, record.target, size});
    return false;
}
