// The evaluation core's pose kernels over 1,000 poses of 64 nodes (local to global, then to 3x4
// matrices) against a plain scalar loop over Quaternionf/Vector3f doing the same composition and the
// engine's TRS matrix; one value array of 200 slots made and freed against six separate heap
// allocations of its arrays; a controller memory of four state machines compacted through the blob
// writer against a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Runtime/Animation/gaitmor/SkeletonPose.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

using namespace gaitmor;

namespace
{
// Times three engine routines, each beside a plain equivalent that sets a floor for it. Both pose
// benchmarks take their nodes from ParentOf and LocalOf, so they compose the same tree. The
// controller benchmarks share the ControllerOfFour fixture, which fills its value array from the
// same ValueConstantOf200 that the value-array benchmark uses. Fixtures are built before the timed
// loops, which keeps their cost out of the results. The pose pair reports nodes per second and the
// controller pair bytes per second, so the two rows of a pair can be compared directly.
constexpr int kPoses = 1000;
constexpr uint32_t kNodes = 64;
constexpr uint32_t kValueSlots = 200;
constexpr uint32_t kStateMachines = 4;

// Lays the nodes out as a binary tree in array order: node 5 hangs from (5 - 1) / 2 = 2, and node
// 63 sits six levels below the root. A parent's index is always lower than its child's, so one
// forward pass finds every parent already composed.
int32_t ParentOf(uint32_t node)
{
    return node == 0 ? -1 : int32_t((node - 1) / 2);
}

// Gives each node its own translation, rotation and slightly non-uniform scale, so that no term of
// the composition is trivial. The quaternion's w is 1 before normalising, so its length can't be
// zero.
math::xform LocalOf(uint32_t node)
{
    const float f = float(node);
    math::xform x;
    x.t = {0.1f * f, 1.0f, -0.05f * f, 0.0f};
    x.q = math::QuatNormalize(math::float4{0.01f * f, 0.2f, -0.1f, 1.0f});
    x.s = {1.0f, 1.0f + 0.001f * f, 1.0f, 1.0f};
    return x;
}

// The allocator has to stay the first member: the initialiser of skeleton already allocates from
// it, and members are initialised in declaration order. The poses come from the same allocator, so
// the raw pointers are valid only while this struct lives.
struct GaitmorPoses
{
    memory::ChainedAllocator allocator{1 << 20};
    Skeleton* skeleton = CreateSkeleton(kNodes, 0, allocator);
    std::vector<SkeletonPose*> local, global;
    std::vector<AffinePose*> affine;
    GaitmorPoses()
    {
        for (uint32_t i = 0; i < kNodes; ++i)
            skeleton->m_Node[i].m_ParentId = ParentOf(i);
        for (int p = 0; p < kPoses; ++p)
        {
            local.push_back(CreateSkeletonPose(*skeleton, allocator));
            global.push_back(CreateSkeletonPose(*skeleton, allocator));
            affine.push_back(CreateAffinePose(*skeleton, allocator));
            for (uint32_t i = 0; i < kNodes; ++i)
                local.back()->m_X[i] = LocalOf(i);
        }
    }
};

struct ScalarTransform
{
    Vector3f t;
    Quaternionf q;
    Vector3f s;
};

void BM_GaitmorGlobalPoseToAffine(benchmark::State& state)
{
    GaitmorPoses poses;
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            // The affine step reads the global pose that this call has just written, so the two
            // can't be swapped. The local poses stay unchanged, which gives each iteration the
            // same work.
            ComputeGlobalPose(*poses.skeleton, *poses.local[p], *poses.global[p]);
            SkeletonPoseToAffine(*poses.global[p], *poses.affine[p]);
        }
        // Reads one value of the last node in the last pose, so the compiler has to treat the
        // result as used.
        benchmark::DoNotOptimize(poses.affine[kPoses - 1]->m_X[kNodes - 1].t.x);
    }
    state.SetItemsProcessed(state.iterations() * kPoses * kNodes);
}
BENCHMARK(BM_GaitmorGlobalPoseToAffine);

void BM_ScalarGlobalPoseToMatrix(benchmark::State& state)
{
    std::vector<int32_t> parents(kNodes);
    // One flat array holds all poses, with node i of pose p at p * 64 + i; node 3 of pose 2 is
    // element 131. The size is taken in size_t, and global copies it from local, which is declared
    // before it.
    std::vector<ScalarTransform> local(size_t(kPoses) * kNodes), global(local.size());
    std::vector<Matrix4x4f> matrices(local.size());
    for (int p = 0; p < kPoses; ++p)
    {
        for (uint32_t i = 0; i < kNodes; ++i)
        {
            const math::xform x = LocalOf(i);
            local[size_t(p) * kNodes + i] = {Vector3f(x.t.x, x.t.y, x.t.z), Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w), Vector3f(x.s.x, x.s.y, x.s.z)};
            parents[i] = ParentOf(i);
        }
    }
    for (auto _ : state)
    {
        for (int p = 0; p < kPoses; ++p)
        {
            const ScalarTransform* l = &local[size_t(p) * kNodes];
            ScalarTransform* g = &global[size_t(p) * kNodes];
            Matrix4x4f* m = &matrices[size_t(p) * kNodes];
            // The root is copied and the loop starts at 1, because its parent index is -1 and
            // would read in front of the pose.
            g[0] = l[0];
            for (uint32_t i = 1; i < kNodes; ++i)
            {
                const ScalarTransform& parent = g[parents[i]];
                // The child's offset is scaled by the parent first, then rotated, then moved.
                // Scales are multiplied per component in the parent's axes, so shear from a
                // rotated, unevenly scaled parent isn't represented.
                g[i].t = parent.t + RotateVectorByQuat(parent.q, Scale(l[i].t, parent.s));
                g[i].q = parent.q * l[i].q;
                g[i].s = Scale(parent.s, l[i].s);
            }
            for (uint32_t i = 0; i < kNodes; ++i)
                m[i].SetTRS(g[i].t, g[i].q, g[i].s);
        }
        benchmark::DoNotOptimize(matrices.back().m_Data[12]);
    }
    state.SetItemsProcessed(state.iterations() * kPoses * kNodes);
}
BENCHMARK(BM_ScalarGlobalPoseToMatrix);

struct ValueConstantOf200
{
    std::vector<ValueConstant> entries;
    ValueArrayConstant constant;
    ValueConstantOf200()
    {
        // Types cycle through position, quaternion, scale, float, int and bool.
        const uint32_t types[6] = {kPositionType, kQuaternionType, kScaleType, kFloatType, kIntType, kBoolType};
        uint32_t next[6] = {};
        // Each slot gets its number, its type and a running index within that type. Slot 8 has 8 %
        // 6 = 2, so it is a scale, and the second one, with index 1.
        for (uint32_t i = 0; i < kValueSlots; ++i)
            entries.push_back(ValueConstant{i, types[i % 6], next[i % 6]++});
        constant.m_ValueArray.m_Count = kValueSlots;
        // Taken only after the loop, since push_back may move the storage. The constant refers to
        // the memory of entries, so entries must not grow afterwards and has to outlive every use
        // of the constant.
        constant.m_ValueArray.m_Data.Set(entries.data());
    }
};

void BM_CreateDestroyValueArray(benchmark::State& state)
{
    ValueConstantOf200 c;
    memory::GaitmorAllocator allocator(MemoryLabel::Animation);
    for (auto _ : state)
    {
        ValueArray* values = CreateValueArray(c.constant, allocator);
        benchmark::DoNotOptimize(values);
        // The array goes back to the allocator it was made with, so each iteration holds one array
        // at a time.
        DestroyValueArray(values, allocator);
    }
}
BENCHMARK(BM_CreateDestroyValueArray);

void BM_SixHeapArraysOfAValueArray(benchmark::State& state)
{
    ValueConstantOf200 c;
    const size_t per = kValueSlots / 6;
    // With 200 / 6 = 33 elements per type, the blocks are three of 528 bytes, two of 132 and one
    // of 33, or 1,881 bytes in total.
    const size_t sizes[6] = {16 * per, 16 * per, 16 * per, 4 * per, 4 * per, per};
    const size_t alignments[6] = {16, 16, 16, 4, 4, 1};
    for (auto _ : state)
    {
        void* blocks[6];
        for (int i = 0; i < 6; ++i)
        {
            blocks[i] = MemAlloc(sizes[i], int(alignments[i]), MemoryLabel::Animation, kAllocateOptionNone, __FILE__, __LINE__);
            // Clearing touches every byte, so the row covers the cost of writing the memory as
            // well as of obtaining it.
            std::memset(blocks[i], 0, sizes[i]);
        }
        benchmark::DoNotOptimize(blocks);
        for (void* block : blocks)
            MemFree(block, MemoryLabel::Animation);
    }
}
BENCHMARK(BM_SixHeapArraysOfAValueArray);

// Members are initialised top to bottom: memory is placed in allocator, and the constructor reads
// values, so both must be declared before they are needed. The parts are separate allocations
// linked through Set, which gives the compaction a real graph to gather.
struct ControllerOfFour
{
    memory::ChainedAllocator allocator{1 << 16};
    ValueConstantOf200 values;
    ControllerMemory* memory = new (allocator.Allocate(sizeof(ControllerMemory), 8)) ControllerMemory();
    ControllerOfFour()
    {
        auto* slots = new (allocator.Allocate(kStateMachines * sizeof(OffsetPtr<StateMachineMemory>), 8)) OffsetPtr<StateMachineMemory>[kStateMachines];
        for (uint32_t i = 0; i < kStateMachines; ++i)
        {
            auto* machine = new (allocator.Allocate(sizeof(StateMachineMemory), 8)) StateMachineMemory();
            machine->m_MotionSetCount = 2;
            // Eight bytes hold two floats, matching the m_MotionSetCount of 2 set just above;
            // change both together.
            machine->m_MotionSetAutoWeightArray.Set(static_cast<float*>(allocator.Allocate(8, 4)));
            slots[i].Set(machine);
        }
        memory->m_StateMachineCount = kStateMachines;
        memory->m_StateMachineMemory.Set(slots);
        memory->m_LayerCount = kStateMachines;
        memory->m_LayerWeights.Set(static_cast<float*>(allocator.Allocate(kStateMachines * 4, 4)));
        memory->m_Values.Set(CreateValueArray(values.constant, allocator));
    }
};

void BM_CompactControllerMemory(benchmark::State& state)
{
    ControllerOfFour controller;
    memory::GaitmorAllocator heap(MemoryLabel::Animation);
    size_t size = 0;
    for (auto _ : state)
    {
        // Each call writes the byte count to size. The rate below multiplies the last count by the
        // iterations, which holds because the same controller is compacted each time.
        ControllerMemory* compact = CompactMemoryBlob(*controller.memory, heap, &size);
        benchmark::DoNotOptimize(compact);
        heap.Deallocate(compact);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}
BENCHMARK(BM_CompactControllerMemory);

void BM_MemcpyOfACompactedControllerMemory(benchmark::State& state)
{
    ControllerOfFour controller;
    memory::GaitmorAllocator heap(MemoryLabel::Animation);
    size_t size = 0;
    // Compaction runs once, outside the timed loop, to supply both the source bytes and their
    // count. The target is sized from that count, and the blob is released only after the last
    // copy.
    ControllerMemory* compact = CompactMemoryBlob(*controller.memory, heap, &size);
    std::vector<uint8_t> target(size);
    for (auto _ : state)
    {
        std::memcpy(target.data(), compact, size);
        benchmark::DoNotOptimize(target.data());
    }
    heap.Deallocate(compact);
    state.SetBytesProcessed(int64_t(state.iterations() * size));
}
BENCHMARK(BM_MemcpyOfACompactedControllerMemory);
} // namespace
