// Reading a stored controller of 4 layers, each on its own state machine of 20 states, 5 transitions
// a state and 2 conditions a transition: the native stream reader against a plain copy of the same
// stored bytes, the converting reader (through the controller's own type tree) against the native
// one, and the writer. Each read starts from a controller without constant, as a load does, with the
// stored size the constant really takes, so the constant lands in one reserved block.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Runtime/Animation/ControllerConstantTestSupport.h"

namespace
{
// Together these make 80 states, 400 transitions and 800 conditions.
constexpr uint32_t kLayers = 4;
constexpr uint32_t kStatesPerLayer = 20;
constexpr uint32_t kTransitionsPerState = 5;
constexpr uint32_t kConditionsPerTransition = 2;

using controller_test::AddRecords;

// Builds the constant in the controller's own allocator and hands it over at the end. Each
// AddRecords call creates the records of one level, so it has to run before the loop that indexes
// them.
void FillController(AnimatorController& controller)
{
    gaitmor::memory::ChainedAllocator& allocator = controller.GetControllerAllocator();
    gaitmor::ControllerConstant* constant = gaitmor::CreateEmptyControllerConstant(allocator);
    AddRecords(constant->m_LayerCount, constant->m_LayerArray, kLayers, allocator);
    AddRecords(constant->m_StateMachineArray, kLayers, allocator);
    for (uint32_t l = 0; l < kLayers; ++l)
    {
        // One machine per layer, so no layer shares its states with another.
        constant->m_LayerArray[l]->m_StateMachineIndex = l;
        gaitmor::StateMachineConstant& machine = *constant->m_StateMachineArray[l];
        AddRecords(machine.m_StateConstantArray, kStatesPerLayer, allocator);
        for (uint32_t s = 0; s < kStatesPerLayer; ++s)
        {
            gaitmor::StateConstant& state = *machine.m_StateConstantArray[s];
            // Distinct over the whole controller: state 7 of layer 2 gets 2007.
            state.m_NameID = 1000 * l + s;
            AddRecords(state.m_TransitionConstantArray, kTransitionsPerState, allocator);
            for (uint32_t t = 0; t < kTransitionsPerState; ++t)
            {
                gaitmor::TransitionConstant& transition = *state.m_TransitionConstantArray[t];
                // Wraps round within the machine and never leads back to the same state, as t + 1
                // runs from 1 to 5: state 18 goes to 19, 0, 1, 2 and 3.
                transition.m_DestinationState = (s + t + 1) % kStatesPerLayer;
                AddRecords(transition.m_ConditionConstantArray, kConditionsPerTransition, allocator);
            }
        }
    }
    // The size is left at 0 for now; StoredController measures it and sets it.
    controller.SetControllerConstant(constant, 0);
}

// Serializes the controller into a new byte array. Writing must be completed before the array is
// returned, because the sink only refers to it and the cached writer may still hold the last
// bytes.
dynamic_array<uint8_t> Write(AnimatorController& controller)
{
    dynamic_array<uint8_t> out(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(out);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    controller.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return out;
}

void ReadNative(AnimatorController& controller, const dynamic_array<uint8_t>& bytes)
{
    // The read blocks take a non-const pointer. Passing the full size twice makes the stored bytes
    // one single block, so the reader never has to move on to another.
    uint8_t* block = const_cast<uint8_t*>(bytes.data());
    MemoryCacherReadBlocks source(&block, bytes.size(), bytes.size());
    StreamReader reader(0, MemoryLabel::BaseObject);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    controller.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

// The stored controller with m_ControllerSize set to what its constant takes.
const dynamic_array<uint8_t>& StoredController()
{
    // Runs once, on the first call; all benches then share the same bytes. It writes with a
    // generous size, loads that into a second controller to measure the space used, then writes
    // again with the measured size.
    static dynamic_array<uint8_t> bytes = [] {
        AnimatorController source(MemoryLabel::BaseObject, kCreateObjectUnregistered);
        source.SetName("Bench");
        FillController(source);
        // Read once with room to spare, then see where the next byte would go.
        source.SetControllerConstant(source.GetControllerConstant(), uint32_t(4 * Write(source).size()));
        // A separate controller, so that its allocator holds what a load puts there and not what
        // FillController left behind.
        AnimatorController measured(MemoryLabel::BaseObject, kCreateObjectUnregistered);
        ReadNative(measured, Write(source));
        // One byte with alignment 1 needs no padding, so its address is the end of the space in
        // use.
        const uint8_t* end = static_cast<uint8_t*>(measured.GetControllerAllocator().Allocate(1, 1));
        // The distance from the start of the constant is its size only if everything lies in one
        // block, which is what the roomy first size is for.
        const size_t used = size_t(end - reinterpret_cast<const uint8_t*>(measured.GetControllerConstant()));
        // Rounded up to a multiple of 16: 1,000 bytes would become 1,008.
        source.SetControllerConstant(source.GetControllerConstant(), uint32_t((used + 15) / 16 * 16));
        return Write(source);
    }();
    return bytes;
}

void BM_ControllerReadNative(benchmark::State& state)
{
    // Fetched before the loop, so building and measuring the stored controller is not timed.
    const dynamic_array<uint8_t>& bytes = StoredController();
    AnimatorController controller(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    for (auto _ : state)
    {
        // Destroying the previous constant is timed with the read, here and in the converting
        // bench alike.
        controller.DestroyControllerConstant();
        ReadNative(controller, bytes);
        benchmark::DoNotOptimize(controller.GetControllerConstant());
    }
    // All benches of this file report against the same stored size, so their bytes per second can
    // be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ControllerReadNative)->Unit(benchmark::kMicrosecond);

// The floor: the same stored bytes copied into a buffer allocated once.
void BM_ControllerStoredMemcpy(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredController();
    std::vector<uint8_t> buffer(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ControllerStoredMemcpy)->Unit(benchmark::kMicrosecond);

void BM_ControllerReadConverting(benchmark::State& state)
{
    const dynamic_array<uint8_t>& bytes = StoredController();
    AnimatorController controller(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    TypeTree tree(MemoryLabel::TypeTree);
    // Generated once, outside the timing, from a controller that has no constant yet.
    GenerateTypeTree(controller, tree, 0);
    for (auto _ : state)
    {
        controller.DestroyControllerConstant();
        // The same single-block source as in ReadNative. The reader is built and initialised in
        // each pass, so its set-up counts towards the time, as it does for the native one.
        uint8_t* block = const_cast<uint8_t*>(bytes.data());
        MemoryCacherReadBlocks source(&block, bytes.size(), bytes.size());
        ConvertingBinaryReader reader;
        // The reader gets the tree and the byte range here, before its cached reader is opened on
        // the source.
        reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::BaseObject);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        reader.TransferRoot(controller, "AnimatorController");
        reader.GetCachedReader().End();
        benchmark::DoNotOptimize(controller.GetControllerConstant());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ControllerReadConverting)->Unit(benchmark::kMicrosecond);

void BM_ControllerWrite(benchmark::State& state)
{
    AnimatorController controller(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    // Loads the stored bytes instead of filling the controller by hand, so the constant being
    // written is laid out as a load leaves it.
    ReadNative(controller, StoredController());
    dynamic_array<uint8_t> out(MemoryLabel::TempAlloc);
    // Room for the whole result is made before the loop, so that the first pass does not pay for
    // growing the array.
    out.reserve(StoredController().size());
    for (auto _ : state)
    {
        // Without this each pass would append to the output of the one before.
        out.clear();
        MemoryCacheWriter sink(out);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        controller.VirtualTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(StoredController().size()));
}
BENCHMARK(BM_ControllerWrite)->Unit(benchmark::kMicrosecond);
} // namespace
