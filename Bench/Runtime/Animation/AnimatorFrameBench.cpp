// One frame of the animators' two passes: 1,000 animators of one 2-layer controller (the second an
// override at half weight), each animating 10 transforms' positions and sampling 4 float curves (the
// local x scale of four of them: float curves of the Transform bind to no field, so neither side
// writes them), run by the director on the job workers; against the floor of the same work on one
// thread: a plain loop over flat arrays that steps each animator's two state machines (the parameter
// search, the leaf weight and every clip record the step writes), samples the two clips at the
// states' times with EvaluateClip, blends them at the layer weights and writes the same transforms.
// The floor checks once, before timing, that it writes what the engine's frame writes. The earlier
// loop, which samples at a frame count's time, steps no machines and writes the scales, is kept as a
// row of its own. The frame is also run on one worker. Counters: the cores and the workers. (The
// main thread spins while it waits on the jobs, so its share is read from a profile.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/gaitmor/ClipSampling.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/AddComponent.h"
#include "Tests/Runtime/Animation/AnimatedHierarchy.h"
#include "Tests/Runtime/Animation/Director/StateMachineTestMachines.h"
#include "Tools/ContentBuilder/ContentClipBaker.h"

using namespace gaitmor;
using namespace state_machine_test;

namespace
{
constexpr int kAnimators = 1000;
constexpr int kBones = 10;
constexpr int kFloatFields = 4;
constexpr uint32_t kValuesPerClip = kBones * 3 + kFloatFields;
constexpr int kKeys = 11; // every 0.1 s over the one-second clip the states' leaves last
constexpr float kFrameStep = 1.0f / 60.0f;
constexpr float kOverrideWeight = 0.5f;
constexpr const char* kScaleField = "m_LocalScale.x";
constexpr int kLayers = 2;
// The override layer plays its machine's second state.
constexpr uint32_t kOverrideState = 1;
// How far the floor's writes may lie from the engine's: the two blend in a different order.
constexpr float kWriteTolerance = 1e-4f;

std::string BoneName(int bone)
{
    return "Bone" + std::to_string(bone);
}

// Positions of every bone and the x scale of the first four, keyed with slopes; phase makes the
// second layer's clip differ from the first's.
AnimationClip* MakeClip(int phase)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    for (int bone = 0; bone < kBones; ++bone)
    {
        Vector3Curve position;
        position.path = BoneName(bone).c_str();
        for (int k = 0; k < kKeys; ++k)
        {
            const float t = float(k) / float(kKeys - 1);
            const float s = std::sin(float(bone + k + phase));
            const Vector3f value(s, std::cos(float(bone * k + phase)), 0.1f * float(k + phase));
            const Vector3f slope(std::cos(float(k + phase)), s, 0.1f);
            KeyframeT<Vector3f> key(t, value);
            key.inSlope = key.outSlope = slope;
            position.curve.GetKeyArray().push_back(key);
        }
        clip->GetPositionCurves().push_back(position);
    }
    for (int field = 0; field < kFloatFields; ++field)
    {
        FloatCurve scale;
        scale.path = BoneName(field).c_str();
        scale.attribute = kScaleField;
        scale.classID = ClassID::kTransform;
        for (int k = 0; k < kKeys; ++k)
        {
            Keyframe key(float(k) / float(kKeys - 1), 1.0f + 0.5f * std::sin(float(field * 3 + k + phase)));
            key.inSlope = key.outSlope = std::cos(float(field + k));
            scale.curve.GetKeyArray().push_back(key);
        }
        clip->GetFloatCurves().push_back(scale);
    }
    ClipBakeOptions options;
    options.loopTime = true;
    BakeMuscleClip(*clip, options);
    return clip;
}

// The values a baked clip writes are its curves in binding order: the positions' three, then the
// fields' one. The plain loop relies on it.
bool HasExpectedLayout(AnimationClip& clip)
{
    const auto& bindings = clip.GetBindingConstant().genericBindings;
    if (GetClipCurveCount(*clip.GetMuscleClip()) != kValuesPerClip || bindings.size() != size_t(kBones + kFloatFields))
        return false;
    for (int i = 0; i < kBones + kFloatFields; ++i)
    {
        const int bone = i < kBones ? i : i - kBones;
        if (bindings[size_t(i)].path != TextHash(BoneName(bone).c_str()))
            return false;
        if ((i < kBones) != (bindings[size_t(i)].attribute == kBoundCurvePosition))
            return false;
    }
    return true;
}

double s_Now = 1.0;
double Now()
{
    return s_Now;
}

// The engine as the director tests run it: the script runtime, the animators' messages, a time
// manager on a clock of our own, two clips and their controller; 1,000 hierarchies.
struct AnimatorWorld
{
    AnimatorWorld()
    {
        BehaviourBench::StartBenchEngineImage();
        MessageDispatchTable& table = GetMessageDispatchTable();
        table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
        Animator::RegisterMessageHandlers(table);
        AnimatorController::RegisterMessageHandlers(table);
        table.BuildHandledBits();
        SetTimeSinceStartupSource(&Now);
        time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, time);
        time->SetMaximumDeltaTime(10.0f);
        time->ResetTime(true);
        time->Update();

        clips[0] = MakeClip(0);
        clips[1] = MakeClip(7);
        layout = HasExpectedLayout(*clips[0]) && HasExpectedLayout(*clips[1]);
        Machine base;
        base.states = {State{}};
        Machine over;
        over.states = {State{}, State{}};
        over.defaultState = kOverrideState; // plays the second clip
        controller = NewObject<AnimatorController>();
        controller->SetControllerConstant(
            BuildController({base, over}, {LayerSpec{0}, LayerSpec{1, kOverrideWeight}}, controller->GetControllerAllocator()), 0);
        static_assert(kLayers == 2, "one machine a layer: the base and the override");
        for (AnimationClip* clip : clips)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        controller->OnAfterLoad(0);

        for (int i = 0; i < kAnimators; ++i)
        {
            auto& scene = scenes.emplace_back(std::make_unique<AnimatedHierarchy>("Animated"));
            for (int bone = 0; bone < kBones; ++bone)
                bones.push_back(scene->Add(BoneName(bone).c_str(), scene->Root()));
            auto* animator = static_cast<Animator*>(AddComponent(scene->RootObject(), Animator::GetTypeStatic()->classID, nullptr, nullptr));
            animator->SetRuntimeAnimatorController(controller);
            animators.push_back(animator);
        }
    }
    ~AnimatorWorld()
    {
        scenes.clear();
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(time);
        DestroyAndFreeObject(controller);
        for (AnimationClip* clip : clips)
            DestroyAndFreeObject(clip);
    }

    void Frame()
    {
        s_Now += double(kFrameStep);
        time->Update();
        DirectorManager& manager = *GetDirectorManager();
        manager.PrepareFrames();
        for (int phase = 0; phase < kDirectorPhaseCount; ++phase)
            manager.ProcessPhase(phase);
    }
    // The animators write what their clips give: a bone off its rest place after a frame.
    bool Animates()
    {
        Frame();
        return layout && bones.front()->GetLocalPosition() != Vector3f(0, 0, 0);
    }

    TimeManager* time = nullptr;
    AnimationClip* clips[2] = {};
    AnimatorController* controller = nullptr;
    std::vector<std::unique_ptr<AnimatedHierarchy>> scenes;
    std::vector<Transform*> bones;
    std::vector<Animator*> animators;
    bool layout = false;
};

AnimatorWorld& World()
{
    static AnimatorWorld s_World;
    return s_World;
}

// Runs frames with the given workers (0: the machine's default), restoring the job system after.
void RunAnimatorFrames(benchmark::State& state, int workers)
{
    const bool hadJobs = JobSystemExists();
    const int previousWorkers = hadJobs ? GetJobWorkerCount() : 0;
    if (hadJobs && workers != 0 && workers != previousWorkers)
        DestroyJobSystem();
    if (!JobSystemExists())
        CreateJobSystem(workers == 0 ? -1 : workers);
    AnimatorWorld& world = World();
    if (!world.Animates())
    {
        state.SkipWithError("the animators do not animate the bones, or the clips' layout is not the one the plain loop reads");
        return;
    }
    for (auto _ : state)
        world.Frame();
    state.counters["cores"] = GetProcessorCount();
    state.counters["workers"] = GetJobWorkerCount();
    state.SetItemsProcessed(state.iterations() * kAnimators);
    if (workers != 0 && hadJobs && previousWorkers != workers)
    {
        DestroyJobSystem();
        CreateJobSystem(previousWorkers);
    }
}

void BM_AnimatorFrame(benchmark::State& state)
{
    RunAnimatorFrames(state, 0);
}
BENCHMARK(BM_AnimatorFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AnimatorFrameOneWorker(benchmark::State& state)
{
    RunAnimatorFrames(state, 1);
}
BENCHMARK(BM_AnimatorFrameOneWorker)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor's per-layer record: what the state step gives the clip playable of its one leaf.
struct FloorClipRecord
{
    float weight = 0.0f;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    bool mirror = false;
    uint32_t messageMask = AnimationClipPlayable::kNoStateMessages;
    AnimationClipStateInfo info;
};

struct FloorMachine
{
    float time = 0.0f;
    float duration = 0.0f;
    float speedModifier = 1.0f;
    float autoWeight = 0.0f;
    float portWeights[2] = {1.0f, 0.0f};
    uint32_t messages = AnimationClipPlayable::kNoStateMessages;
    FloorClipRecord clip;
};

// Every animator's two machines (one one-leaf state each), clip memories and parameters, flat.
struct AnimatorFrameFloor
{
    explicit AnimatorFrameFloor(AnimatorWorld& world) : m_World(world), m_Allocator(MemoryLabel::TempAlloc)
    {
        for (int l = 0; l < kLayers; ++l)
        {
            m_Constants[l] = world.clips[l]->GetMuscleClip();
            m_Clips[l] = m_Constants[l]->m_Clip.Get();
            m_Lengths[l] = world.clips[l]->GetAverageDuration();
            m_Outputs[l] = CreateClipOutput(*m_Clips[l], m_Allocator);
        }
        m_Machines.resize(size_t(kAnimators) * kLayers);
        m_Evaluations.assign(size_t(kAnimators), kNoEvaluationYet);
        m_ParameterValues.assign(size_t(kAnimators), 1.0f);
        for (int i = 0; i < kAnimators; ++i)
            for (const Clip* clip : m_Clips)
                m_Memories.push_back(CreateClipMemory(*clip, kValuesPerClip, m_Allocator));
    }
    ~AnimatorFrameFloor()
    {
        for (ClipMemory* memory : m_Memories)
            DestroyClipMemory(memory, m_Allocator);
        for (ClipOutput* output : m_Outputs)
            DestroyClipOutput(output, m_Allocator);
    }
    AnimatorFrameFloor(const AnimatorFrameFloor&) = delete;
    AnimatorFrameFloor& operator=(const AnimatorFrameFloor&) = delete;

    // Starts from the engine's state times, so that the two frames that follow match.
    void StartFrom(const AnimatorWorld& world)
    {
        for (int i = 0; i < kAnimators; ++i)
        {
            m_Evaluations[size_t(i)] = world.animators[size_t(i)]->GetOwnControllerPlayable()->GetMemory().controllerMemory->m_FirstEval;
            for (int l = 0; l < kLayers; ++l)
                m_Machines[size_t(i) * kLayers + size_t(l)].time = EngineMachine(world, i, l).m_CurrentStatePreviousTime;
        }
    }

    static const StateMachineMemory& EngineMachine(const AnimatorWorld& world, int animator, int layer)
    {
        const AnimatorControllerPlayable& playable = *world.animators[size_t(animator)]->GetOwnControllerPlayable();
        return *playable.GetMemory().controllerMemory->m_StateMachineMemory[uint32_t(layer)].Get();
    }

    // The clip playable of the state's one leaf: clip input 0 of the state mixer at port 0.
    static AnimationClipPlayable& EngineClip(const AnimatorWorld& world, int animator, int layer)
    {
        const AnimatorControllerPlayable& playable = *world.animators[size_t(animator)]->GetOwnControllerPlayable();
        const Playable* stateMixer = playable.GetMemory().machines[size_t(layer)].mixers[0]->GetInput(0);
        return *static_cast<AnimationClipPlayable*>(stateMixer->GetInput(0));
    }

    static bool SameClipRecord(AnimationClipPlayable& engine, const FloorClipRecord& floor)
    {
        const AnimationClipStateInfo& a = engine.GetStateInfo();
        const AnimationClipStateInfo& b = floor.info;
        const bool sameTimes = std::fabs(a.time - b.time) <= kWriteTolerance && std::fabs(a.previousTime - b.previousTime) <= kWriteTolerance &&
                               std::fabs(a.normalizedTime - b.normalizedTime) <= kWriteTolerance;
        return sameTimes && a.duration == b.duration && a.speed == b.speed && a.speedModifier == b.speedModifier && a.nameHash == b.nameHash &&
               a.pathHash == b.pathHash && a.fullPathHash == b.fullPathHash && a.tagHash == b.tagHash && a.loop == b.loop &&
               a.ikOnFeet == b.ikOnFeet && a.writeDefaults == b.writeDefaults && a.firstEvaluation == b.firstEvaluation &&
               a.layerIndex == b.layerIndex && engine.GetSpeed() == floor.speed && engine.GetMirror() == floor.mirror &&
               engine.GetCycleOffset() == floor.cycleOffset && engine.GetMessageMask() == floor.messageMask;
    }

    // The parameter's value by a linear search of the ids, as the step's lookups are.
    static bool Find(const uint32_t* ids, uint32_t count, const float* values, uint32_t id, float& value)
    {
        for (uint32_t k = 0; k < count; ++k)
            if (ids[k] == id)
            {
                value = values[k];
                return true;
            }
        return false;
    }

    void StepMachine(FloorMachine& machine, int layer, const float* values, float deltaTime, uint32_t firstEvaluation)
    {
        // The state's one leaf takes the whole weight; its clip's length is the state's duration.
        const uint32_t stateIndex = layer == 0 ? 0 : kOverrideState;
        const float stateSpeed = 1.0f;
        // The built states keep the constant's defaults.
        const StateConstant defaults;
        FloorClipRecord& clip = machine.clip;
        clip.weight = 1.0f;
        clip.speed = stateSpeed * 1.0f;
        clip.mirror = false;
        clip.cycleOffset = 0.0f;
        clip.info.nameHash = clip.info.pathHash = clip.info.fullPathHash = kFirstStateId + stateIndex;
        clip.info.tagHash = 0;
        clip.info.loop = 1;
        float duration = m_Lengths[layer];
        if (duration == 0.0f)
            duration = 1.0f;
        float modifier = 1.0f;
        Find(kParameterIds, 1, values, kSpeed, modifier);
        machine.speedModifier = modifier;
        const float effective = 1.0f * (modifier * std::fabs(stateSpeed));
        const float realDuration = effective == 0.0f ? std::numeric_limits<float>::infinity() : duration / std::fabs(effective);
        machine.duration = realDuration;
        const float step = effective * deltaTime / duration;
        const float t1 = machine.time + step;
        const float t0 = t1 - step;
        const uint32_t enterOrUpdate = firstEvaluation == 1 ? kEnterMessages : kUpdateMessages;
        if (clip.messageMask == AnimationClipPlayable::kNoStateMessages)
            clip.messageMask = enterOrUpdate;
        AnimationClipStateInfo& info = clip.info;
        info.ikOnFeet = defaults.m_IKOnFeet ? 1 : 0;
        info.time = t1 * m_Lengths[layer];
        info.previousTime = t0 * m_Lengths[layer];
        info.firstEvaluation = firstEvaluation;
        info.writeDefaults = defaults.m_WriteDefaultValues ? 1 : 0;
        info.normalizedTime = t1;
        info.duration = realDuration;
        info.speed = stateSpeed;
        info.speedModifier = modifier;
        info.layerIndex = layer;
        if (machine.messages == AnimationClipPlayable::kNoStateMessages)
            machine.messages = enterOrUpdate;
        machine.time = t1;
        machine.portWeights[0] = 1.0f;
        machine.portWeights[1] = 0.0f;
        machine.autoWeight = 1.0f;
    }

    void Frame(float deltaTime)
    {
        float blended[kValuesPerClip];
        for (int i = 0; i < kAnimators; ++i)
        {
            FloorMachine* machines = &m_Machines[size_t(i) * kLayers];
            const float* values = &m_ParameterValues[size_t(i)];
            float layerWeights[kLayers];
            // The first evaluation that advances time is told so; later ones are steady.
            uint32_t& evaluation = m_Evaluations[size_t(i)];
            if (evaluation == kNoEvaluationYet && deltaTime != 0.0f)
                evaluation = kFirstEvaluation;
            for (int l = 0; l < kLayers; ++l)
            {
                machines[l].messages = AnimationClipPlayable::kNoStateMessages;
                machines[l].clip.messageMask = AnimationClipPlayable::kNoStateMessages;
                StepMachine(machines[l], l, values, deltaTime, evaluation);
                layerWeights[l] = l == 0 ? 1.0f : kOverrideWeight * machines[l].autoWeight;
                const ClipMuscleConstant& constant = *m_Constants[l];
                const float normalized = machines[l].clip.info.time / m_Lengths[l];
                float inCycle = 0.0f;
                float loops = 0.0f;
                const float clipTime = ComputeClipTime(constant.m_LoopTime, &inCycle, &loops, normalized < 0.0f, normalized,
                                                       constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset, 1.0f);
                EvaluateClip(*m_Clips[l], clipTime, *m_Memories[size_t(i) * kLayers + size_t(l)], *m_Outputs[l]);
            }
            const float* base = m_Outputs[0]->values;
            const float* over = m_Outputs[1]->values;
            for (uint32_t v = 0; v < kValuesPerClip; ++v)
                blended[v] = base[v] + (over[v] - base[v]) * layerWeights[1];
            Transform* const* bones = &m_World.bones[size_t(i) * kBones];
            for (int bone = 0; bone < kBones; ++bone)
                bones[bone]->SetLocalPosition(Vector3f(blended[bone * 3], blended[bone * 3 + 1], blended[bone * 3 + 2]));
            if (evaluation == kFirstEvaluation)
                evaluation = kFirstEvaluationDone;
            // The x-scale curves are sampled and blended but, as float curves of the Transform, bind to
            // no field the frame writes.
        }
    }

    // One engine frame against one floor frame from the same state times: the same state times
    // and clip records, and the same transforms written. Empty when they agree.
    std::string Compare(AnimatorWorld& world)
    {
        StartFrom(world);
        world.Frame();
        std::vector<Vector3f> positions;
        for (Transform* bone : world.bones)
            positions.push_back(bone->GetLocalPosition());
        Frame(world.time->GetDeltaTime());
        for (int i = 0; i < kAnimators; ++i)
            for (int l = 0; l < kLayers; ++l)
            {
                const StateMachineMemory& engine = EngineMachine(world, i, l);
                const FloorMachine& floor = m_Machines[size_t(i) * kLayers + size_t(l)];
                if (std::fabs(engine.m_CurrentStatePreviousTime - floor.time) > kWriteTolerance ||
                    engine.m_CurrentStateDuration != floor.duration || engine.m_CurrentStateSpeedModifier != floor.speedModifier)
                    return "the state times differ at animator " + std::to_string(i) + ", layer " + std::to_string(l);
                if (!SameClipRecord(EngineClip(world, i, l), floor.clip))
                    return "the clip records differ at animator " + std::to_string(i) + ", layer " + std::to_string(l);
            }
        for (size_t b = 0; b < world.bones.size(); ++b)
        {
            const Vector3f written = world.bones[b]->GetLocalPosition();
            for (int c = 0; c < 3; ++c)
                if (!(std::fabs(written[c] - positions[b][c]) <= kWriteTolerance))
                    return "the positions differ at bone " + std::to_string(b);
        }
        return {};
    }

    static constexpr uint32_t kParameterIds[] = {kSpeed};
    AnimatorWorld& m_World;
    memory::GaitmorAllocator m_Allocator;
    const ClipMuscleConstant* m_Constants[kLayers] = {};
    const Clip* m_Clips[kLayers] = {};
    float m_Lengths[kLayers] = {};
    ClipOutput* m_Outputs[kLayers] = {};
    std::vector<FloorMachine> m_Machines;
    std::vector<uint32_t> m_Evaluations; // per animator, as the controller memory's first-evaluation stage
    std::vector<float> m_ParameterValues; // kSpeed, the controller's one parameter, per animator
    std::vector<ClipMemory*> m_Memories;
};

void BM_PlainAnimatorFrameFloor(benchmark::State& state)
{
    AnimatorWorld& world = World();
    if (!world.layout)
    {
        state.SkipWithError("the clips' layout is not the one the floor reads");
        return;
    }
    AnimatorFrameFloor floor(world);
    const std::string mismatch = floor.Compare(world);
    if (!mismatch.empty())
    {
        state.SkipWithError(("the floor does not write what the engine's frame writes: " + mismatch).c_str());
        return;
    }
    for (auto _ : state)
        floor.Frame(kFrameStep);
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_PlainAnimatorFrameFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Less than the frame's work: the same clips sampled per animator into memories of its own at a
// frame count's time, blended at the override's weight and written to the same kind of bones, on one thread.
void BM_PlainAnimationLoop(benchmark::State& state)
{
    AnimatorWorld& world = World();
    if (!world.layout)
    {
        state.SkipWithError("the clips' layout is not the one the plain loop reads");
        return;
    }
    memory::GaitmorAllocator allocator(MemoryLabel::TempAlloc);
    const Clip* clips[2] = {world.clips[0]->GetMuscleClip()->m_Clip.Get(), world.clips[1]->GetMuscleClip()->m_Clip.Get()};
    std::vector<ClipMemory*> memories;
    for (int i = 0; i < kAnimators; ++i)
        for (const Clip* clip : clips)
            memories.push_back(CreateClipMemory(*clip, kValuesPerClip, allocator));
    ClipOutput* outputs[2] = {CreateClipOutput(*clips[0], allocator), CreateClipOutput(*clips[1], allocator)};
    float blended[kValuesPerClip];
    int frame = 0;
    for (auto _ : state)
    {
        ++frame;
        const float t = std::fmod(float(frame) * kFrameStep, 1.0f);
        for (int i = 0; i < kAnimators; ++i)
        {
            EvaluateClip(*clips[0], t, *memories[size_t(i) * 2], *outputs[0]);
            EvaluateClip(*clips[1], t, *memories[size_t(i) * 2 + 1], *outputs[1]);
            for (uint32_t v = 0; v < kValuesPerClip; ++v)
                blended[v] = outputs[0]->values[v] + (outputs[1]->values[v] - outputs[0]->values[v]) * kOverrideWeight;
            Transform* const* bones = &world.bones[size_t(i) * kBones];
            for (int bone = 0; bone < kBones; ++bone)
                bones[bone]->SetLocalPosition(Vector3f(blended[bone * 3], blended[bone * 3 + 1], blended[bone * 3 + 2]));
            for (int field = 0; field < kFloatFields; ++field)
            {
                Vector3f scale = bones[field]->GetLocalScale();
                scale.x = blended[kBones * 3 + field];
                bones[field]->SetLocalScale(scale);
            }
        }
    }
    for (ClipMemory* memory : memories)
        DestroyClipMemory(memory, allocator);
    for (ClipOutput* output : outputs)
        DestroyClipOutput(output, allocator);
    state.SetItemsProcessed(state.iterations() * kAnimators);
}
BENCHMARK(BM_PlainAnimationLoop)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
