#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Animation/gaitmor/AvatarEvaluation.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// The base of the animation playables and the protocol the animator evaluates a tree of them by:
// AllocateTree when memory is requested, PrepareOutput, Evaluate on the root, FinishOutput. The
// sampling and blending themselves are the core's (gaitmor/); the playables decide what runs when.
// Files: AnimationClipPlayable (one clip), AnimationMixerPlayables (mixer and layer mixer),
// AnimationPosePlayable (a frozen pose).

class AnimationClip;
class Object;

namespace gaitmor
{
struct BoneValueIndices;
struct StateMachineMemory;
}

// What the state machine tells each clip playable of a state it weighs and advances: the state's
// identifiers (copied unchanged into each event window), its times and its settings.
struct AnimationClipStateInfo
{
    uint32_t nameHash = 0;
    uint32_t pathHash = 0;
    uint32_t fullPathHash = 0;
    uint32_t tagHash = 0;
    float speed = 1.0f;         // the state's own speed
    float speedModifier = 1.0f; // its speed parameter's value
    float normalizedTime = 0.0f;
    float duration = 0.0f;      // real seconds of one cycle, +infinity at speed 0
    float time = 0.0f;          // clip seconds: normalized times the clip's average duration
    float previousTime = 0.0f;
    const gaitmor::StateMachineMemory* memory = nullptr;
    uint32_t firstEvaluation = 0;
    int32_t layerIndex = 0;
    uint8_t loop = 0;
    uint8_t ikOnFeet = 0;
    uint8_t writeDefaults = 0;
};

// The clip time a clip playable covered in one frame (seconds), for firing the clip's events.
struct AnimationClipEventWindow
{
    AnimationClip* clip = nullptr;
    float currentTime = 0.0f;
    float previousTime = 0.0f;
    AnimationClipStateInfo state;
    int32_t clipInstanceID = 0;
    float weight = 0.0f;
    float speed = 0.0f;
};

// The animator's binding state, read by every playable of its tree.
struct AnimationPlayableContext
{
    static constexpr uint16_t kOneHumanPoseFlag = 0x100;

    const ValueArrayConstant* valueConstant = nullptr;
    const gaitmor::ValueArray* defaultValues = nullptr;
    const gaitmor::AvatarConstant* avatar = nullptr;
    // One entry per avatar skeleton node: where its transform's values lie (the root-motion bone step).
    const gaitmor::BoneValueIndices* boneBindings = nullptr;
    // One entry per clip of the bound set: the clip, its sampled curve count and its slot tables.
    const AnimationSetClip* clipBindings = nullptr;
    uint32_t clipBindingCount = 0;
    uint8_t bindingsCarryCurveCounts = 1;
    uint8_t hasRootMotion = 0;
    // Low byte: the avatar is humanoid; kOneHumanPoseFlag: the buffers hold one human pose only.
    uint16_t isHuman = 0;
    // The value slot of the extra root-motion weight (the gravity weight), -1 when not bound.
    int32_t gravityWeightIndex = -1;
    uint8_t cycleAbsolute = 0; // handed to the clip sampling's motion input

    bool IsHuman() const { return (isHuman & 0xFF) != 0; }
    bool HasOneHumanPose() const { return (isHuman & kOneHumanPoseFlag) != 0; }
    bool NeedsMotion() const { return hasRootMotion != 0 || IsHuman(); }
};

struct AnimationDeltaTime
{
    static constexpr int32_t kNoTarget = -1;

    float deltaTime = 0.0f;
    int32_t targetIndex = kNoTarget;
    uint8_t keepDeltas = 0; // the deltas stay deltas: no velocities are derived
    // Target matching: with a target, the clips sample their motion (and human pose) at this time.
    float targetNormalizedTime = 0.0f;
    gaitmor::MotionOutput* targetMotion = nullptr;
    gaitmor::human::HumanPose* targetPose = nullptr;
};

// The per-frame input handed down the tree; each layer and mixer passes a modified copy.
struct AnimationPlayableInput
{
    AnimationDeltaTime delta;
    uint8_t additive = 0;
    gaitmor::HumanPoseMask humanMask = FullMask();
    const gaitmor::ValueArray* defaultValues = nullptr; // replaces the context's defaults when set

    static gaitmor::HumanPoseMask FullMask();
    const gaitmor::ValueArray* Defaults(const AnimationPlayableContext& context) const
    {
        return defaultValues != nullptr ? defaultValues : context.defaultValues;
    }
};

struct AnimationPlayableOutput
{
    static constexpr uint8_t kWritesIKFlag = 1;

    gaitmor::AnimationPoseBuffer* pose = nullptr;
    uint8_t flags = 0;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override = default;

    bool ConnectInput(Playable* input, int index) override;
    // The evaluation memory goes first (FreeEvaluationMemory), then the script object.
    void ReleaseScriptObject() override;
    ScriptingClass* GetScriptClass() const override;
    bool IsScriptClass(ScriptingClass* klass) const override;

    // The added operations in their slot order.
    virtual void AllocateMemory(const AnimationPlayableContext& context);
    virtual void Evaluate(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output) = 0;
    virtual const char* GetTypeName() const;
    virtual void CollectClips(dynamic_array<Object*>& clips);
    virtual void ResetPoses(const AnimationPlayableContext& context, const gaitmor::AnimationPoseBuffer& pose);
    virtual void CollectClipEvents(dynamic_array<AnimationClipEventWindow>& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimationPlayable*>& controllers);
    virtual void DestroyBehaviours();
    virtual void ReleaseMemory();
    virtual void AddObjectUsers(void* users);
    virtual bool NeedsRebind() const;
    virtual bool QueryInputs(int value) const;
    virtual bool CreateBehaviours(Object* owner);
    virtual Object* GetAsset() const;
    virtual void SetEventFlags(int flags);
    virtual void DestroyTree(gaitmor::memory::Allocator& allocator);
    virtual void DestroyWithAllocator(gaitmor::memory::Allocator& allocator);

    // The animation playable input index stands for: generic playables are walked through their first
    // input. Null for an empty port, an out-of-range index or a generic playable without inputs.
    AnimationPlayable* ResolveInput(int index) const
    {
        Playable* playable = GetInput(index);
        return playable == nullptr || playable->GetKind() == kKindAnimation ? static_cast<AnimationPlayable*>(playable) : ResolveThrough(playable);
    }

    static void AllocateTree(AnimationPlayable* playable, const AnimationPlayableContext& context);
    static void ReleaseTree(AnimationPlayable* playable);
    static bool ConnectAnimation(AnimationPlayable* source, AnimationPlayable* target, int sourcePort, int targetPort);
    static void DisconnectAnimation(AnimationPlayable* playable, int index);
    static void PrepareOutput(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output);
    static void FinishOutput(const AnimationPlayableContext& context, const AnimationPlayableInput& input, AnimationPlayableOutput& output);

    // A playable built on a controller's allocator; freed by DestroyTree with the same allocator.
    template <class T, class... Args>
    static T* CreateWithAllocator(gaitmor::memory::Allocator& allocator, Args&&... args)
    {
        void* memory = allocator.Allocate(sizeof(T), alignof(T));
        return memory != nullptr ? new (memory) T(std::forward<Args>(args)...) : nullptr;
    }

    bool IsMemoryAllocated() const { return m_MemoryAllocated != 0; }
    bool GetNeedsRebindFlag() const { return m_NeedsRebind != 0; }
    bool IsPoseResetRequested() const { return m_PoseResetRequested != 0; }
    void SetPoseResetRequested(bool requested) { m_PoseResetRequested = requested ? 1 : 0; }
    bool IsMemoryRequested() const { return m_MemoryRequested != 0; }
    void SetMemoryRequested(bool requested) { m_MemoryRequested = requested ? 1 : 0; }

protected:
    // The animation playable below a generic one, through first inputs; null when none.
    static AnimationPlayable* ResolveThrough(Playable* playable);
    // The subclass's own script class (the namespace's class of that name).
    virtual ScriptingClass* GetAnimationScriptClass() const;
    // What a playable keeps between evaluations; nothing by default.
    virtual void FreeEvaluationMemory() {}
    // Nothing written, motion at identity, human poses reset: what an input with no pose leaves.
    static void WriteEmptyPose(const AnimationPlayableContext& context, AnimationPlayableOutput& output);

    uint8_t m_NeedsRebind = 0;
    gaitmor::memory::GaitmorAllocator m_Allocator;
    uint8_t m_MemoryAllocated = 0;
    uint8_t m_PoseResetRequested = 0;
    uint8_t m_MemoryRequested = 0;
};
