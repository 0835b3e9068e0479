/*
 * Sizes, builds, copies and frees value arrays, their masks and weights, and the constants that
 * lay them out. The create functions for arrays, masks and weights count a constant's entries per
 * type and allocate that many slots with default contents. Slot numbers come from each entry's own
 * index instead, so entry copies check them against the array sizes. Whole-array copies pair slots
 * by position and suit arrays of one layout, while the map copies go entry by entry and can join
 * two layouts. Destroying a mask, weight or constant reads its counts to find the second block, so
 * those must stay as created.
 */
#include "Runtime/Animation/gaitmor/ValueArray.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Animation/gaitmor/InPlaceAllocator.h"

namespace gaitmor
{
using math::float3;
using math::float4;
using memory::Allocator;
using memory::InPlaceAllocator;

namespace
{
// Matches the alignas(8) of the value array, mask and weight records.
constexpr size_t kRecordAlignment = 8;
constexpr size_t kVectorAlignment = 16;
constexpr size_t kWordAlignment = 4;
constexpr size_t kConstantEntryAlignment = 4;

struct TypeCounts
{
    // bools includes the triggers, which live in the same array.
    uint32_t position = 0, quaternion = 0, scale = 0, floats = 0, ints = 0, bools = 0;
};

// The counter of each type code (kNoSlot for codes that get none): a table, not a switch, as the
// codes of a constant come in no predictable order.
constexpr uint32_t kNoSlot = 6;
constexpr uint32_t kTypeCodeCount = 10;
// Gives the position of the counter that CountTypes reads back: code 7 gives 1, the quaternions,
// while codes 4 and 9 both give 5, the bools. A new type code needs its entry here, a larger
// kTypeCodeCount if it is above 9, and a case in CopyEntry.
constexpr uint32_t kSlotOfType[kTypeCodeCount] = {kNoSlot, 3, kNoSlot, 4, 5, kNoSlot, 0, 1, 2, 5};

TypeCounts CountTypes(const ValueArrayConstant& constant)
{
    // The extra last counter collects codes that get no slot and is not read back. Code 2 reaches
    // it through the table, code 12 because it lies past the table's end.
    uint32_t slots[kNoSlot + 1] = {};
    for (const ValueConstant& entry : constant.m_ValueArray)
        ++slots[entry.m_Type < kTypeCodeCount ? kSlotOfType[entry.m_Type] : kNoSlot];
    TypeCounts counts;
    counts.position = slots[0];
    counts.quaternion = slots[1];
    counts.scale = slots[2];
    counts.floats = slots[3];
    counts.ints = slots[4];
    counts.bools = slots[5];
    return counts;
}

// count elements from the block, each set to value; a null pointer for 0.
template <class T>
void CarveArray(InPlaceAllocator& carver, uint32_t& countField, OffsetPtr<T>& pointer, uint32_t count, size_t alignment, const T& value)
{
    // The array is emptied first and its count set last, so when the carver returns null it reads
    // as empty instead of counting elements it has no storage for.
    countField = 0;
    pointer.Reset();
    if (count == 0)
        return;
    T* elements = static_cast<T*>(carver.Allocate(sizeof(T) * count, alignment));
    if (elements == nullptr)
        return;
    std::fill(elements, elements + count, value);
    countField = count;
    pointer.Set(elements);
}

// Hands the array the next count elements at cursor and moves cursor past them. The block must
// hold the sum of the counts carved from it; an empty array keeps a null pointer and leaves cursor
// in place.
template <class T>
void Carve(BlobArray<T>& array, T*& cursor, uint32_t count)
{
    array.m_Count = count;
    array.m_Data.Reset();
    if (count != 0)
        array.m_Data.Set(cursor);
    cursor += count;
}

// A mask or weight record and one zeroed block of its five arrays back to back (positions,
// quaternions, scales, floats, ints); null, with nothing kept, when either allocation fails.
template <class Record, class Element>
Record* CreateRecordWithBlock(const TypeCounts& n, Allocator& allocator)
{
    // Bools are left out because neither record has an array for them. With 2 positions, 1 scale
    // and 3 floats the total is 6, and the arrays start at elements 0, 2 and 3.
    const size_t total = size_t(n.position) + n.quaternion + n.scale + n.floats + n.ints;
    void* record = allocator.Allocate(sizeof(Record), kRecordAlignment);
    if (record == nullptr)
        return nullptr;
    // Stays null when there are no slots. The five counts are then 0 as well, which tells
    // DestroyRecordWithBlock that there is no block to free.
    Element* block = nullptr;
    if (total != 0)
    {
        block = static_cast<Element*>(allocator.Allocate(sizeof(Element) * total, alignof(Element)));
        if (block == nullptr)
        {
            allocator.Deallocate(record);
            return nullptr;
        }
        std::fill(block, block + total, Element(0));
    }
    Record* result = new (record) Record();
    Element* cursor = block;
    // This order must match the one DestroyRecordWithBlock searches. It goes by field name, so the
    // weight record's different declaration order does not change the block.
    Carve(result->m_PositionValues, cursor, n.position);
    Carve(result->m_QuaternionValues, cursor, n.quaternion);
    Carve(result->m_ScaleValues, cursor, n.scale);
    Carve(result->m_FloatValues, cursor, n.floats);
    Carve(result->m_IntValues, cursor, n.ints);
    return result;
}

// The block, then the record; the block starts at the first non-empty array in block order.
template <class Record>
void DestroyRecordWithBlock(Record* record, Allocator& allocator)
{
    if (record == nullptr)
        return;
    for (const auto* array : {&record->m_PositionValues, &record->m_QuaternionValues, &record->m_ScaleValues,
                              &record->m_FloatValues, &record->m_IntValues})
    {
        // Empty arrays hold null and take no room, so the first array with elements starts exactly
        // at the block: with no positions and 4 quaternions, that is the quaternion array. The
        // later arrays point into the same block, hence the break after one Deallocate.
        if (array->m_Count != 0)
        {
            allocator.Deallocate(array->begin());
            break;
        }
    }
    allocator.Deallocate(record);
}

template <class Each>
void ForEachMaskArray(ValueArrayMask& mask, Each&& each)
{
    each(mask.m_PositionValues);
    each(mask.m_QuaternionValues);
    each(mask.m_ScaleValues);
    each(mask.m_FloatValues);
    each(mask.m_IntValues);
}

template <class Each>
void ForEachMaskArrayPair(ValueArrayMask& destination, const ValueArrayMask& source, Each&& each)
{
    each(destination.m_PositionValues, source.m_PositionValues);
    each(destination.m_QuaternionValues, source.m_QuaternionValues);
    each(destination.m_ScaleValues, source.m_ScaleValues);
    each(destination.m_FloatValues, source.m_FloatValues);
    each(destination.m_IntValues, source.m_IntValues);
}

// Copies the common leading part; destination elements past it keep their values. With a count of
// 0 either pointer may be null, so neither is touched.
template <class T>
void CopyFirst(const T* source, uint32_t sourceCount, T* destination, uint32_t destinationCount)
{
    const uint32_t count = std::min(sourceCount, destinationCount);
    if (count != 0)
        std::copy(source, source + count, destination);
}

// The shortest of source, destination and flags sets the range. Any non-zero flag copies, and
// slots without one keep the destination's value.
template <class T>
void CopyWhereSet(const T* source, uint32_t sourceCount, T* destination, uint32_t destinationCount, const BlobArray<uint8_t>& flags)
{
    const uint32_t count = std::min({sourceCount, destinationCount, flags.m_Count});
    for (uint32_t i = 0; i < count; ++i)
    {
        if (flags[i] != 0)
            destination[i] = source[i];
    }
}

template <class T>
void CopySlot(const T* source, uint32_t sourceCount, uint32_t from, T* destination, uint32_t destinationCount, uint32_t to)
{
    // Indices come from stored constants: a slot outside its array copies nothing.
    if (from < sourceCount && to < destinationCount)
        destination[to] = source[from];
}

void CopyEntry(const ValueConstant& s, const ValueArray& source, const ValueConstant& d, ValueArray& destination)
{
    // No conversion between types: an int entry mapped to a float entry copies nothing. Even a
    // bool mapped to a trigger is skipped, although both use the bool array.
    if (s.m_Type != d.m_Type)
        return;
    switch (s.m_Type)
    {
    case kFloatType:
        CopySlot(source.m_FloatValues.Get(), source.m_FloatCount, s.m_Index, destination.m_FloatValues.Get(), destination.m_FloatCount, d.m_Index);
        break;
    case kIntType:
        CopySlot(source.m_IntValues.Get(), source.m_IntCount, s.m_Index, destination.m_IntValues.Get(), destination.m_IntCount, d.m_Index);
        break;
    case kBoolType:
    case kTriggerType:
        CopySlot(source.m_BoolValues.Get(), source.m_BoolCount, s.m_Index, destination.m_BoolValues.Get(), destination.m_BoolCount, d.m_Index);
        break;
    case kPositionType:
        CopySlot(source.m_PositionValues.Get(), source.m_PositionCount, s.m_Index, destination.m_PositionValues.Get(), destination.m_PositionCount, d.m_Index);
        break;
    case kQuaternionType:
        CopySlot(source.m_QuaternionValues.Get(), source.m_QuaternionCount, s.m_Index, destination.m_QuaternionValues.Get(),
                 destination.m_QuaternionCount, d.m_Index);
        break;
    case kScaleType:
        CopySlot(source.m_ScaleValues.Get(), source.m_ScaleCount, s.m_Index, destination.m_ScaleValues.Get(), destination.m_ScaleCount, d.m_Index);
        break;
    default: break;
    }
}

// Makes the record and room for count entries, which the caller must then fill. For a count of 0
// the record is valid and entries is null; null is returned, with nothing kept, when either
// allocation fails.
ValueArrayConstant* CreateConstant(uint32_t count, Allocator& allocator, ValueConstant*& entries)
{
    void* record = allocator.Allocate(sizeof(ValueArrayConstant), kRecordAlignment);
    if (record == nullptr)
        return nullptr;
    ValueArrayConstant* constant = new (record) ValueArrayConstant();
    entries = nullptr;
    if (count == 0)
        return constant;
    entries = static_cast<ValueConstant*>(allocator.Allocate(sizeof(ValueConstant) * count, kConstantEntryAlignment));
    if (entries == nullptr)
    {
        allocator.Deallocate(record);
        return nullptr;
    }
    constant->m_ValueArray.m_Count = count;
    constant->m_ValueArray.m_Data.Set(entries);
    return constant;
}
} // namespace

ValueArray* CreateValueArray(const ValueArrayConstant& constant, Allocator& allocator)
{
    const TypeCounts n = CountTypes(constant);
    // The record is a multiple of 16 and the block 64-aligned, so the vector arrays need no padding.
    static_assert(sizeof(ValueArray) % kVectorAlignment == 0);
    // Must equal what is carved below, to the byte. One position, one quaternion, three floats,
    // one int and two bools need 96 + 32 + 16 + 2 = 146 bytes, with the floats at 128, the int at
    // 140 and the bools at 144.
    const size_t size = sizeof(ValueArray) + sizeof(float4) * (size_t(n.position) + n.quaternion + n.scale) +
                        sizeof(float) * (size_t(n.floats) + n.ints) + sizeof(bool) * n.bools;
    void* block = allocator.Allocate(size, memory::kOneBlockAlignment);
    if (block == nullptr)
        return nullptr;
    InPlaceAllocator carver(block, size);
    ValueArray* values = new (carver.Allocate(sizeof(ValueArray), kRecordAlignment)) ValueArray();
    // The arrays go from the strictest alignment to the loosest, so no gaps arise between them.
    // Bools placed ahead of the floats could force padding that size does not include.
    CarveArray(carver, values->m_PositionCount, values->m_PositionValues, n.position, kVectorAlignment, float3{0, 0, 0, 0});
    // The default is the identity rotation; four zeros would not be a rotation at all.
    CarveArray(carver, values->m_QuaternionCount, values->m_QuaternionValues, n.quaternion, kVectorAlignment, float4{0, 0, 0, 1});
    CarveArray(carver, values->m_ScaleCount, values->m_ScaleValues, n.scale, kVectorAlignment, float3{1, 1, 1, 0});
    CarveArray(carver, values->m_FloatCount, values->m_FloatValues, n.floats, kWordAlignment, 0.0f);
    CarveArray(carver, values->m_IntCount, values->m_IntValues, n.ints, kWordAlignment, int32_t(0));
    CarveArray(carver, values->m_BoolCount, values->m_BoolValues, n.bools, 1, false);
    return values;
}

// Enough for a value array because its six arrays lie in the record's own block. Masks, weights
// and constants can own a second block and need their own destroy functions.
void DestroyValueArray(void* block, Allocator& allocator)
{
    if (block != nullptr)
        allocator.Deallocate(block);
}

// Flags start at 0, so a masked copy with a new mask changes nothing.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, Allocator& allocator)
{
    return CreateRecordWithBlock<ValueArrayMask, uint8_t>(CountTypes(constant), allocator);
}

void DestroyValueArrayMask(ValueArrayMask* mask, Allocator& allocator)
{
    DestroyRecordWithBlock(mask, allocator);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, Allocator& allocator)
{
    return CreateRecordWithBlock<ValueArrayWeight, float>(CountTypes(constant), allocator);
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, Allocator& allocator)
{
    DestroyRecordWithBlock(weight, allocator);
}

ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, Allocator& allocator)
{
    ValueConstant* entries = nullptr;
    ValueArrayConstant* constant = CreateConstant(count, allocator, entries);
    // Each entry's slot is its own position: three float entries use float slots 0, 1 and 2, which
    // exactly fills the array CreateValueArray makes for them. The null test covers a failed
    // allocation, where entries has no storage.
    for (uint32_t i = 0; constant != nullptr && i < count; ++i)
        entries[i] = ValueConstant{0, type, i};
    return constant;
}

ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& source, uint32_t count, Allocator& allocator)
{
    // Asking for 10 entries of a 4-entry constant gives 4. Entries are copied with their slot
    // indices unchanged, even when the cut leaves fewer slots of a type than an index needs.
    count = std::min(count, source.m_ValueArray.m_Count);
    ValueConstant* entries = nullptr;
    ValueArrayConstant* constant = CreateConstant(count, allocator, entries);
    if (constant != nullptr && count != 0)
        std::copy(source.m_ValueArray.begin(), source.m_ValueArray.begin() + count, entries);
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, Allocator& allocator)
{
    if (constant == nullptr)
        return;
    // A non-zero count is the only sign that the entries were allocated separately.
    if (constant->m_ValueArray.m_Count != 0)
        allocator.Deallocate(constant->m_ValueArray.begin());
    allocator.Deallocate(constant);
}

// value should be 0 or 1, because InvertValueArrayMask flips only the lowest bit.
void FillValueArrayMask(ValueArrayMask& mask, uint8_t value)
{
    ForEachMaskArray(mask, [value](BlobArray<uint8_t>& array) {
        if (array.m_Count != 0)
            std::memset(array.begin(), value, array.m_Count);
    });
}

void ClearValueArrayMask(ValueArrayMask& mask)
{
    FillValueArrayMask(mask, 0);
}

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskArrayPair(destination, source, [](BlobArray<uint8_t>& d, const BlobArray<uint8_t>& s) {
        CopyFirst(s.begin(), s.m_Count, d.begin(), d.m_Count);
    });
}

// Flags past the end of the shorter array stay as they are; a missing source flag does not count
// as 0.
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskArrayPair(destination, source, [](BlobArray<uint8_t>& d, const BlobArray<uint8_t>& s) {
        const uint32_t count = std::min(d.m_Count, s.m_Count);
        for (uint32_t i = 0; i < count; ++i)
            d[i] = uint8_t(d[i] & s[i]);
    });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    ForEachMaskArray(mask, [](BlobArray<uint8_t>& array) {
        // Swaps 0 and 1. A flag of 2 would become 3 and still count as set in
        // CopyValueArrayMasked.
        for (uint8_t& flag : array)
            flag = uint8_t(flag ^ 1);
    });
}

// Pairs slots by number without looking at ids or types, so both arrays should come from the same
// layout. Bools are copied here, unlike in the masked version.
void CopyValueArray(const ValueArray& s, ValueArray& d)
{
    CopyFirst(s.m_PositionValues.Get(), s.m_PositionCount, d.m_PositionValues.Get(), d.m_PositionCount);
    CopyFirst(s.m_QuaternionValues.Get(), s.m_QuaternionCount, d.m_QuaternionValues.Get(), d.m_QuaternionCount);
    CopyFirst(s.m_ScaleValues.Get(), s.m_ScaleCount, d.m_ScaleValues.Get(), d.m_ScaleCount);
    CopyFirst(s.m_FloatValues.Get(), s.m_FloatCount, d.m_FloatValues.Get(), d.m_FloatCount);
    CopyFirst(s.m_IntValues.Get(), s.m_IntCount, d.m_IntValues.Get(), d.m_IntCount);
    CopyFirst(s.m_BoolValues.Get(), s.m_BoolCount, d.m_BoolValues.Get(), d.m_BoolCount);
}

void CopyValueArrayMasked(const ValueArray& s, ValueArray& d, const ValueArrayMask& mask)
{
    CopyWhereSet(s.m_PositionValues.Get(), s.m_PositionCount, d.m_PositionValues.Get(), d.m_PositionCount, mask.m_PositionValues);
    CopyWhereSet(s.m_QuaternionValues.Get(), s.m_QuaternionCount, d.m_QuaternionValues.Get(), d.m_QuaternionCount, mask.m_QuaternionValues);
    CopyWhereSet(s.m_ScaleValues.Get(), s.m_ScaleCount, d.m_ScaleValues.Get(), d.m_ScaleCount, mask.m_ScaleValues);
    CopyWhereSet(s.m_FloatValues.Get(), s.m_FloatCount, d.m_FloatValues.Get(), d.m_FloatCount, mask.m_FloatValues);
    CopyWhereSet(s.m_IntValues.Get(), s.m_IntCount, d.m_IntValues.Get(), d.m_IntCount, mask.m_IntValues);
}

void CopyValueArrayFromMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    // map needs one element per destination entry. If map[2] is 5, source entry 5 has float slot 1
    // and destination entry 2 has float slot 0, then source float 1 goes to destination float 0.
    for (uint32_t i = 0; i < destinationConstant.m_ValueArray.m_Count; ++i)
    {
        const int32_t from = map[i];
        // The cast turns other negative values into huge ones, so -2 becomes 4294967294 and fails
        // the range test.
        if (from == -1 || uint32_t(from) >= sourceConstant.m_ValueArray.m_Count)
            continue;
        CopyEntry(sourceConstant.m_ValueArray[uint32_t(from)], source, destinationConstant.m_ValueArray[i], destination);
    }
}

void CopyValueArrayToMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                         const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    // Here map needs one element per source entry. When two source entries name the same
    // destination slot, the later one wins.
    for (uint32_t i = 0; i < sourceConstant.m_ValueArray.m_Count; ++i)
    {
        const int32_t to = map[i];
        if (to == -1 || uint32_t(to) >= destinationConstant.m_ValueArray.m_Count)
            continue;
        CopyEntry(sourceConstant.m_ValueArray[i], source, destinationConstant.m_ValueArray[uint32_t(to)], destination);
    }
}

// A linear search whose result is the entry's position in the constant, not its slot in a typed
// array; the slot is that entry's m_Index. The -1 for no match is also the value the map copies
// skip.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr)
        return -1;
    for (uint32_t i = 0; i < constant->m_ValueArray.m_Count; ++i)
    {
        if (constant->m_ValueArray[i].m_ID == id)
            return int32_t(i);
    }
    return -1;
}
} // namespace gaitmor
