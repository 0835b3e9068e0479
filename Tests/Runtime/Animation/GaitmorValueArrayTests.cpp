/*
 * Checks how value arrays, their masks and weights, and the constants that describe them are
 * created, copied and destroyed. A constant lists entries of id, type and slot, and each creation
 * function counts the entries per type to size its arrays. Most tests start from the Mixed layout,
 * so the same counts (2 positions, 1 quaternion, 1 scale, 3 floats, 1 int, 2 bools) return in the
 * expected sizes and offsets. CountingAllocator makes the number, size and failure of allocations
 * visible, while the copy and mask tests draw from a chained allocator and look at the values
 * alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/gaitmor/InPlaceAllocator.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"

using namespace gaitmor;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::memory::Allocator;
using gaitmor::memory::ChainedAllocator;
using gaitmor::memory::GaitmorAllocator;

namespace
{
// A constant over caller-owned entries (the view a stored constant gives).
struct ConstantFixture
{
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;
    explicit ConstantFixture(std::vector<ValueConstant> list) : entries(std::move(list))
    {
        // The constant only points into the buffer of entries, so the list must not grow or go
        // away while the constant is in use. An empty list sets no pointer at all.
        constant.m_ValueArray.m_Count = uint32_t(entries.size());
        if (!entries.empty())
            constant.m_ValueArray.m_Data.Set(entries.data());
    }
};

// Counts the calls and remembers the last request; answers null from call `failAt` on.
class CountingAllocator final : public Allocator
{
public:
    // Calls are counted from 1: with failAt 1 every request is refused, with 2 the first succeeds
    // and the rest fail. The default is too high for these tests to reach.
    explicit CountingAllocator(int failAt = 1 << 30) : m_FailAt(failAt) {}
    void* Allocate(size_t size, size_t alignment) override
    {
        // Recorded before the refusal check, so a refused request still shows up in lastSize and
        // in the count.
        lastSize = size;
        lastAlignment = alignment;
        if (++allocations >= m_FailAt)
            return nullptr;
        return m_Inner.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override
    {
        // Counts every call, a null pointer included, so a destroy function that passed null on
        // would be noticed.
        ++deallocations;
        m_Inner.Deallocate(pointer);
    }
    int allocations = 0, deallocations = 0;
    size_t lastSize = 0, lastAlignment = 0;

private:
    int m_FailAt;
    GaitmorAllocator m_Inner{MemoryLabel::Animation};
};

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// 2 positions, 1 quaternion, 1 scale, 3 floats, 1 int, 1 bool and 1 trigger, and one type without a slot.
ConstantFixture Mixed()
{
    // Each triple is id, type and slot within the array of that type. Types 4 and 9 share the bool
    // array, so their slots 0 and 1 continue one numbering. Type 5 adds to no count.
    return ConstantFixture({{10, 6, 0}, {11, 1, 0}, {12, 7, 0}, {13, 1, 1}, {14, 3, 0}, {15, 4, 0}, {16, 6, 1},
                            {17, 8, 0}, {18, 9, 1}, {19, 1, 2}, {20, 5, 0}});
}
} // namespace

TEST(GaitmorValueArrays, CreationIsOneBlockWithItsInitialValues)
{
    struct Case
    {
        ConstantFixture fixture;
        uint32_t p, q, s, f, i, b;
    };
    const Case cases[] = {
        {ConstantFixture({}), 0, 0, 0, 0, 0, 0},
        {Mixed(), 2, 1, 1, 3, 1, 2},
        {ConstantFixture({{1, 4, 0}, {2, 4, 1}, {3, 4, 2}}), 0, 0, 0, 0, 0, 3},
    };
    for (const Case& c : cases)
    {
        CountingAllocator allocator;
        ValueArray* values = CreateValueArray(c.fixture.constant, allocator);
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(allocator.allocations, 1);
        // For Mixed this is 96 + 16 * 4 + 4 * 4 + 2 = 178 bytes, for the three bools 99, and for
        // the empty constant just the 96 of the record.
        EXPECT_EQ(allocator.lastSize, 96 + 16 * (c.p + c.q + c.s) + 4 * (c.f + c.i) + c.b);
        EXPECT_EQ(allocator.lastAlignment, 64u);
        const uint32_t counts[6] = {values->m_PositionCount, values->m_QuaternionCount, values->m_ScaleCount,
                                    values->m_FloatCount, values->m_IntCount, values->m_BoolCount};
        EXPECT_EQ(std::vector<uint32_t>(counts, counts + 6), (std::vector<uint32_t>{c.p, c.q, c.s, c.f, c.i, c.b}));
        EXPECT_EQ(values->m_PositionValues.IsNull(), c.p == 0);
        EXPECT_EQ(values->m_BoolValues.IsNull(), c.b == 0);
        // Only Mixed has positions, so the quaternion, scale, float and int slots read below exist
        // whenever this branch runs.
        if (c.p != 0)
        {
            EXPECT_EQ(Address(values->m_PositionValues.Get()), Address(values) + 96);
            EXPECT_EQ(values->m_PositionValues[1].x, 0.0f);
            // The two positions end at 96 + 2 * 16 = 128, which keeps the quaternions on a 16-byte
            // boundary in a block aligned to 64.
            EXPECT_EQ(Address(values->m_QuaternionValues.Get()) % 16, 0u);
            // Quaternions start as the identity and scales as one, not as zeros, so a slot that is
            // never written still holds a neutral transform.
            EXPECT_EQ(values->m_QuaternionValues[0].w, 1.0f);
            EXPECT_EQ(values->m_QuaternionValues[0].x, 0.0f);
            const float3 scale = values->m_ScaleValues[0];
            EXPECT_TRUE(scale.x == 1 && scale.y == 1 && scale.z == 1 && scale.pad == 0);
            EXPECT_EQ(values->m_FloatValues[2], 0.0f);
            EXPECT_EQ(values->m_IntValues[0], 0);
        }
        if (c.b != 0)
        {
            EXPECT_FALSE(values->m_BoolValues[c.b - 1]);
            // The bools come last because they need no alignment; the end of their array must meet
            // the requested size exactly, with no padding after it.
            EXPECT_EQ(Address(values->m_BoolValues.Get() + c.b), Address(values) + allocator.lastSize) << "the block is used to its end";
        }
        DestroyValueArray(values, allocator);
        EXPECT_EQ(allocator.deallocations, 1);
    }
    CountingAllocator allocator;
    // Destroying null must return before it reaches the allocator.
    DestroyValueArray(nullptr, allocator);
    EXPECT_EQ(allocator.deallocations, 0);
}

TEST(GaitmorValueArrays, AllocatorFailureGivesNullAndWritesNothing)
{
    const ConstantFixture mixed = Mixed();
    // One allocator serves both calls, as it keeps refusing after the first.
    CountingAllocator refusing(1);
    EXPECT_EQ(CreateValueArray(mixed.constant, refusing), nullptr);
    EXPECT_EQ(CreateValueArrayMask(mixed.constant, refusing), nullptr);
    // A mask takes two allocations, the record and then its flags. Here the second fails, so the
    // record must go back to the allocator before null is returned.
    CountingAllocator secondFails(2);
    EXPECT_EQ(CreateValueArrayMask(mixed.constant, secondFails), nullptr);
    EXPECT_EQ(secondFails.deallocations, 1) << "the record is given back";
    CountingAllocator weightFails(2);
    EXPECT_EQ(CreateValueArrayWeight(mixed.constant, weightFails), nullptr);
    EXPECT_EQ(weightFails.deallocations, 1);
    CountingAllocator entriesFail(2);
    EXPECT_EQ(CreateUniformValueArrayConstant(kFloatType, 4, entriesFail), nullptr);

    // An in-place block too small for the value array: null, and the block is untouched.
    alignas(64) uint8_t block[96];
    // The array needs 178 bytes, more than the whole buffer. The pattern would show any initial
    // value written before the failed allocation was noticed.
    std::memset(block, 0xAB, sizeof(block));
    memory::InPlaceAllocator tight(block, 64);
    EXPECT_EQ(CreateValueArray(mixed.constant, tight), nullptr);
    for (uint8_t byte : block)
        ASSERT_EQ(byte, 0xAB);
}

TEST(GaitmorValueArrays, MasksAndWeightsShareOneBlockInTheirOrder)
{
    const ConstantFixture mixed = Mixed();
    CountingAllocator allocator;
    ValueArrayMask* mask = CreateValueArrayMask(mixed.constant, allocator);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(sizeof(ValueArrayMask), 80u);
    // The last request is the flag block, one byte per slot: 8 for Mixed. Bools have no flags.
    EXPECT_EQ(allocator.lastSize, 2u + 1 + 1 + 3 + 1);
    // The arrays lie back to back, so each begins where the previous one ends.
    EXPECT_EQ(mask->m_QuaternionValues.begin(), mask->m_PositionValues.begin() + 2);
    EXPECT_EQ(mask->m_IntValues.begin(), mask->m_FloatValues.begin() + 3);
    EXPECT_EQ(mask->m_FloatValues[2], 0);

    ValueArrayWeight* weight = CreateValueArrayWeight(mixed.constant, allocator);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(sizeof(ValueArrayWeight), 80u);
    // The same 8 slots at four bytes each, as weights are floats.
    EXPECT_EQ(allocator.lastSize, 4u * 8);
    // The record's slots are ints before floats; the block holds floats before ints.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&weight->m_IntValues) - reinterpret_cast<const uint8_t*>(weight), 48);
    // With 1 int against 3 floats, this count would expose a mix-up of the two record slots, which
    // have the same type.
    EXPECT_EQ(weight->m_IntValues.m_Count, 1u);
    EXPECT_EQ(weight->m_FloatValues.begin(), weight->m_ScaleValues.begin() + 1);
    EXPECT_EQ(weight->m_IntValues.begin(), weight->m_FloatValues.begin() + 3);
    EXPECT_EQ(weight->m_FloatValues[1], 0.0f);

    const int before = allocator.deallocations;
    DestroyValueArrayMask(mask, allocator);
    DestroyValueArrayWeight(weight, allocator);
    // Two objects with a record and a block each make four calls.
    EXPECT_EQ(allocator.deallocations - before, 4);
    DestroyValueArrayMask(nullptr, allocator);
    DestroyValueArrayWeight(nullptr, allocator);

    const ConstantFixture empty({});
    ValueArrayMask* emptyMask = CreateValueArrayMask(empty.constant, allocator);
    EXPECT_TRUE(emptyMask->m_PositionValues.m_Data.IsNull() && emptyMask->m_IntValues.m_Count == 0);
    // Filling and inverting must cope with arrays that have a null pointer and a count of zero.
    FillValueArrayMask(*emptyMask, 1);
    InvertValueArrayMask(*emptyMask);
    DestroyValueArrayMask(emptyMask, allocator);
}

TEST(GaitmorValueArrays, MaskAlgebra)
{
    const ConstantFixture mixed = Mixed();
    ChainedAllocator allocator(4096);
    ValueArrayMask* a = CreateValueArrayMask(mixed.constant, allocator);
    ValueArrayMask* b = CreateValueArrayMask(mixed.constant, allocator);
    // Flattens the flags in block order: positions at 0 and 1, quaternion 2, scale 3, floats 4 to
    // 6, int 7.
    auto flags = [](const ValueArrayMask& m) {
        std::vector<int> all;
        for (const BlobArray<uint8_t>* array : {&m.m_PositionValues, &m.m_QuaternionValues, &m.m_ScaleValues, &m.m_FloatValues, &m.m_IntValues})
            for (uint8_t flag : *array)
                all.push_back(flag);
        return all;
    };
    FillValueArrayMask(*a, 1);
    EXPECT_EQ(flags(*a), std::vector<int>(8, 1));
    // The other flags of b are not set here; the test counts on a new mask being all zero.
    // Position 1 lands at index 1 of the flat list and float 0 at index 4.
    b->m_PositionValues[1] = 1;
    b->m_FloatValues[0] = 1;
    AndValueArrayMask(*a, *b);
    EXPECT_EQ(flags(*a), (std::vector<int>{0, 1, 0, 0, 1, 0, 0, 0}));
    InvertValueArrayMask(*a);
    EXPECT_EQ(flags(*a), (std::vector<int>{1, 0, 1, 1, 0, 1, 1, 1}));
    InvertValueArrayMask(*a);
    EXPECT_EQ(flags(*a), flags(*b)) << "inverting twice restores";
    // By now a already equals b, so without clearing it first the check would pass even if the
    // copy did nothing.
    ClearValueArrayMask(*a);
    CopyValueArrayMask(*a, *b);
    EXPECT_EQ(flags(*a), flags(*b));
}

TEST(GaitmorValueArrays, CopiesPlainMaskedAndThroughMaps)
{
    const ConstantFixture mixed = Mixed();
    ChainedAllocator allocator(4096);
    ValueArray* source = CreateValueArray(mixed.constant, allocator);
    for (uint32_t i = 0; i < 3; ++i)
        source->m_FloatValues[i] = 1.5f + float(i);
    source->m_PositionValues[1] = float3{1, 2, 3, 0};
    source->m_QuaternionValues[0] = float4{0, 1, 0, 0};
    source->m_IntValues[0] = 42;
    source->m_BoolValues[1] = true;

    // Plain: the smaller count per array.
    const ConstantFixture fewer({{1, 1, 0}, {2, 1, 1}, {3, 4, 0}, {4, 4, 1}, {5, 4, 2}});
    ValueArray* small = CreateValueArray(fewer.constant, allocator);
    CopyValueArray(*source, *small);
    EXPECT_EQ(small->m_FloatValues[1], 2.5f);
    EXPECT_TRUE(small->m_BoolValues[1]);
    // The source has two bools and the destination three, so the third keeps its initial value.
    EXPECT_FALSE(small->m_BoolValues[2]);

    // Masked: only flagged slots; bools are never masked copies.
    ValueArray* masked = CreateValueArray(mixed.constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(mixed.constant, allocator);
    mask->m_FloatValues[2] = 1;
    mask->m_PositionValues[1] = 1;
    CopyValueArrayMasked(*source, *masked, *mask);
    EXPECT_EQ(masked->m_FloatValues[2], 3.5f);
    EXPECT_EQ(masked->m_FloatValues[0], 0.0f);
    EXPECT_EQ(masked->m_PositionValues[1].y, 2.0f);
    // The quaternion is not flagged, so it is still the identity and not the source's (0, 1, 0,
    // 0).
    EXPECT_EQ(masked->m_QuaternionValues[0].w, 1.0f);
    EXPECT_EQ(masked->m_IntValues[0], 0);
    EXPECT_FALSE(masked->m_BoolValues[1]);

    // Through maps: destination entries of a second layout; -1, mismatched types and slots outside
    // the arrays copy nothing.
    const ConstantFixture other({{99, 1, 0}, {98, 3, 0}, {97, 7, 0}, {96, 1, 1}, {95, 9, 0}, {94, 1, 7}});
    struct Case
    {
        std::vector<int32_t> fromMap; // per destination entry: a source entry
        float float0, float1;
        int32_t int0;
        float quatY;
        bool bool0;
    };
    const Case cases[] = {
        {{3, 4, 2, 9, 8, 1}, 2.5f, 3.5f, 42, 1.0f, true}, // the last is a slot past the float array
        {{-1, -1, -1, -1, -1, -1}, 0, 0, 0, 0, false},
        {{4, 1, 0, 5, 3, 3}, 0, 0, 0, 0, false}, // every pair has different types (6 -> 7 included)
        {{11, 40, -1, 1, -1, 9}, 0, 1.5f, 0, 0, false}, // entries past the source constant are skipped
    };
    for (const Case& c : cases)
    {
        // A new array per case, so values copied by one case can't satisfy the next.
        ValueArray* destination = CreateValueArray(other.constant, allocator);
        CopyValueArrayFromMap(mixed.constant, *source, other.constant, *destination, c.fromMap.data());
        EXPECT_EQ(destination->m_FloatValues[0], c.float0);
        EXPECT_EQ(destination->m_FloatValues[1], c.float1);
        EXPECT_EQ(destination->m_IntValues[0], c.int0);
        EXPECT_EQ(destination->m_QuaternionValues[0].y, c.quatY);
        EXPECT_EQ(destination->m_BoolValues[0], c.bool0);
    }
    // To map: per source entry, its destination entry.
    ValueArray* destination = CreateValueArray(other.constant, allocator);
    // This map is indexed by source entry, so it needs the length of the source constant, not of
    // the destination as above.
    std::vector<int32_t> toMap(mixed.entries.size(), -1);
    toMap[3] = 0;  // float slot 1 -> float slot 0
    toMap[9] = 3;  // float slot 2 -> float slot 1
    toMap[2] = 2;  // quaternion
    toMap[0] = 1;  // a position onto an int: skipped
    CopyValueArrayToMap(mixed.constant, *source, other.constant, *destination, toMap.data());
    EXPECT_EQ(destination->m_FloatValues[0], 2.5f);
    EXPECT_EQ(destination->m_FloatValues[1], 3.5f);
    EXPECT_EQ(destination->m_QuaternionValues[0].y, 1.0f);
    EXPECT_EQ(destination->m_IntValues[0], 0);
}

TEST(GaitmorValueArrays, ConstantsLookupUniformAndClone)
{
    const ConstantFixture twice({{5, 1, 0}, {7, 1, 1}, {7, 3, 0}});
    struct Case
    {
        const ValueArrayConstant* constant;
        uint32_t id;
        int32_t index;
    };
    const ConstantFixture empty({});
    // Id 7 occurs at entries 1 and 2 and the first one wins. A missing id, an empty constant and a
    // null constant all give -1.
    const Case cases[] = {{&twice.constant, 7, 1}, {&twice.constant, 5, 0}, {&twice.constant, 6, -1}, {&empty.constant, 5, -1}, {nullptr, 5, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindValueIndex(c.constant, c.id), c.index);

    CountingAllocator allocator;
    ValueArrayConstant* uniform = CreateUniformValueArrayConstant(kQuaternionType, 3, allocator);
    ASSERT_NE(uniform, nullptr);
    // The last request is for the entries: 3 of 12 bytes each.
    EXPECT_EQ(allocator.lastSize, 36u);
    EXPECT_EQ(allocator.lastAlignment, 4u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(uniform->m_ValueArray[i].m_ID, 0u);
        EXPECT_EQ(uniform->m_ValueArray[i].m_Type, uint32_t(kQuaternionType));
        EXPECT_EQ(uniform->m_ValueArray[i].m_Index, i);
    }
    // A count of zero still gives a record, but no entry block behind it.
    ValueArrayConstant* none = CreateUniformValueArrayConstant(kFloatType, 0, allocator);
    EXPECT_TRUE(none->m_ValueArray.m_Data.IsNull());
    // Only the first 2 of the 3 entries are cloned, into a block of their own.
    ValueArrayConstant* clone = CloneValueArrayConstant(twice.constant, 2, allocator);
    EXPECT_EQ(sizeof(ValueArrayConstant), 16u);
    EXPECT_EQ(clone->m_ValueArray.m_Count, 2u);
    EXPECT_EQ(clone->m_ValueArray[1].m_ID, 7u);
    EXPECT_NE(clone->m_ValueArray.begin(), twice.entries.data());
    const int before = allocator.deallocations;
    DestroyValueArrayConstant(uniform, allocator);
    DestroyValueArrayConstant(none, allocator);
    DestroyValueArrayConstant(clone, allocator);
    DestroyValueArrayConstant(nullptr, allocator);
    // Two calls each for the uniform constant and the clone, one for the constant without entries,
    // and none for null.
    EXPECT_EQ(allocator.deallocations - before, 5);
}
