// UpdateStateMachines of 1,000 controller playables of one 2-layer controller (4 states a layer, each
// a 3-leaf 1D blend tree, transitions on a float and on exit time), against a hand-written loop that
// advances the same state times, tests the same conditions and writes the same weights into plain
// arrays. And the same update with every playable's states sending "OnStateUpdate" to a script
// behaviour (reported).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"
#include "Runtime/Vortan/ScriptObjectLifetime.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

namespace StateMachineBench
{
// Counts the updates it hears; shared, so every playable sends to this one instance.
class UpdateCounter : public TavixEngine::StateMachineBehaviour
{
    VORTAN_CLASS(UpdateCounter, TavixEngine::StateMachineBehaviour)

public:
    void OnStateUpdate(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t) { ++m_Updates; }
    int64_t m_Updates = 0;
};
} // namespace StateMachineBench

VORTAN_CLASS_BEGIN(StateMachineBench::UpdateCounter, "TavixEngine.dll", "StateMachineBench", "UpdateCounter", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::SharedBetweenAnimatorsAttribute);
    VORTAN_METHOD_OVERLOAD(OnStateUpdate, void (StateMachineBench::UpdateCounter::*)(TavixEngine::Object*, TavixEngine::AnimatorStateInfo, int32_t),
                           kVortanMethodSlot);
VORTAN_CLASS_END()

using namespace gaitmor;
using namespace state_machine_test;

namespace
{
constexpr int kPlayables = 1000;
constexpr int kStates = 4;
constexpr int kLeaves = 3;
constexpr uint32_t kBlend = 31;
constexpr float kFrameStep = 1.0f / 60.0f;
constexpr float kExitTime = 0.9f;
constexpr float kSwitchAbove = 0.5f;

Machine BenchMachine()
{
    Machine machine;
    machine.parameters = {Parameter{kBlend, kFloatType}};
    for (int s = 0; s < kStates; ++s)
    {
        State state;
        state.blendParameter = kBlend;
        state.thresholds = {0.0f, 0.5f, 1.0f};
        state.clipCount = kStates;
        // On the float to the next state, else on exit time back to the first.
        state.transitions = {When(uint32_t((s + 1) % kStates), {Condition{3, kBlend, kSwitchAbove}}, 0.25f),
                             ExitAt(0, kExitTime, 0.25f)};
        machine.states.push_back(state);
    }
    return machine;
}

struct ControllerWorld
{
    // Unregistered, as the controller benchmarks make theirs.
    AnimatorController controller{MemoryLabel::BaseObject, kCreateObjectUnregistered};
    std::vector<AnimatorControllerPlayable*> playables;

    ControllerWorld()
    {
        controller.SetControllerConstant(
            BuildController({BenchMachine(), BenchMachine()}, {LayerSpec{0}, LayerSpec{1, 0.5f}}, controller.GetControllerAllocator()), 0);
        for (int i = 0; i < kPlayables; ++i)
        {
            auto* playable = new AnimatorControllerPlayable();
            playable->SetController(&controller);
            // Spread the blend values so that some machines switch and some wait for their exit time.
            playable->SetFloat(kBlend, float(i % 10) / 10.0f);
            playables.push_back(playable);
        }
    }
    ~ControllerWorld()
    {
        for (AnimatorControllerPlayable* playable : playables)
        {
            playable->SetController(nullptr);
            delete playable;
        }
    }
};

void BM_UpdateStateMachines(benchmark::State& state)
{
    ControllerWorld world;
    for (auto _ : state)
        for (AnimatorControllerPlayable* playable : world.playables)
            playable->UpdateStateMachines(kFrameStep);
    state.SetItemsProcessed(state.iterations() * kPlayables);
}
BENCHMARK(BM_UpdateStateMachines)->Unit(benchmark::kMicrosecond);

void BM_UpdateStateMachinesWithStateUpdates(benchmark::State& state)
{
    BehaviourBench::StartBenchEngineImage();
    RegisterStateMachineMessageSlots();
    ScriptingObject* made = CreateScriptableObjectFromType(ScriptingClassGetSystemType(StateMachineBench::UpdateCounter::StaticClass()), true);
    auto* behaviour = DynamicObjectCast<VortanBehaviour>(ScriptingObjectToNative(made));
    if (behaviour == nullptr)
    {
        state.SkipWithError("the behaviour could not be made");
        return;
    }
    auto* counter = reinterpret_cast<StateMachineBench::UpdateCounter*>(made);
    ControllerWorld world;
    world.controller.GetStateMachineBehaviourList().push_back(PPtr<VortanBehaviour>(behaviour));
    StateMachineBehaviourVectorDescription& description = world.controller.GetBehaviourDescription();
    description.m_StateMachineBehaviourIndices.push_back(0);
    for (int32_t layer = 0; layer < 2; ++layer)
        for (uint32_t s = 0; s < uint32_t(kStates); ++s)
            description.m_StateMachineBehaviourRanges.push_back({StateKey{kFirstStateId + s, layer}, StateRange{0, 1}});
    for (AnimatorControllerPlayable* playable : world.playables)
        playable->CreateBehaviours(nullptr);
    for (auto _ : state)
        for (AnimatorControllerPlayable* playable : world.playables)
        {
            playable->UpdateStateMachines(kFrameStep);
            playable->SendBehaviourMessages(kMessageStateUpdate);
        }
    if (counter->m_Updates < int64_t(state.iterations()) * kPlayables)
        state.SkipWithError("the states did not send their updates");
    state.counters["updatesPerFrame"] = double(counter->m_Updates) / double(std::max<int64_t>(int64_t(state.iterations()), 1));
    for (AnimatorControllerPlayable* playable : world.playables)
        playable->DestroyBehaviours();
    DestroyObjectImmediateFromScript(behaviour, true);
    state.SetItemsProcessed(state.iterations() * kPlayables);
}
BENCHMARK(BM_UpdateStateMachinesWithStateUpdates)->Unit(benchmark::kMicrosecond);

// The same work by hand: per playable and layer a state time, a transition time, three leaf weights
// from the 1D blend and the two port weights.
struct PlainMachine
{
    int current = 0;
    int next = -1;
    float time = 0.0f;
    float nextTime = 0.0f;
    float transition = 0.0f;
    float leafWeights[2][kLeaves] = {};
    float portWeights[2] = {1.0f, 0.0f};
};

void Blend1D(float x, float* weights)
{
    const float thresholds[kLeaves] = {0.0f, 0.5f, 1.0f};
    for (int k = 0; k < kLeaves; ++k)
        weights[k] = 0.0f;
    for (int k = 0; k + 1 < kLeaves; ++k)
        if (x >= thresholds[k] && x <= thresholds[k + 1])
        {
            const float t = (x - thresholds[k]) / (thresholds[k + 1] - thresholds[k]);
            weights[k] = 1.0f - t;
            weights[k + 1] = t;
            return;
        }
    weights[x < thresholds[0] ? 0 : kLeaves - 1] = 1.0f;
}

void BM_PlainStateLoop(benchmark::State& state)
{
    std::vector<PlainMachine> machines(size_t(kPlayables) * 2);
    std::vector<float> blends(kPlayables);
    for (int i = 0; i < kPlayables; ++i)
        blends[size_t(i)] = float(i % 10) / 10.0f;
    for (auto _ : state)
    {
        for (size_t m = 0; m < machines.size(); ++m)
        {
            PlainMachine& machine = machines[m];
            const float blend = blends[m / 2];
            const float before = machine.time;
            machine.time += kFrameStep;
            Blend1D(blend, machine.leafWeights[0]);
            if (machine.next < 0)
            {
                const float cycle = std::trunc(before);
                if (blend > kSwitchAbove)
                    machine.next = (machine.current + 1) % kStates;
                else if (before - cycle < kExitTime && kExitTime <= machine.time - cycle)
                    machine.next = 0;
                machine.nextTime = 0.0f;
                machine.transition = 0.0f;
            }
            else
            {
                machine.transition += kFrameStep / 0.25f;
                machine.nextTime += kFrameStep;
                Blend1D(blend, machine.leafWeights[1]);
                if (machine.transition >= 1.0f)
                {
                    machine.current = machine.next;
                    machine.time = machine.nextTime;
                    machine.next = -1;
                }
            }
            const float w = std::fmin(machine.transition, 1.0f);
            machine.portWeights[0] = 1.0f - w;
            machine.portWeights[1] = w;
        }
        benchmark::DoNotOptimize(machines.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPlayables);
}
BENCHMARK(BM_PlainStateLoop)->Unit(benchmark::kMicrosecond);
} // namespace
