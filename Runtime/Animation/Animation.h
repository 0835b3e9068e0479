#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationLinkList.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
class Renderer;
class Transform;

// One distinct curve of the component's clips bound to the value it drives (LegacyCurveBinding.cpp).
struct AnimationBoundCurve
{
    // Kinds of driven value; registry bindings carry their own value type ids above these.
    enum Kind : uint32_t
    {
        kUnbound = 0,
        kLocalPosition = 1,
        kLocalRotation = 2,
        kLocalScale = 3,
        kLocalEuler = 4,
        kFloatField = 5,
        kBoolField = 6,
        kGameObjectActive = 7,
        kMaterialReference = 8,
        kSpriteReference = 9,
        kMaterialFloat = 10,
        kMaterialVectorComponent = 11,
        kMaterialScaleOffsetComponent = 12,
    };
    // Material property kinds: low 4 bits the kind, bits 4-27 the property name id, 28-31 the component.
    static constexpr uint32_t kKindMask = 0xF;
    static constexpr int kPropertyShift = 4;
    static constexpr uint32_t kPropertyMask = 0xFFFFFF;
    static constexpr int kComponentShift = 28;

    void* targetValue = nullptr; // the driven value; a material index for material properties
    uint32_t kind = kUnbound;
    IAnimationBinding* binding = nullptr;
    BoundProperty bound; // a registry binding's property
    int32_t propertyID = -1; // material properties: the shader property id
    Object* targetObject = nullptr;
    int32_t targetInstanceID = 0;
    uint32_t stateMask = 0;

    uint32_t BaseKind() const { return binding != nullptr ? kind : (kind >= kMaterialFloat ? kind & kKindMask : kind); }
};

// The legacy animation component: plays its legacy clips through one AnimationState each, with
// cross-fades, queues and layers, and writes the blended curves onto the transforms and properties below
// its game object. Updated by the legacy animation manager (AnimationManager.h) once per frame, or in the
// fixed step with m_AnimatePhysics. Files: Animation.cpp (stored form, playing, queue, update),
// LegacyCurveBinding.cpp (binding and blending), AnimationState.* (one clip's playback).
class Animation : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Animation, Behaviour)
    TAVIX_DECLARE_TRANSFER(Animation)

public:
    static constexpr int kClassVersion = 3;
    static constexpr int kMaxActiveStates = 32;
    // Play modes: kPlaySameLayer (the default) acts on the target's layer, kPlayAllLayers on every
    // layer; Play queues with kPlayQueued. Scripts pass the number, so a value outside the list is kept.
    enum PlayMode : int
    {
        kPlaySameLayer = 0,
        kPlayQueued = 1,
        kPlayAllLayers = 4,
    };
    // Queue modes: kQueueAfterOthers waits for the playing states; any other mode cross-fades at once.
    enum QueueMode : int
    {
        kQueueAfterOthers = 0,
    };
    static constexpr int kCullAlways = 0;
    static constexpr int kCullBasedOnRenderers = 1;
    static constexpr int kDirtyRebind = AnimationState::kDirtyRebind;
    static constexpr int kDirtySort = AnimationState::kDirtySort;

    Animation(MemoryLabel label, ObjectCreationMode mode);
    ~Animation() override;

    static void InitializeClass();
    static void CleanupClass();

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void Deactivate(int deactivateMode) override;

    // --- Clips and states ---
    PPtr<AnimationClip> GetClip() const { return m_Animation; }
    void SetClip(AnimationClip* clip);
    dynamic_array<PPtr<AnimationClip>>& GetClips() { return m_Animations; }
    void AddClip(AnimationClip* clip);
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int mode) { m_WrapMode = mode; }
    bool GetPlayAutomatically() const { return m_PlayAutomatically; }
    void SetPlayAutomatically(bool play) { m_PlayAutomatically = play; }
    bool GetAnimatePhysics() const { return m_AnimatePhysics; }
    void SetAnimatePhysics(bool animatePhysics);
    int GetCullingType() const { return m_CullingType; }
    void SetCullingType(int type);

    void BuildAnimationStates();
    // Drops every state (the next build makes them again from the clip list).
    void ClearStates();
    int GetStateCount();
    AnimationState* GetStateAtIndex(int index);
    const std::vector<AnimationState*>& GetStates() const { return m_States; }
    AnimationState* GetState(const char* name);
    AnimationState* GetStateForClip(const AnimationClip* clip);

    // --- Playing ---
    bool PlayDefaultClip(PlayMode playMode);
    void Play(AnimationState& state, PlayMode playMode);
    void CrossFade(AnimationState& state, PlayMode playMode, bool removeQueued, float fadeLength);
    AnimationState* QueueCrossFade(AnimationState& state, QueueMode queueMode, PlayMode playMode, float fadeLength);
    void Stop();
    bool IsPlaying() const;

    // --- Update ---
    void UpdateAnimation(double time);
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    const std::vector<Renderer*>& GetCullingRenderers() const { return m_CullingRenderers; }
    // A culling renderer became invisible or was destroyed (it leaves the list): visibility is
    // recomputed over the listed renderers.
    void OnCullingRendererEvent(Renderer* renderer, bool destroyed);

    // --- Binding and sampling (LegacyCurveBinding.cpp) ---
    void RebindCurves();
    void SampleAndApply();
    void ReleaseBoundCurves();
    const dynamic_array<AnimationBoundCurve>& GetBoundCurves() const { return m_BoundCurves; }
    const std::vector<Transform*>& GetAnimatedTransforms() const { return m_AnimatedTransforms; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    int GetDirtyFlags() const { return m_DirtyFlags; }
    void SetDirty(int flags) { m_DirtyFlags |= flags; }

    // --- Manager membership ---
    void AddToManager();
    void RemoveFromManager();
    AnimationLink<Animation>& GetManagerLink() { return m_ManagerLink; }
    bool IsInManagerList() const { return m_ManagerLink.IsLinked(); }

protected:
    void RegisterWithUpdateManager() override { AddToManager(); }
    void UnregisterFromUpdateManager() override { RemoveFromManager(); }

private:
    struct QueuedEntry
    {
        PlayMode playMode;
        float fadeLength;
        AnimationState* state;
    };

    AnimationState* CreateQueuedClone(AnimationState& source);
    void DeleteAllStates();
    void SortStates();
    bool ProcessQueue();
    void CollectCullingRenderers();
    void DetachCullingRenderers();
    void RecomputeVisibility();
    bool ShouldBeInManager() const;

    // Bound targets tell the component when they are destroyed, so sampling never writes to one.
    void WatchBoundTargets();
    void UnwatchBoundTargets();
    static void OnBoundTargetEvent(void* userData, Object* object, int eventKind);

    // Binding steps.
    void BlendActiveStates(int activeCount);
    void BlendPerCurve();
    void ApplyAdditiveStates();
    void ComputeStateMasks(int activeCount);

    PPtr<AnimationClip> m_Animation;
    dynamic_array<PPtr<AnimationClip>> m_Animations;
    int32_t m_WrapMode = 0;
    bool m_PlayAutomatically = true;
    bool m_AnimatePhysics = false;
    int32_t m_CullingType = kCullAlways;

    std::vector<AnimationState*> m_States;
    AnimationState* m_ActiveStates[kMaxActiveStates] = {};
    int m_ActiveStateCount = 0;
    dynamic_array<AnimationBoundCurve> m_BoundCurves;
    std::vector<Transform*> m_AnimatedTransforms;
    uint32_t m_ChannelMask = 0;
    std::vector<Object*> m_WatchedTargets;
    bool m_BoundTargetLost = false;
    std::vector<Renderer*> m_CullingRenderers;
    bool m_Visible = true;
    std::vector<QueuedEntry> m_Queue;
    int m_DirtyFlags = 0;
    AnimationLink<Animation> m_ManagerLink{this};
};
