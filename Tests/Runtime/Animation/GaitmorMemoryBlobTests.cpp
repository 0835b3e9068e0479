/*
 * Checks two ways of storing animation state: a linked record flattened into one relocatable
 * block, and a value array written as a serialized stream. ScatteredController builds the linked
 * source, WriteMemoryBlob lays it out in a byte buffer, and CompactMemoryBlob must give the same
 * bytes on a heap, where ExpectSameController reads them before and after a move. The stream test
 * sends one Transfer method through the writer, the plain reader, the type tree builder and the
 * converting reader. Expected offsets and sizes are worked out by hand, so a change to a record's
 * fields means working them out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/BlobWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

using namespace gaitmor;
using gaitmor::math::float3;
using gaitmor::memory::ChainedAllocator;
using gaitmor::memory::GaitmorAllocator;

namespace
{
// Copies through memcpy, so the offset need not be aligned for T. T must be trivially copyable,
// and at + sizeof(T) must stay within the vector.
template <class T>
T Read(const std::vector<uint8_t>& bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

std::vector<uint8_t> Bytes(const void* data, size_t size)
{
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(begin, begin + size);
}

// Two state machines of three motion sets each, two layers, one position, two floats, three bools:
// each part scattered in its own allocation.
struct ScatteredController
{
    ChainedAllocator allocator{4096};
    ControllerMemory* memory = nullptr;
    // The second number chooses the array and the third is the slot within it: 6 is a position, 1
    // a float, and both 4 and 9 are bools, which therefore share slots 0, 1 and 2.
    std::vector<ValueConstant> entries{{1, 6, 0}, {2, 1, 0}, {3, 1, 1}, {4, 4, 0}, {5, 4, 1}, {6, 9, 2}};
    ValueArrayConstant constant;

    ScatteredController()
    {
        constant.m_ValueArray.m_Count = uint32_t(entries.size());
        // The constant points into entries instead of holding a copy, so entries must not be
        // resized or destroyed while the constant is in use.
        constant.m_ValueArray.m_Data.Set(entries.data());
        memory = new (allocator.Allocate(sizeof(ControllerMemory), 8)) ControllerMemory();
        memory->m_StateMachineCount = 2;
        auto* slots = new (allocator.Allocate(2 * sizeof(OffsetPtr<StateMachineMemory>), 8)) OffsetPtr<StateMachineMemory>[2];
        memory->m_StateMachineMemory.Set(slots);
        // Values depend on i and k so that a mixed-up pointer shows: the weights are 0, 1, 2 for
        // the first machine and 10, 11, 12 for the second.
        for (int i = 0; i < 2; ++i)
        {
            auto* machine = new (allocator.Allocate(sizeof(StateMachineMemory), 8)) StateMachineMemory();
            machine->m_MotionSetCount = 3;
            float* weights = static_cast<float*>(allocator.Allocate(3 * sizeof(float), 4));
            for (int k = 0; k < 3; ++k)
                weights[k] = float(10 * i + k);
            machine->m_MotionSetAutoWeightArray.Set(weights);
            machine->m_CurrentStateIndex = 5 + i;
            machine->m_TransitionTime = 0.25f * float(i + 1);
            machine->m_ResetPlayableGraph = i == 1;
            slots[i].Set(machine);
        }
        memory->m_LayerCount = 2;
        float* layers = static_cast<float*>(allocator.Allocate(2 * sizeof(float), 4));
        layers[0] = 1.0f;
        layers[1] = 0.5f;
        memory->m_LayerWeights.Set(layers);
        ValueArray* values = CreateValueArray(constant, allocator);
        values->m_PositionValues[0] = float3{1, 2, 3, 0};
        values->m_FloatValues[1] = 7.5f;
        values->m_BoolValues[2] = true;
        memory->m_Values.Set(values);
        memory->m_FirstEval = 2;
    }
};

// Follows the controller's pointers wherever it lies and compares with what ScatteredController
// stored. A failing ASSERT leaves only this helper; the calling test goes on.
void ExpectSameController(const ControllerMemory& m)
{
    ASSERT_EQ(m.m_StateMachineCount, 2u);
    for (int i = 0; i < 2; ++i)
    {
        const StateMachineMemory& machine = *m.m_StateMachineMemory[i];
        EXPECT_EQ(machine.m_MotionSetCount, 3u);
        EXPECT_EQ(machine.m_MotionSetAutoWeightArray[2], float(10 * i + 2));
        EXPECT_EQ(machine.m_CurrentStateIndex, uint32_t(5 + i));
        EXPECT_EQ(machine.m_TransitionTime, 0.25f * float(i + 1));
        EXPECT_EQ(machine.m_TransitionIndex, -1);
        EXPECT_EQ(machine.m_ResetPlayableGraph, i == 1);
    }
    EXPECT_EQ(m.m_LayerWeights[1], 0.5f);
    const ValueArray& values = *m.m_Values;
    EXPECT_EQ(values.m_PositionValues[0].z, 3.0f);
    EXPECT_EQ(values.m_FloatValues[1], 7.5f);
    EXPECT_TRUE(values.m_BoolValues[2]);
    EXPECT_EQ(values.m_BoolCount, 3u);
    EXPECT_EQ(m.m_FirstEval, 2u);
}
} // namespace

TEST(GaitmorMemoryBlobs, RecordsHaveTheirLayouts)
{
    // The offsets in the depth-first test follow from these sizes: 48 bytes of controller plus two
    // 8-byte slots put the first machine at 64, and its 96 bytes put its weights at 160.
    EXPECT_EQ(BlobSize(ValueArray()), 96u);
    EXPECT_EQ(BlobSize(StateMachineMemory()), 96u);
    EXPECT_EQ(BlobSize(ControllerMemory()), 48u);
    EXPECT_EQ(BlobSize(AvatarMemory()), 176u);
    EXPECT_EQ(offsetof(StateMachineMemory, m_TransitionType), 36u);
    EXPECT_EQ(offsetof(StateMachineMemory, m_InInterruptedTransition), 88u);
    EXPECT_EQ(sizeof(StateMachineMemory), 96u);
    EXPECT_EQ(offsetof(ControllerMemory, m_Values), 32u);
    EXPECT_EQ(offsetof(AvatarMemory, m_PivotWeight), 160u);

    const AvatarMemory avatar;
    EXPECT_TRUE(avatar.m_FirstEval);
    EXPECT_FALSE(avatar.m_SkeletonPoseOutputReady);
    EXPECT_EQ(avatar.m_PivotWeight, 0.5f);
    EXPECT_EQ(avatar.m_LeftFootX.q.w, 1.0f);
    EXPECT_EQ(ControllerMemory().m_FirstEval, 0u);
    const StateMachineMemory machine;
    EXPECT_EQ(machine.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(machine.m_TransitionType, 1u);
}

TEST(GaitmorMemoryBlobs, ControllerMemoryWritesDepthFirstAtEachAlignment)
{
    ScatteredController scattered;
    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    BlobWriter writer(buffer, TransferOptions(0), -2);
    WriteMemoryBlob(writer, *scattered.memory);
    const std::vector<uint8_t> blob(buffer.begin(), buffer.end());

    // record 0..48, slots 48..64, machine 0 64..160 + weights ..172, machine 1 176..272 + weights
    // ..284, layers ..292, value array 296..392, position 400..416, floats ..424, bools ..427.
    ASSERT_EQ(blob.size(), 427u);
    struct Pointer
    {
        size_t at;
        size_t target;
    };
    // Each stored value is the distance from the pointer's own position to its target. The
    // controller's pointer at 8 holds 48 - 8 = 40, and the second slot at 56 holds 176 - 56 = 120.
    // Machine 1 comes after the weights of machine 0 because a block's children are written before
    // its next sibling.
    const Pointer pointers[] = {{8, 48},   {48, 64},   {72, 160},  {56, 176},  {184, 272},
                                {24, 284}, {32, 296},  {304, 400}, {352, 416}, {384, 424}};
    for (const Pointer& p : pointers)
        EXPECT_EQ(Read<int64_t>(blob, p.at), int64_t(p.target - p.at)) << "pointer at " << p.at;
    // A distance of 0 would lead to the pointer itself, which leaves 0 free to mean null. These
    // are the three arrays for which the fixture has no entries.
    for (size_t nullAt : {296 + 24u, 296 + 40u, 296 + 72u})
        EXPECT_EQ(Read<int64_t>(blob, nullAt), 0) << "empty arrays are null";
    // Spot checks at block start plus offset. For example, 272 + 4 is the second weight of machine
    // 1, 10 * 1 + 1 = 11, and 426 is the third bool, counted from 424.
    EXPECT_EQ(Read<uint32_t>(blob, 0), 2u);
    EXPECT_EQ(Read<uint32_t>(blob, 64 + 16), 5u);
    EXPECT_EQ(Read<float>(blob, 160 + 8), 2.0f);
    EXPECT_EQ(Read<float>(blob, 272 + 4), 11.0f);
    EXPECT_EQ(Read<float>(blob, 288), 0.5f);
    EXPECT_EQ(Read<float>(blob, 416 + 4), 7.5f);
    EXPECT_EQ(blob[426], 1);
    // The first and last byte of each alignment gap. Padding has to be zero, or the whole-blob
    // comparison below would depend on leftover memory.
    for (size_t gap : {172u, 175u, 292u, 295u, 392u, 399u})
        EXPECT_EQ(blob[gap], 0) << gap;

    // Compacted, it is the in-memory layout; moved again, it reads the same.
    GaitmorAllocator heap(MemoryLabel::Animation);
    size_t size = 0;
    ControllerMemory* compact = CompactMemoryBlob(*scattered.memory, heap, &size);
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(size, 427u);
    EXPECT_EQ(Bytes(compact, size), blob);
    ExpectSameController(*compact);
    // The second block is allocated while the first is still live, so the addresses differ, and
    // the first is freed before the second is read. The read must therefore rely on distances
    // inside the moved block alone. The alignment of 16 serves the positions, which lie at offset
    // 400 = 25 * 16.
    void* moved = heap.Allocate(size, 16);
    std::memcpy(moved, compact, size);
    heap.Deallocate(compact);
    ExpectSameController(*static_cast<ControllerMemory*>(moved));
    heap.Deallocate(moved);
}

TEST(GaitmorMemoryBlobs, EmptyArraysWriteNullPointersAndNoBlocks)
{
    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    {
        BlobWriter writer(buffer, TransferOptions(0), -2);
        WriteMemoryBlob(writer, ValueArray());
    }
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.end()), std::vector<uint8_t>(96, 0));

    buffer.clear();
    // Padding zeroed first, so that the record's bytes are comparable.
    alignas(8) uint8_t raw[sizeof(StateMachineMemory)] = {};
    StateMachineMemory& machine = *new (raw) StateMachineMemory();
    machine.m_CurrentStateIndex = 9;
    {
        BlobWriter writer(buffer, TransferOptions(0), -2);
        WriteMemoryBlob(writer, machine);
    }
    ASSERT_EQ(buffer.size(), 96u);
    EXPECT_EQ(std::memcmp(buffer.data(), raw, 96), 0) << "a record without blocks is its own bytes";

    AvatarMemory avatar;
    avatar.m_Pivot = float3{1, 2, 3, 0};
    avatar.m_RightFootX.t.y = 4;
    GaitmorAllocator heap(MemoryLabel::Animation);
    size_t size = 0;
    AvatarMemory* compact = CompactMemoryBlob(avatar, heap, &size);
    EXPECT_EQ(size, 176u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(compact) % 16, 0u);
    EXPECT_EQ(compact->m_Pivot.y, 2.0f);
    EXPECT_EQ(compact->m_RightFootX.t.y, 4.0f);
    EXPECT_TRUE(compact->m_FirstEval);
    heap.Deallocate(compact);
}

namespace
{
// Gives a value array the GetTypeString and Transfer members that the serialization helpers work
// with. It owns neither the array nor the allocator, so both must outlive it; the allocator comes
// along because reading needs storage for the elements.
struct DefaultValuesHolder
{
    ValueArray* values;
    memory::Allocator* allocator;
    static const char* GetTypeString() { return "ValueArray"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferValueArray(transfer, *values, *allocator);
    }
};
} // namespace

TEST(GaitmorMemoryBlobs, DefaultValuesStoredFormRoundTrips)
{
    ChainedAllocator allocator(4096);
    std::vector<ValueConstant> entries{{1, 6, 0}, {2, 7, 0}, {3, 1, 0}, {4, 1, 1}, {5, 3, 0}, {6, 4, 0}, {7, 9, 1}, {8, 4, 2}};
    ValueArrayConstant constant;
    constant.m_ValueArray.m_Count = uint32_t(entries.size());
    constant.m_ValueArray.m_Data.Set(entries.data());
    ValueArray* values = CreateValueArray(constant, allocator);
    // The fourth lane holds 9 although it is not stored: a position takes 12 bytes in the stream,
    // not 16.
    values->m_PositionValues[0] = float3{1, 2, 3, 9};
    values->m_QuaternionValues[0].y = 0.5f;
    values->m_FloatValues[1] = -2.0f;
    values->m_IntValues[0] = 12;
    values->m_BoolValues[1] = true;

    DefaultValuesHolder holder{values, &allocator};
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { holder.Transfer(writer); });
    // Each vector a count and its elements (a float3 is 3 floats), then alignment to 4.
    EXPECT_EQ(bytes.size(), (4 + 12) + (4 + 16) + 4 + (4 + 8) + (4 + 4) + (4 + 3) + 1u);
    // The z of the first position follows a 4-byte count, x and y. The whole stream is 16 + 20 + 4
    // + 12 + 8 + 7 + 1 = 68 bytes: the empty scale array still takes its count, and the last byte
    // pads the three bools to 4.
    EXPECT_EQ(Read<float>(bytes, 4 + 8), 3.0f);

    auto expectSame = [&](const ValueArray& read) {
        ASSERT_EQ(read.m_PositionCount, 1u);
        EXPECT_EQ(read.m_PositionValues[0].z, 3.0f);
        // The stream aligns only to 4, so this alignment must come from the storage obtained while
        // reading.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(read.m_PositionValues.Get()) % 16, 0u);
        EXPECT_EQ(read.m_QuaternionValues[0].y, 0.5f);
        EXPECT_EQ(read.m_QuaternionValues[0].w, 1.0f);
        EXPECT_EQ(read.m_ScaleCount, 0u);
        EXPECT_TRUE(read.m_ScaleValues.IsNull());
        EXPECT_EQ(read.m_FloatValues[1], -2.0f);
        EXPECT_EQ(read.m_IntValues[0], 12);
        ASSERT_EQ(read.m_BoolCount, 3u);
        EXPECT_TRUE(read.m_BoolValues[1]);
        EXPECT_FALSE(read.m_BoolValues[2]);
    };
    ValueArray streamed;
    DefaultValuesHolder streamedHolder{&streamed, &allocator};
    // The reader must consume exactly what was written, the trailing padding byte included.
    EXPECT_EQ(ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { streamedHolder.Transfer(reader); }), bytes.size());
    expectSame(streamed);

    // An empty array is enough to build the tree, which describes names and types; the element
    // counts come from the bytes.
    ValueArray sample;
    DefaultValuesHolder sampleHolder{&sample, &allocator};
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, &sampleHolder, int32_t(sizeof(sampleHolder)));
    builder.BeginTransfer("Base", "ValueArray", &sampleHolder, kNoTransferMetaFlags);
    sampleHolder.Transfer(builder);
    builder.EndTransfer();
    EXPECT_STREQ(tree.Root().FindChild("m_BoolValues").Type(), "vector");
    ValueArray converted;
    DefaultValuesHolder convertedHolder{&converted, &allocator};
    EXPECT_TRUE(ReadConverted(tree, bytes, convertedHolder, "ValueArray"));
    expectSame(converted);
}
