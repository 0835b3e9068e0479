// UpdateStateMachines of 1,000 controller playables of one 2-layer controller (4 states a layer, each
// a 3-leaf 1D blend tree, transitions on a float and on exit time), against the floor of the same
// work: a plain loop over flat arrays that computes the same blend-tree weights, searches the same
// parameters by id, tests the same transitions and writes the same clip-input records, masks and
// port and layer weights (a test holds its outputs equal to the engine's). The earlier hand loop,
// which writes only the times and weights, is kept as a row of its own. And the same update with
// every playable's states sending "OnStateUpdate" to a script behaviour (reported).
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
#include "Tests/Runtime/Animation/Director/PlainStateMachineLoop.h"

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

using namespace plain_state_machine;

namespace
{
constexpr int kPlayables = 1000;

void BM_UpdateStateMachines(benchmark::State& state)
{
    ControllerWorld world(kPlayables);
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
    ControllerWorld world(kPlayables);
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

void BM_PlainStateMachineFloor(benchmark::State& state)
{
    PlainControllers plain(kPlayables);
    for (auto _ : state)
    {
        plain.Frame();
        benchmark::DoNotOptimize(plain.runs.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPlayables);
}
BENCHMARK(BM_PlainStateMachineFloor)->Unit(benchmark::kMicrosecond);

// Less than the step's work by hand: per playable and layer a state time, a transition time, three
// leaf weights from the 1D blend and the two port weights.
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
                machine.transition += kFrameStep / kTransitionDuration;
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
