#pragma once

#include <cstdint>

#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/PlayableNodePool.h"
#include "Runtime/Animation/gaitmor/BlendTreeWeights.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/MemoryBlobs.h"
#include "Runtime/Animation/gaitmor/StateMachineConstant.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"
#include "Runtime/Animation/gaitmor/ValueArray.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class AnimationPlayable;
class Playable;

// One frame of one state machine: the current state's time, transitions tested and started,
// sub-state machine entries and exits followed, a running transition advanced and ended, and the
// result written into the controller's graph (mixer weights, clips, state information, message
// masks). The constant comes from a file and is not trusted: every index it holds is checked.
namespace gaitmor
{
// Destinations at or above this are selector nodes.
constexpr uint32_t kSelectorDestinationBase = 30000;
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// Message masks the step hands the Animator: enter, exit or update, each with move and IK.
constexpr uint32_t kEnterMessages = kMessageStateEnter | kMessageStateMove | kMessageStateIK;
constexpr uint32_t kExitMessages = kMessageStateExit | kMessageStateMove | kMessageStateIK;
constexpr uint32_t kUpdateMessages = kMessageStateUpdate | kMessageStateMove | kMessageStateIK;

// Ports of a motion-set mixer.
constexpr int kCurrentStatePort = 0;
constexpr int kNextStatePort = 1;
constexpr int kPoseSnapshotPort = 2;

// The controller memory's first-evaluation states: none yet, the first evaluation whose time step
// is not zero, and every one after it.
constexpr uint32_t kNoEvaluationYet = 0;
constexpr uint32_t kFirstEvaluation = 1;
constexpr uint32_t kFirstEvaluationDone = 2;

struct StateRequest
{
    uint32_t stateId = 0; // 0 when written by a transition
    float normalizedTime = 0.0f;
    float transitionDuration = 0.0f;
    float transitionTime = 0.0f;
    float timeOffset = 0.0f; // seconds still to add to the next state's start
    uint8_t fixedDuration = 0;
};

// A clip the controller's override replaces: the clip's instance id and the replacement.
struct ClipOverridePair
{
    int32_t clipInstanceID = 0;
    PPtr<AnimationClip> replacement;
};

struct StateMachineStepInput
{
    float deltaTime = 0.0f;
    const ClipOverridePair* clipOverrides = nullptr;
    uint32_t clipOverrideCount = 0;
    const AnimationSetClip* clipTable = nullptr; // by clip id
    uint32_t clipCount = 0;
    BlendTreeClipTable clipConstants; // the same clips' constants, for the blend-tree durations
    float speed = 1.0f;
    ValueArray* values = nullptr;
    const float* motionSetWeights = nullptr;
    StateRequest* stateRequest = nullptr;
    uint32_t firstEvaluation = 0;
    const BehaviourSenderRecord* behaviourContext = nullptr;
    int32_t layerIndex = 0;
    // MotionSetCount of the constant when the caller keeps it; kMotionSetsUnknown: the step counts.
    static constexpr uint32_t kMotionSetsUnknown = 0xFFFFFFFFu;
    uint32_t motionSetCount = kMotionSetsUnknown;
};

struct StateMachineStepOutput
{
    uint8_t ikOnFeet = 0;
    uint32_t currentMessages = kNoStateMessages;
    uint32_t nextMessages = kNoStateMessages;
    AnimationPlayable* const* mixers = nullptr; // one motion-set mixer per motion set
    uint8_t poseInputUsed = 0;
    uint8_t interrupted = 0;
    uint8_t graphRebound = 0;
};

// Where one motion set's step finds its state mixers without walking the playables: the motion-set
// mixer's three input entries and, for each playable that can sit at one of its ports, its own
// input entries. The controller fills it when it builds the graph; steps move playables between the
// ports but never connect into the playables themselves, so the entries stay valid with the graph.
struct StateMachinePortLayout
{
    static constexpr int kPortCount = 3;
    struct PortPlayable
    {
        const Playable* playable = nullptr;
        PlayableConnection* inputs = nullptr;
        int count = 0;
    };
    PlayableConnection* ports = nullptr; // null: not built, the step walks the graph
    PortPlayable playables[kPortCount];
    // Which of playables each port held when last looked at: checked against the port, searched
    // again when ports have moved.
    uint8_t heldAt[kPortCount] = {0, 1, 2};
};

// The layout of a motion-set mixer as built: its three ports and what each holds now.
StateMachinePortLayout MakeStateMachinePortLayout(AnimationPlayable& motionSetMixer);

struct StateMachineScratch
{
    BlendTreeScratchSet* blendSets = nullptr;
    // Per state side (current, next) and motion set, the last evaluation of the tree that side plays:
    // a state whose parameters did not change is not evaluated again.
    BlendTreeMemo* treeMemos = nullptr;
    uint32_t treeMemoCount = 0;
    const ValueArrayConstant* valueConstant = nullptr;
    uint8_t* consumedTriggers = nullptr; // one byte per bool value index
    uint32_t consumedTriggerCount = 0;
    uint32_t leafCapacity = 0;
    // Per state side: every clip its state mixers hold has no message mask, as this machine's steps
    // (the masks' only writer) left them, so clearing that side again is skipped. Moving ports makes
    // both sides unknown.
    uint8_t sideMasksClear[2] = {};
    // One per motion set.
    StateMachinePortLayout* portLayouts = nullptr;
    uint32_t portLayoutCount = 0;
};

void StepStateMachine(const StateMachineConstant& constant, const StateMachineStepInput& input, StateMachineStepOutput& output,
                      StateMachineMemory& memory, StateMachineScratch& scratch);
// Asks for the clip records the machine's next step writes (they lie apart from its own records), so
// that their misses overlap with other work. Changes nothing.
void PrefetchStateMachineStep(const StateMachineMemory& memory, const StateMachineScratch& scratch);
// A behaviour message took the controller away: stop stepping this animator's machines.
bool IsBehaviourContextLost(const StateMachineStepInput& input);

// In the default state (state 0 when the default is outside the states), no transition, times 0.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineScratch* CreateStateMachineScratch(const StateMachineConstant& constant, uint32_t leafCapacity, memory::Allocator& allocator);
void DestroyStateMachineScratch(StateMachineScratch* scratch, memory::Allocator& allocator);
StateMachineStepOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineStepOutput* output, memory::Allocator& allocator);

// The motion sets the run-time records hold: the stored count, but no more than the states' blend-tree
// index arrays have entries, or 1 (a count from a file is not trusted to size allocations).
uint32_t MotionSetCount(const StateMachineConstant& constant);
// The largest node count of any blend tree the machine's states use: its leaf and node capacity.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& constant);
// Null when the state has no motion in that motion set (or its index is outside the trees).
inline const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexArray.size())
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantArray.size())
        return nullptr;
    return state.m_BlendTreeConstantArray[uint32_t(index)].Get();
}
// The first state whose full path, path or name id is id; -1 when none.
int32_t FindStateById(const StateMachineConstant& constant, uint32_t id);
// The most leaves a state of the machine plays in one motion set.
uint32_t LargestLeafCount(const StateMachineConstant& constant);
} // namespace gaitmor
