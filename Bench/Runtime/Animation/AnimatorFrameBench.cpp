// One frame of the animators' two passes: 1,000 animators of one 2-layer controller (the second an
// override at half weight), each animating 10 transforms' positions and 4 float fields (the local x
// scale of four of them), run by the director on the job workers; against a plain loop on one thread
// that samples the same two clips with EvaluateClip, blends them with the same weights and writes the
// same transforms and fields. The frame is also run on one worker. Counters: the cores and the
// workers. (The main thread spins while it waits on the jobs, so its share is read from a profile.)
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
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
        over.defaultState = 1; // plays the second clip
        controller = NewObject<AnimatorController>();
        controller->SetControllerConstant(
            BuildController({base, over}, {LayerSpec{0}, LayerSpec{1, kOverrideWeight}}, controller->GetControllerAllocator()), 0);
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

// The same clips sampled per animator into memories of its own, blended at the override's weight
// and written to the same kind of bones, on one thread.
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
