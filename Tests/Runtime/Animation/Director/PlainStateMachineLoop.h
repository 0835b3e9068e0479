#pragma once

// The state-machine benchmark's controllers (2 layers, 4 states a layer, each a 3-leaf 1D blend
// tree, transitions on a float and on exit time) and the floor it is measured against: a plain loop
// over flat arrays doing the step's work for these machines (blend-tree weights, parameter searches
// by id, transition tests, each weighted clip input's record, message masks, port and layer
// weights). Shared by the benchmark and the test that holds the loop's outputs equal to the engine's.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/gaitmor/BlendTreeWeights.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"

namespace plain_state_machine
{
using namespace gaitmor;
using namespace state_machine_test;

constexpr int kStates = 4;
constexpr int kLeaves = 3;
constexpr int kLayers = 2;
constexpr uint32_t kBlend = 31;
constexpr float kFrameStep = 1.0f / 60.0f;
constexpr float kExitTime = 0.9f;
constexpr float kSwitchAbove = 0.5f;
constexpr float kTransitionDuration = 0.25f;
constexpr float kSecondLayerWeight = 0.5f;
constexpr float kThresholds[kLeaves] = {0.0f, 0.5f, 1.0f};

inline Machine BenchMachine()
{
    Machine machine;
    machine.parameters = {Parameter{kBlend, kFloatType}};
    for (int s = 0; s < kStates; ++s)
    {
        State state;
        state.blendParameter = kBlend;
        state.thresholds.assign(std::begin(kThresholds), std::end(kThresholds));
        state.clipCount = kStates;
        // On the float to the next state, else on exit time back to the first.
        state.transitions = {When(uint32_t((s + 1) % kStates), {Condition{3, kBlend, kSwitchAbove}}, kTransitionDuration),
                             ExitAt(0, kExitTime, kTransitionDuration)};
        machine.states.push_back(state);
    }
    return machine;
}

// The blend value of playable i: spread so that some machines switch and some wait for their exit time.
inline float BlendOf(int playable)
{
    return float(playable % 10) / 10.0f;
}

struct ControllerWorld
{
    // Unregistered, as the controller benchmarks make theirs.
    AnimatorController controller{MemoryLabel::BaseObject, kCreateObjectUnregistered};
    std::vector<AnimatorControllerPlayable*> playables;

    explicit ControllerWorld(int count)
    {
        controller.SetControllerConstant(BuildController({BenchMachine(), BenchMachine()}, {LayerSpec{0}, LayerSpec{1, kSecondLayerWeight}},
                                                         controller.GetControllerAllocator()),
                                         0);
        for (int i = 0; i < count; ++i)
        {
            auto* playable = new AnimatorControllerPlayable();
            playable->SetController(&controller);
            playable->SetFloat(kBlend, BlendOf(i));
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
    ControllerWorld(const ControllerWorld&) = delete;
    ControllerWorld& operator=(const ControllerWorld&) = delete;
};

// What a clip input of a state mixer is given; the state mixer's last input is its pose.
struct ClipInput
{
    float weight = 0.0f;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    uint32_t nameHash = 0;
    uint32_t pathHash = 0;
    uint32_t fullPathHash = 0;
    uint32_t tagHash = 0;
    uint32_t messageMask = kNoStateMessages;
    bool mirror = false;
    uint8_t loop = 0;
};

// The controller builds one clip input a state (more than the leaves) and the pose after them.
constexpr int kClipInputs = std::max(kStates, kLeaves);

struct StateMixer
{
    ClipInput clips[kClipInputs];
    float poseWeight = 0.0f;

    int Weighted() const
    {
        int count = poseWeight != 0.0f ? 1 : 0;
        for (const ClipInput& clip : clips)
            count += clip.weight != 0.0f ? 1 : 0;
        return count;
    }
};

// One state's constant as flat fields.
struct FlatState
{
    uint32_t nameHash = 0;
    uint32_t pathHash = 0;
    uint32_t fullPathHash = 0;
    uint32_t tagHash = 0;
    float speed = 1.0f;
    uint32_t speedParameter = 0;
    uint32_t blendParameter = 0;
    bool loop = false;
    bool writeDefaults = false;
};

struct FlatTransition
{
    uint32_t destination = 0;
    float duration = 0.0f;
    float offset = 0.0f;
    float exitTime = 0.0f;
    bool hasExitTime = false;
    bool canTransitionToSelf = false;
    // At most one float condition: mode 0 for none.
    uint32_t conditionMode = 0;
    uint32_t conditionParameter = 0;
    float threshold = 0.0f;
};

struct MachineRun
{
    int current = 0;
    int next = 0;
    bool inTransition = false;
    bool clean = false;
    int transitionIndex = -1;
    float time[2] = {};
    float duration[2] = {};
    float speedModifier[2] = {};
    float transitionTime = 0.0f;
    float transitionDuration = 0.0f;
    float requestedTime = 0.0f;
    float requestOffset = 0.0f;
    bool requestPending = false;
    float autoWeight = 0.0f;
    float portWeights[2] = {1.0f, 0.0f};
    uint32_t messages[2] = {kNoStateMessages, kNoStateMessages};
    // The state mixers at the two ports: their roles swap when a transition ends.
    StateMixer mixers[2];
    int atPort[2] = {0, 1};
    StateMixer& Port(int port) { return mixers[atPort[port]]; }
};

// Every controller's parameters (ids searched linearly, as the step does) and its machines' runs.
struct PlainControllers
{
    std::vector<FlatState> states;           // kStates, shared by both machines (built alike)
    std::vector<FlatTransition> transitions; // states.size() rows of kTransitionsPerState
    std::vector<uint32_t> parameterIds;      // the value constant's ids, in order
    std::vector<float> parameterValues;      // per controller, parameterIds.size() each
    std::vector<MachineRun> runs;            // per controller, kLayers each
    float layerWeights[kLayers] = {1.0f, kSecondLayerWeight};
    std::vector<float> layerMixerWeights; // per controller, kLayers each
    uint32_t firstEvaluation = 0;
    static constexpr int kTransitionsPerState = 2;

    explicit PlainControllers(int count)
    {
        const Machine machine = BenchMachine();
        for (int s = 0; s < kStates; ++s)
        {
            FlatState state;
            state.nameHash = state.pathHash = state.fullPathHash = kFirstStateId + uint32_t(s);
            state.speed = machine.states[size_t(s)].speed;
            state.speedParameter = kSpeed;
            state.blendParameter = machine.states[size_t(s)].blendParameter;
            state.loop = true;
            state.writeDefaults = StateConstant().m_WriteDefaultValues;
            states.push_back(state);
            for (const Transition& from : machine.states[size_t(s)].transitions)
            {
                FlatTransition t;
                t.destination = from.destination;
                t.duration = from.duration;
                t.offset = from.offset;
                t.exitTime = from.exitTime;
                t.hasExitTime = from.hasExitTime;
                t.canTransitionToSelf = from.canTransitionToSelf;
                if (!from.conditions.empty())
                {
                    t.conditionMode = from.conditions[0].mode;
                    t.conditionParameter = from.conditions[0].parameter;
                    t.threshold = from.conditions[0].threshold;
                }
                transitions.push_back(t);
            }
        }
        parameterIds = {kSpeed, kBlend};
        for (int i = 0; i < count; ++i)
        {
            parameterValues.push_back(1.0f);
            parameterValues.push_back(BlendOf(i));
        }
        runs.resize(size_t(count) * kLayers);
        layerMixerWeights.resize(size_t(count) * kLayers);
    }

    // The value of parameter id, by a linear search as the step's lookups are; false when absent.
    bool Find(const float* values, uint32_t id, float& value) const
    {
        for (size_t i = 0; i < parameterIds.size(); ++i)
            if (parameterIds[i] == id)
            {
                value = values[i];
                return true;
            }
        return false;
    }

    // The leaf weights of the state's 1D tree into its mixer; returns the state's duration.
    float WeighLeaves(const float* values, const FlatState& state, StateMixer& mixer) const
    {
        for (ClipInput& clip : mixer.clips)
            clip.weight = 0.0f;
        mixer.poseWeight = 0.0f;
        float x = 0.0f;
        Find(values, state.blendParameter, x);
        float weights[kLeaves];
        Blend1DWeights(kThresholds, kLeaves, x, weights);
        for (int k = 0; k < kLeaves; ++k)
        {
            if (!(weights[k] > 0.0f))
                continue;
            ClipInput& clip = mixer.clips[k];
            clip.weight = weights[k];
            clip.speed = state.speed * 1.0f;
            clip.mirror = false;
            clip.cycleOffset = 0.0f;
            clip.nameHash = state.nameHash;
            clip.pathHash = state.pathHash;
            clip.fullPathHash = state.fullPathHash;
            clip.tagHash = state.tagHash;
            clip.loop = state.loop ? 1 : 0;
        }
        // The controller binds no clips: every leaf lasts 0 s, so the state's duration falls back to 1.
        return 1.0f;
    }

    void AdvanceSide(const float* values, MachineRun& run, int side, int stateIndex)
    {
        const FlatState& state = states[size_t(stateIndex)];
        StateMixer& mixer = run.Port(side);
        const float duration = WeighLeaves(values, state, mixer);
        float modifier = 1.0f;
        Find(values, state.speedParameter, modifier);
        run.speedModifier[side] = modifier;
        const float effective = 1.0f * (modifier * std::fabs(state.speed));
        const float realDuration = effective == 0.0f ? std::numeric_limits<float>::infinity() : duration / std::fabs(effective);
        run.duration[side] = realDuration;
        const float step = effective * kFrameStep / duration;
        float t1;
        if (run.requestPending)
        {
            t1 = run.requestedTime + run.requestOffset / realDuration;
            run.requestPending = false;
            run.requestOffset = 0.0f;
        }
        else
            t1 = run.time[side] + step;
        bool any = false;
        for (const ClipInput& clip : mixer.clips)
            any = any || clip.weight > 0.0f;
        const bool poseUsed = !any && !state.writeDefaults;
        mixer.poseWeight = poseUsed ? 1.0f : 0.0f;
        if (run.messages[side] == kNoStateMessages)
            run.messages[side] = firstEvaluation == 1 ? kEnterMessages : kUpdateMessages;
        run.time[side] = t1;
    }

    static void SetMasks(StateMixer& mixer, uint32_t mask)
    {
        for (ClipInput& clip : mixer.clips)
            clip.messageMask = clip.weight > 0.0f ? mask : uint32_t(kNoStateMessages);
    }

    // CheckTransition for a float condition or an exit time; the overshoot into overshoot.
    bool Passes(const float* values, const FlatTransition& t, float now, float then, float& overshoot) const
    {
        overshoot = 0.0f;
        if (t.hasExitTime)
        {
            const float thenCycle = std::trunc(then);
            const float nowCycle = std::trunc(now);
            bool met = false;
            if (then - thenCycle < t.exitTime && t.exitTime <= now - thenCycle)
            {
                met = true;
                overshoot = now - thenCycle - t.exitTime;
            }
            else if (thenCycle != nowCycle && then - nowCycle < t.exitTime && t.exitTime <= now - nowCycle)
            {
                met = true;
                overshoot = now - nowCycle - t.exitTime;
            }
            if (!met)
                return false;
        }
        else if (t.conditionMode == 0)
            return false;
        if (t.conditionMode == 0)
            return true;
        float value = 0.0f;
        if (!Find(values, t.conditionParameter, value))
            return false;
        return t.conditionMode == 3 ? value > t.threshold : t.conditionMode == 4 && value < t.threshold;
    }

    void StepMachine(const float* values, MachineRun& run)
    {
        run.messages[0] = run.messages[1] = kNoStateMessages;
        for (StateMixer& mixer : run.mixers)
            for (ClipInput& clip : mixer.clips)
                clip.messageMask = kNoStateMessages;
        if (run.clean)
        {
            // The next state's mixer takes port 0; the former current one is emptied at port 1.
            std::swap(run.atPort[0], run.atPort[1]);
            for (ClipInput& clip : run.Port(1).clips)
                clip.weight = 0.0f;
            run.clean = false;
        }
        run.portWeights[0] = 1.0f;
        run.portWeights[1] = 0.0f;
        const float before = run.time[0];
        AdvanceSide(values, run, 0, run.current);
        run.autoWeight = run.Port(0).Weighted() != 0 ? 1.0f : 0.0f;

        bool took = false;
        float overshoot = 0.0f;
        if (!run.inTransition)
        {
            const FlatTransition* list = &transitions[size_t(run.current) * kTransitionsPerState];
            for (int i = 0; i < kTransitionsPerState; ++i)
            {
                const FlatTransition& t = list[i];
                if (!Passes(values, t, run.time[0], before, overshoot))
                    continue;
                if (!t.canTransitionToSelf && int(t.destination) == run.current)
                    continue;
                took = true;
                run.inTransition = true;
                run.next = int(t.destination);
                run.transitionIndex = i;
                run.transitionTime = 0.0f;
                run.transitionDuration = t.duration;
                run.requestPending = true;
                run.requestedTime = t.offset;
                run.requestOffset = std::isinf(run.duration[0]) ? 0.0f : overshoot * run.duration[0];
                run.messages[1] = kEnterMessages;
                break;
            }
        }
        if (!run.inTransition)
            return;
        const float scale = run.duration[0];
        const float stepPart = took ? 0.0f : kFrameStep / (scale == 0.0f ? 1.0f : scale);
        run.transitionTime += run.transitionDuration == 0.0f ? 1.0f : (stepPart + overshoot) / run.transitionDuration;
        AdvanceSide(values, run, 1, run.next);
        if (took)
            SetMasks(run.Port(1), kEnterMessages);
        const float w = std::clamp(run.transitionTime, 0.0f, 1.0f);
        const int c = run.Port(0).Weighted();
        const int n = run.Port(1).Weighted();
        if (c == 0 && n != 0)
        {
            run.autoWeight = w;
            run.portWeights[0] = 0.0f;
            run.portWeights[1] = 1.0f;
        }
        else if (c != 0 && n == 0)
        {
            run.autoWeight = 1.0f - w;
            run.portWeights[0] = 1.0f;
            run.portWeights[1] = 0.0f;
        }
        else
        {
            run.portWeights[0] = 1.0f - w;
            run.portWeights[1] = w;
        }
        if (run.transitionTime < 1.0f)
            return;
        run.messages[0] = kExitMessages;
        SetMasks(run.Port(0), kExitMessages);
        run.inTransition = false;
        run.transitionTime = 0.0f;
        run.transitionIndex = -1;
        run.current = run.next;
        run.time[0] = run.time[1];
        run.duration[0] = run.duration[1];
        run.speedModifier[0] = run.speedModifier[1];
        run.clean = true;
    }

    void Frame()
    {
        const size_t count = parameterValues.size() / parameterIds.size();
        for (size_t c = 0; c < count; ++c)
        {
            const float* values = &parameterValues[c * parameterIds.size()];
            MachineRun* machines = &runs[c * kLayers];
            for (int m = 0; m < kLayers; ++m)
                StepMachine(values, machines[m]);
            float* weights = &layerMixerWeights[c * kLayers];
            weights[0] = 1.0f;
            for (int l = 1; l < kLayers; ++l)
                weights[l] = layerWeights[l] * machines[l].autoWeight;
        }
    }
};
} // namespace plain_state_machine
