// A mixer of 4 clip playables over 200 bound float values evaluated through the animator's protocol,
// against the same 4 clips sampled with the core's clip sampling alone and blended by a plain weighted
// loop; and a layer mixer of 2 layers (a mixer of 2 clips each), the upper one masked to half of the
// values (reported).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Bench/Runtime/Animation/BakedClipSupport.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayables.h"
#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/ClipSampling.h"

using namespace gaitmor;

namespace
{
constexpr uint32_t kValues = 200;
constexpr int kClips = 4;
constexpr float kWeight = 1.0f / kClips;
constexpr float kFrameStep = 1.0f / 60.0f;

// The clips, their binding set, the context and an output, with the playables on one allocator.
struct PlayableWorld
{
    // Declared first and therefore destroyed last. The destructor body hands everything below that
    // came from it back to it.
    memory::GaitmorAllocator allocator{MemoryLabel::Animation};
    std::vector<std::unique_ptr<AnimationClip>> clips;
    ClipBindingSet* set = nullptr;
    ValueArray* defaults = nullptr;
    AnimationPoseBuffer* pose = nullptr;
    ValueArrayMask* halfMask = nullptr;
    AnimationPlayableContext context;
    std::vector<AnimationClipPlayable*> leaves;

    PlayableWorld()
    {
        // Plain pointers for the builder only; clips keeps the ownership.
        std::vector<AnimationClip*> raw;
        for (int c = 0; c < kClips; ++c)
        {
            clips.push_back(MakeBakedClip(kValues, 0, c * 3));
            raw.push_back(clips.back().get());
        }
        // The defaults, the pose and the mask are all created from this set's value description,
        // so a float index means the same value in each of them.
        set = BuildClipBindingSet(raw.data(), raw.size(), 1, nullptr, allocator);
        defaults = CreateValueArray(*set->animationSet->values, allocator);
        pose = CreateAnimationPoseBuffer(*set->animationSet->values, false, false, false, allocator);
        halfMask = CreateValueArrayMask(*set->animationSet->values, allocator);
        ClearValueArrayMask(*halfMask);
        // Starting from a cleared mask, even indices are switched on: 0, 2, 4 and so on, which is
        // 100 of 200 values.
        for (uint32_t i = 0; i < halfMask->m_FloatValues.size(); i += 2)
            halfMask->m_FloatValues[i] = 1;
        // The context only points into the set and the defaults, so it is usable no longer than
        // they are.
        context.valueConstant = set->animationSet->values;
        context.defaultValues = defaults;
        context.clipBindings = set->animationSet->clips;
        context.clipBindingCount = set->animationSet->clipCount;
    }
    ~PlayableWorld()
    {
        // Reverse order of creation; the set goes last because the other three were built from its
        // values.
        DestroyValueArrayMask(halfMask, allocator);
        DestroyAnimationPoseBuffer(pose, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyClipBindingSet(set, allocator);
    }
    PlayableWorld(const PlayableWorld&) = delete;
    PlayableWorld& operator=(const PlayableWorld&) = delete;

    // Builds a mixer over count consecutive clips, starting at first. The leaves are also recorded
    // so that Run can set their times, so every mixer must be made before Run is called.
    AnimationMixerPlayable* Mixer(int first, int count)
    {
        auto* mixer = AnimationPlayable::CreateWithAllocator<AnimationMixerPlayable>(allocator);
        for (int c = first; c < first + count; ++c)
        {
            auto* leaf = AnimationPlayable::CreateWithAllocator<AnimationClipPlayable>(allocator);
            leaf->SetClip(clips[size_t(c)].get());
            leaves.push_back(leaf);
            AnimationPlayable::ConnectAnimation(leaf, mixer, 0, -1);
            // Input numbers start at 0 in each mixer: Mixer(2, 2) puts clips 2 and 3 on inputs 0
            // and 1. This relies on inputs being connected in loop order.
            Playable::SetInputWeight(mixer, c - first, kWeight);
        }
        return mixer;
    }
    // Evaluates the tree once per iteration and destroys it at the end. The pointers in leaves are
    // dead afterwards, so a world is good for one run.
    void Run(benchmark::State& state, AnimationPlayable* root)
    {
        // Needs the finished tree, so it comes after all connections and stays outside the timed
        // loop.
        AnimationPlayable::AllocateTree(root, context);
        AnimationPlayableInput input;
        input.delta.deltaTime = kFrameStep;
        float t = 0.0f;
        for (auto _ : state)
        {
            // Advances a sixtieth of a second and restarts at 0 when the next step would reach the
            // clip's end, so t stays below kBakedClipLength.
            t = t + kFrameStep < kBakedClipLength ? t + kFrameStep : 0.0f;
            for (AnimationClipPlayable* leaf : leaves)
                leaf->SetTime(t);
            AnimationPlayableOutput output{pose, 0};
            // Prepare, evaluate and finish work on the same output and belong together in this
            // order for each frame.
            AnimationPlayable::PrepareOutput(context, input, output);
            root->Evaluate(context, input, output);
            AnimationPlayable::FinishOutput(context, input, output);
            benchmark::DoNotOptimize(pose->values->m_FloatValues[0]);
        }
        root->DestroyTree(allocator);
    }
};

void BM_MixerOfFourClipPlayables(benchmark::State& state)
{
    PlayableWorld world;
    world.Run(state, world.Mixer(0, kClips));
}
BENCHMARK(BM_MixerOfFourClipPlayables);

void BM_FourClipsSampledAndBlendedByALoop(benchmark::State& state)
{
    PlayableWorld world;
    memory::GaitmorAllocator temp(MemoryLabel::TempAlloc);
    std::vector<ClipMemory*> memories;
    std::vector<ClipOutput*> outputs;
    for (const std::unique_ptr<AnimationClip>& clip : world.clips)
    {
        const Clip& data = *clip->GetMuscleClip()->m_Clip;
        // Every clip gets its own memory and output, allocated before timing, so the loop below
        // measures sampling and blending without allocation.
        memories.push_back(CreateClipMemory(data, GetClipCurveCount(data), temp));
        outputs.push_back(CreateClipOutput(data, temp));
    }
    std::vector<float> blended(kValues);
    float t = 0.0f;
    for (auto _ : state)
    {
        // Same time steps as in PlayableWorld::Run, so both benchmarks sample the clips at the
        // same moments.
        t = t + kFrameStep < kBakedClipLength ? t + kFrameStep : 0.0f;
        // The blend accumulates, so the previous frame's sums must be cleared first. Samples of 1,
        // 2, 3 and 4 then give 0.25 * 10 = 2.5.
        std::fill(blended.begin(), blended.end(), 0.0f);
        for (size_t c = 0; c < world.clips.size(); ++c)
        {
            EvaluateClip(*world.clips[c]->GetMuscleClip()->m_Clip, t, *memories[c], *outputs[c]);
            for (uint32_t i = 0; i < kValues; ++i)
                blended[i] += kWeight * outputs[c]->values[i];
        }
        benchmark::DoNotOptimize(blended.data());
    }
    // Released by hand through the allocator that made them, while it is still in scope.
    for (size_t c = 0; c < memories.size(); ++c)
    {
        DestroyClipOutput(outputs[c], temp);
        DestroyClipMemory(memories[c], temp);
    }
}
BENCHMARK(BM_FourClipsSampledAndBlendedByALoop);

void BM_LayerMixerOfTwoMaskedLayers(benchmark::State& state)
{
    PlayableWorld world;
    auto* layers = AnimationPlayable::CreateWithAllocator<AnimationLayerMixerPlayable>(world.allocator);
    // Connection order decides the layer: clips 0 and 1 become layer 0, clips 2 and 3 layer 1. The
    // weight and the mask below address the upper layer by that index.
    AnimationPlayable::ConnectAnimation(world.Mixer(0, 2), layers, 0, -1);
    AnimationPlayable::ConnectAnimation(world.Mixer(2, 2), layers, 0, -1);
    Playable::SetInputWeight(layers, 1, 0.5f);
    // The mask still belongs to the world. Run destroys the tree before the world's destructor
    // frees the mask, so the layer does not outlive it.
    layers->GetLayer(1)->valueMask = world.halfMask;
    world.Run(state, layers);
}
BENCHMARK(BM_LayerMixerOfTwoMaskedLayers);
} // namespace
