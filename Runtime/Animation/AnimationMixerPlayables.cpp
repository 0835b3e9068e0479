/*
 * Blends the poses of a playable's inputs in two ways: a weighted sum, and a stack of layers laid
 * on in index order. The mixer evaluates its active inputs one after another into a temporary
 * buffer, adds each to the output and settles the sums after the last. The layer mixer gives each
 * layer a buffer that outlives the frame, so AllocateMemory has to run after the inputs are
 * connected and before Evaluate. In both, the value mask tells the caller which slots were
 * written, and flags raised by the inputs are passed up.
 */
#include "Runtime/Animation/AnimationMixerPlayables.h"

#include "Runtime/Animation/gaitmor/HumanPoseAlgebra.h"
#include "Runtime/Animation/gaitmor/MotionOutputBlend.h"
#include "Runtime/Animation/gaitmor/ValueArrayBlend.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"

using namespace gaitmor;

namespace
{
struct ActiveInput
{
    AnimationPlayable* playable = nullptr; // null: a generic playable that stands for nothing
    float weight = 0.0f;
};

// The mixer's scratch: per-slot weight sums and the pose each input is evaluated into.
struct MixScratch
{
    explicit MixScratch(memory::Allocator& allocator) : allocator(allocator) {}
    // Also runs on the early return in Evaluate, so a scratch with only one of its two parts
    // created is released there too.
    ~MixScratch()
    {
        DestroyValueArrayWeight(weights, allocator);
        DestroyAnimationPoseBuffer(pose, allocator);
    }
    MixScratch(const MixScratch&) = delete;
    MixScratch& operator=(const MixScratch&) = delete;

    // A reference: the allocator has to be declared before the scratch, so that it is destroyed
    // after it.
    memory::Allocator& allocator;
    ValueArrayWeight* weights = nullptr;
    AnimationPoseBuffer* pose = nullptr;
};

// Null when the context has no value constant, because the buffer is laid out from it. The motion
// and human parts depend on the context, which is why users test those pointers before blending.
AnimationPoseBuffer* CreatePoseBuffer(const AnimationPlayableContext& context, memory::Allocator& allocator)
{
    if (context.valueConstant == nullptr)
        return nullptr;
    return CreateAnimationPoseBuffer(*context.valueConstant, context.NeedsMotion(), context.IsHuman(), context.HasOneHumanPose(), allocator);
}

// The hand bits count only for the hands the avatar has.
HumanPoseMask MaskForAvatar(const HumanPoseMask& mask, const AnimationPlayableContext& context)
{
    HumanPoseMask result = mask;
    // No avatar, or an avatar without a humanoid, counts as having neither hand, so both bits are
    // cleared.
    const human::Human* human = context.avatar != nullptr ? GetHumanoid(*context.avatar) : nullptr;
    if (human == nullptr || !human->m_HasLeftHand)
        human::SetMaskBit(result, human::kMaskLeftHandBit, false);
    if (human == nullptr || !human->m_HasRightHand)
        human::SetMaskBit(result, human::kMaskRightHandBit, false);
    return result;
}
} // namespace

// --- Mixer ----------------------------------------------------------------------------------------

ScriptingClass* AnimationMixerPlayable::GetAnimationScriptClass() const
{
    return GetAnimationScriptingClasses().animationMixerPlayable;
}

const char* AnimationMixerPlayable::GetTypeName() const
{
    return "AnimationMixerPlayable";
}

// Weights multiply on the way down: a mixer reached with 0.5 hands an input of weight 0.4 on with
// 0.2.
void AnimationMixerPlayable::CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectClipEvents(events, weight * GetInputWeight(this, i));
    }
}

void AnimationMixerPlayable::Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output)
{
    // The active inputs (connected, weight above 0) are counted in place: most mixers of a frame have
    // one input of weight 1 or none, and those need no list.
    const int inputCount = GetInputCount();
    const PlayableConnection* connections = GetInputConnections();
    int activeCount = 0;
    int firstActive = -1;
    for (int i = 0; i < inputCount; ++i)
        if (connections[i].playable != nullptr && connections[i].weight > 0.0f)
        {
            if (activeCount++ == 0)
                firstActive = i;
        }
    if (activeCount == 0)
    {
        WriteEmptyPose(context, output);
        return;
    }
    // The sole input writes straight into the caller's buffer, with no scratch and no rounding
    // from a weighted sum. The comparison is exact on purpose of the result: a lone input of
    // weight 0.5 still takes the accumulating path below.
    if (activeCount == 1 && connections[firstActive].weight == 1.0f)
    {
        if (AnimationPlayable* playable = ResolveInput(firstActive))
            playable->Evaluate(context, input, output);
        return;
    }

    AnimationPoseBuffer& pose = *output.pose;
    const bool rootMotion = context.hasRootMotion != 0;
    // Both must hold: the context asks for motion and the caller's buffer has room for it. A
    // humanoid needs motion even without root motion.
    const bool needsMotion = context.NeedsMotion() && pose.motionOutput != nullptr;
    const bool isHuman = context.IsHuman() && pose.humanPose != nullptr;
    // Accumulation adds to what is there, so the mask, motion and human poses must start cleared;
    // the caller's buffer may still hold an earlier pose.
    ClearValueArrayMask(*pose.valueMask);
    if (needsMotion)
        ClearMotionAccumulator(*pose.motionOutput);
    if (isHuman)
    {
        human::ClearHumanPoseAccumulator(*pose.humanPose);
        if (pose.secondHumanPose != nullptr)
            human::ClearHumanPoseAccumulator(*pose.secondHumanPose);
    }

    memory::GaitmorAllocator temp(MemoryLabel::TempAlloc);
    MixScratch scratch(temp);
    scratch.pose = CreatePoseBuffer(context, temp);
    scratch.weights = context.valueConstant != nullptr ? CreateValueArrayWeight(*context.valueConstant, temp) : nullptr;
    if (scratch.pose == nullptr || scratch.weights == nullptr)
        return;
    // The second human pose is blended only if the output and the scratch both carry one; a
    // context with the one-pose flag creates a scratch without it.
    const bool secondPose = isHuman && pose.secondHumanPose != nullptr && scratch.pose->secondHumanPose != nullptr;
    float total = 0.0f;
    // Inputs before firstActive were found inactive by the count, and the test below repeats the
    // count's condition for the rest.
    for (int i = firstActive; i < inputCount; ++i)
    {
        if (connections[i].playable == nullptr || !(connections[i].weight > 0.0f))
            continue;
        const ActiveInput entry{ResolveInput(i), connections[i].weight};
        // Skipped before the total is raised, so a port that leads to no animation playable does
        // not take a share of the weight.
        if (entry.playable == nullptr)
            continue;
        total += entry.weight;
        // The scratch pose is reused by every input, so its content is added to the output before
        // the next round. The flags start at 0 for each child and are merged.
        AnimationPlayableOutput child{scratch.pose, 0};
        entry.playable->Evaluate(context, input, child);
        output.flags |= child.flags;
        // Weights are summed per slot, since inputs may animate different slots. With weights 0.6
        // and 0.4 and a slot written by the first input only, that slot's sum is 0.6 while total
        // is 1.
        AccumulateValues(*pose.values, *scratch.weights, *pose.valueMask, *scratch.pose->values, *scratch.pose->valueMask, entry.weight);
        if (needsMotion)
            AddMotionOutput(*pose.motionOutput, *scratch.pose->motionOutput, rootMotion, isHuman, input.humanMask, entry.weight);
        if (isHuman)
        {
            human::AccumulateHumanPose(*pose.humanPose, *scratch.pose->humanPose, entry.weight);
            if (secondPose)
                human::AccumulateHumanPose(*pose.secondHumanPose, *scratch.pose->secondHumanPose, entry.weight);
        }
    }
    // An additive evaluation passes no defaults, as its values are offsets to be laid over another
    // pose.
    CompleteValues(*pose.values, *pose.valueMask, *scratch.weights, input.additive != 0 ? nullptr : input.Defaults(context));
    // Motion and human poses are settled by the one total rather than by slot: inputs of 0.5 and
    // 0.25 give 0.75.
    if (needsMotion)
        NormalizeMotionOutput(*pose.motionOutput, rootMotion, isHuman, input.humanMask, &total);
    if (isHuman)
    {
        human::FinishHumanPoseAccumulation(*pose.humanPose, total);
        if (secondPose)
            human::FinishHumanPoseAccumulation(*pose.secondHumanPose, total);
    }
}

// --- Layer mixer ----------------------------------------------------------------------------------

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable() : m_LayerPoses(MemoryLabel::Animation), m_Layers(MemoryLabel::Animation) {}

// The call reaches this class's own version, as the derived part still exists here; the base
// version frees nothing. The allocator is a base member and outlives this body.
AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeEvaluationMemory();
}

ScriptingClass* AnimationLayerMixerPlayable::GetAnimationScriptClass() const
{
    return GetAnimationScriptingClasses().animationLayerMixerPlayable;
}

bool AnimationLayerMixerPlayable::ConnectInput(Playable* input, int index)
{
    const bool connected = AnimationPlayable::ConnectInput(input, index);
    // Keeps one settings entry per input. New entries get the defaults: override, no layer root
    // motion, no masks. The kept poses are not resized here.
    if (connected)
        m_Layers.resize_initialized(size_t(GetInputCount()), AnimationLayerSettings{});
    return connected;
}

const AnimationPoseBuffer* AnimationLayerMixerPlayable::GetLayerPose(int index) const
{
    return index >= 0 && size_t(index) < m_LayerPoses.size() ? m_LayerPoses[size_t(index)] : nullptr;
}

// Clearing the list makes a second call harmless, as when the destructor follows
// ReleaseScriptObject.
void AnimationLayerMixerPlayable::FreeEvaluationMemory()
{
    for (AnimationPoseBuffer* pose : m_LayerPoses)
        DestroyAnimationPoseBuffer(pose, m_Allocator);
    m_LayerPoses.clear();
}

// Frees the layer poses and resets the allocated flag, so a later AllocateMemory starts anew.
// Unlike the base operation, it does not go on to the inputs.
void AnimationLayerMixerPlayable::ReleaseMemory()
{
    ReleaseScriptObject();
}

void AnimationLayerMixerPlayable::AllocateMemory(const AnimationPlayableContext& context)
{
    if (m_MemoryAllocated != 0)
        return;
    if (m_LayerPoses.size() != size_t(GetInputCount()))
    {
        FreeEvaluationMemory();
        for (int i = 0; i < GetInputCount(); ++i)
        {
            AnimationPoseBuffer* pose = CreatePoseBuffer(context, m_Allocator);
            // The list then stays shorter than the input count, which Evaluate detects and answers
            // with an empty pose.
            if (pose == nullptr)
                break;
            m_LayerPoses.push_back(pose);
        }
    }
    // LayerInput hands out the values of pose 0 as defaults, so they must hold something
    // meaningful before the first evaluation.
    if (context.defaultValues != nullptr)
    {
        for (AnimationPoseBuffer* pose : m_LayerPoses)
            CopyValueArray(*context.defaultValues, *pose->values);
    }
    m_MemoryAllocated = 1;
}

void AnimationLayerMixerPlayable::CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float layerWeight = weight * GetInputWeight(this, i);
        AnimationPlayable* input = ResolveInput(i);
        // A layer with no effective weight fires no events, and neither does anything below it.
        if (input != nullptr && layerWeight > 0.0f)
            input->CollectClipEvents(events, layerWeight);
    }
}

AnimationPlayableInput AnimationLayerMixerPlayable::LayerInput(const AnimationPlayableInput& input, const AnimationLayerSettings& layer) const
{
    AnimationPlayableInput layerInput = input;
    layerInput.additive = layer.additive;
    if (layer.humanMask != nullptr)
        layerInput.humanMask = *layer.humanMask;
    // The layers fall back to the bottom layer's values instead of the context's. Layer 0 itself
    // sees those kept from its last evaluation; layers above it see this frame's if layer 0 was
    // evaluated.
    if (!m_LayerPoses.empty())
        layerInput.defaultValues = m_LayerPoses[0]->values;
    return layerInput;
}

void AnimationLayerMixerPlayable::Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input,
                                           AnimationPlayableOutput& output)
{
    AnimationPoseBuffer& pose = *output.pose;
    const bool rootMotion = context.hasRootMotion != 0;
    const bool needsMotion = context.NeedsMotion() && pose.motionOutput != nullptr;
    const bool isHuman = context.IsHuman() && pose.humanPose != nullptr;
    // Without kept poses (memory not allocated, or an allocation that failed) nothing is layered.
    if (GetInputCount() == 0 || m_LayerPoses.size() != size_t(GetInputCount()) || m_Layers.size() != size_t(GetInputCount()))
    {
        WriteEmptyPose(context, output);
        return;
    }

    // A single layer needs no blending and writes directly into the output. Its input weight is
    // not read on this path.
    if (GetInputCount() == 1)
    {
        const AnimationLayerSettings& layer = m_Layers[0];
        const AnimationPlayableInput layerInput = LayerInput(input, layer);
        if (AnimationPlayable* playable = ResolveInput(0))
            playable->Evaluate(context, layerInput, output);
        else
            WriteEmptyPose(context, output);
        if (layer.valueMask != nullptr)
            AndValueArrayMask(*pose.valueMask, *layer.valueMask);
        if (isHuman)
            human::ApplyHumanPoseMask(*pose.humanPose, layerInput.humanMask);
        // Keeps the result as layer 0's pose, for GetLayerPose and for the defaults of the next
        // evaluation. The full human mask copies the pose without a further restriction.
        CopyEvalOutput(pose, *m_LayerPoses[0], context.hasRootMotion != 0, isHuman, AnimationPlayableInput::FullMask());
        return;
    }

    // While layers are blended the mask is inverted: 1 marks a slot that no layer has written yet.
    // The inversion at the end restores the usual meaning.
    FillValueArrayMask(*pose.valueMask, 1);
    if (needsMotion)
        ResetMotionOutput(*pose.motionOutput);
    if (isHuman)
    {
        for (human::HumanPose* humanPose : {pose.humanPose, pose.secondHumanPose})
        {
            if (humanPose != nullptr)
                human::ResetHumanPose(*humanPose);
        }
    }
    // These are the caller's defaults, not the bottom layer's values that LayerInput gives to the
    // inputs.
    const ValueArray* defaults = input.Defaults(context);
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float weight = GetInputWeight(this, i);
        AnimationPlayable* playable = ResolveInput(i);
        if (weight <= 0.0f || playable == nullptr)
            continue;
        const AnimationLayerSettings& layer = m_Layers[size_t(i)];
        AnimationPoseBuffer& layerPose = *m_LayerPoses[size_t(i)];
        const AnimationPlayableInput layerInput = LayerInput(input, layer);
        AnimationPlayableOutput layerOutput{&layerPose, 0};
        playable->Evaluate(context, layerInput, layerOutput);
        output.flags |= layerOutput.flags;
        // Narrows the layer's mask before blending, so slots outside the layer's value mask leave
        // the lower layers' result untouched.
        if (layer.valueMask != nullptr)
            AndValueArrayMask(*layerPose.valueMask, *layer.valueMask);
        if (defaults != nullptr)
            BlendLayerValues(*defaults, *layerPose.values, *layerPose.valueMask, layer.additive != 0, *pose.values, *pose.valueMask, weight);
        // Additive layers contribute no motion. An override layer adds root motion only if its
        // setting allows it.
        if (needsMotion && layer.additive == 0 && layerPose.motionOutput != nullptr)
            BlendMotionOutput(*pose.motionOutput, *layerPose.motionOutput, rootMotion && layer.applyLayerRootMotion != 0, isHuman,
                              layerInput.humanMask, weight);
        if (isHuman && layerPose.humanPose != nullptr)
        {
            const HumanPoseMask mask = MaskForAvatar(layerInput.humanMask, context);
            // One choice serves both human poses, so they are always combined in the same mode.
            const auto blend = layer.additive != 0 ? human::AddHumanPoseMasked : human::BlendHumanPoseMasked;
            blend(*pose.humanPose, *layerPose.humanPose, mask, weight);
            // The second pose takes part only when the mask includes the root bit; a layer masked
            // to other body parts leaves it alone.
            if (pose.secondHumanPose != nullptr && layerPose.secondHumanPose != nullptr && human::MaskHasBit(mask, human::kMaskRootBit))
                blend(*pose.secondHumanPose, *layerPose.secondHumanPose, mask, weight);
        }
    }
    // A slot no layer touched goes from 1 to 0 here, reads as unwritten, and receives its default
    // in FinishOutput.
    InvertValueArrayMask(*pose.valueMask);
}
