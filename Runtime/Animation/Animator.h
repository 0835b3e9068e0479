#pragma once

#include <cstdint>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimatorRecorder.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Animation/gaitmor/AvatarBindings.h"
#include "Runtime/Animation/gaitmor/AvatarEvaluation.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/ControllerBindings.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Objects/PPtr.h"

class Avatar;
class AnimatorControllerPlayable;
class MessageDispatchTable;
class Renderer;
class RuntimeAnimatorController;
class Transform;
struct ClipBindingSet;

// Animates its game object and the objects below it from a controller or, generally, from a playable
// graph whose output is an animation playable. It binds the clips' curves to its objects, keeps the
// avatar records of its skeleton, hands its graph to the director and evaluates in two passes per
// frame. Files: Animator.cpp (stored form, life cycle, binding), AnimatorParameters.cpp,
// AnimatorPasses.cpp (both passes), AnimatorCulling.cpp, AnimatorRecorder.* (recorded frames).
class Animator : public DirectorPlayer
{
    TAVIX_DECLARE_OBJECT(Animator, DirectorPlayer)
    TAVIX_DECLARE_TRANSFER(Animator)

public:
    static constexpr int kClassVersion = 3;
    static constexpr int kCullAlwaysAnimate = 0;
    static constexpr int kCullUpdateTransforms = 1; // invisible: no second pass
    static constexpr int kCullCompletely = 2;       // invisible: no pass at all, the source paused
    static constexpr int kUpdateNormal = 0;
    static constexpr int kUpdateAnimatePhysics = 1;
    static constexpr int kUpdateUnscaledTime = 2;
    // The status of a parameter operation without a graph source.
    static constexpr int kParameterNoSource = 64;

    // Re-entrancy guards.
    enum GuardFlags : uint32_t
    {
        kGuardRootMotion = 1,
        kGuardIK = 2,
        kGuardFiringEvents = 4,
        kGuardWritingPose = 8,
    };

    // The avatar side of the run-time state; built by Rebind through m_AvatarAllocator.
    struct AvatarRecord
    {
        const gaitmor::AvatarConstant* constant = nullptr;
        gaitmor::AvatarConstant* ownedConstant = nullptr; // the default constant when there is no avatar
        gaitmor::AvatarStepInput* input = nullptr;
        gaitmor::AvatarMemory* memory = nullptr;
        gaitmor::AvatarScratch* scratch = nullptr;
        gaitmor::AvatarEvalOutput* output = nullptr;
        gaitmor::AvatarBindings* skeletonBindings = nullptr;
        // Without a transform hierarchy: the global pose the skinned meshes read.
        gaitmor::SkeletonPose* globalPose = nullptr;
        Transform* root = nullptr;
        bool initialized = false;
        // Between the jobs of the second pass.
        bool runIK = false;
        bool firstIKPass = false;
        bool posePending = false;
    };

    // The first pass's root motion in world space, cleared at the start of each evaluation.
    struct RootMotionResult
    {
        Vector3f deltaPosition = Vector3f::zero;
        Quaternionf deltaRotation = Quaternionf::identity;
        Vector3f velocity = Vector3f::zero;
        Vector3f angularVelocity = Vector3f::zero;
    };

    Animator(MemoryLabel label, ObjectCreationMode mode);
    ~Animator() override;

    // Handlers, renames, the CRC table, the name lists, the behaviour messages, the second-list callback.
    static void InitializeClass();
    static void CleanupClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    // --- Object, Component, Behaviour ---
    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CheckConsistency() override {}
    void Reset() override;
    void Deactivate(int deactivateMode) override;

    // --- DirectorPlayer ---
    void AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>& callbacks) override;
    void OnGraphTopologyChanged(DirectorFrameData& frameData, Playable* output, int outputPort) override;
    int GetTimeUpdateMode() const override;
    void Play(PlayableHandle handle, ScriptingObject* playerData) override;
    void ResetUpdatePhase() override;

    // --- Added operations ---
    // Flags: 1 position, 2 rotation, 8 scale.
    virtual void OnTransformChanged(int flags);
    virtual void ClearSourceHandle() { m_SourceHandle = PlayableHandle::Null(); }
    virtual const dynamic_array<int32_t>* GetBehaviourInstances() const;
    virtual bool IsStandInAnimator() const { return false; }

    // --- Fields ---
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    int GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int mode);
    int GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int mode) { m_UpdateMode = mode; }
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool apply) { m_ApplyRootMotion = apply; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed; }

    // --- Binding (Animator.cpp) ---
    void Rebind();
    void CreateBindings();
    void SetupControllerPlayable();
    // Releases every run-time record (refused while the pose is being written).
    void Teardown();
    void BindSourcePlayable(Playable* playable, int port);
    // Rebinds what is missing; ready means the avatar record and the bindings exist.
    bool EnsureReady();
    bool IsBound() const { return m_Avatar.initialized && m_Bindings != nullptr; }
    Transform* FindAvatarRoot();
    // The avatar constant, building the avatar record first when it is not built.
    const gaitmor::AvatarConstant* GetAvatarConstant();

    // --- Parameters (AnimatorParameters.cpp) ---
    static int StringToHash(const char* text);
    int SetBool(int id, bool value);
    int GetBool(int id, bool& value);
    int SetTrigger(int id);
    int ResetTrigger(int id);
    static void ReportParameterError(int status, const char* name);

    // --- Passes (AnimatorPasses.cpp) ---
    static void FirstPass(dynamic_array<DirectorGraphEntry>& entries);
    static void SecondPass(dynamic_array<DirectorGraphEntry>& entries);
    static void UpdateAnimators(dynamic_array<DirectorGraphEntry>& entries, bool first, bool second, bool force);
    // The controller playables' pending behaviour messages in the mask; whether any behaviour got one.
    bool SendBehaviourMessages(uint32_t mask);

    // --- Culling (AnimatorCulling.cpp) ---
    void InitializeVisibilityCulling();
    void SetVisible(bool visible);
    bool IsVisible() const { return m_Visible; }
    // A watched renderer's event: 0 became visible, 1 became invisible, 2 destroyed.
    void OnRendererEvent(Renderer* renderer, int eventKind);
    const dynamic_array<int32_t>& GetWatchedRenderers() const { return m_WatchedRenderers; }
    const dynamic_array<int32_t>& GetMaterialRenderers() const { return m_MaterialRenderers; }

    // --- Skinning (AnimationModule.cpp) ---
    // The global pose, and the bone's global transform from it; null when the workspace keeps none.
    // A pose this call built must be given back with ReleaseSkeletonPose (owned is set then).
    gaitmor::SkeletonPose* GetGlobalSkeletonPose(int32_t bone, gaitmor::math::xform& boneX, bool& owned);
    static void ReleaseSkeletonPose(gaitmor::SkeletonPose* pose);
    JobTicket& GetPoseFence() { return m_PoseFence; }

    // --- State ---
    const AvatarRecord& GetAvatarRecord() const { return m_Avatar; }
    const gaitmor::ControllerBindings* GetBindings() const { return m_Bindings; }
    const AnimationPlayableContext& GetPlayableContext() const { return m_Context; }
    AnimationPlayable* GetSourcePlayable() const;
    PlayableHandle GetSourceHandle() const { return m_SourceHandle; }
    AnimatorControllerPlayable* GetOwnControllerPlayable() const { return m_OwnController; }
    const dynamic_array<AnimationPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    const RootMotionResult& GetRootMotion() const { return m_RootMotion; }
    bool HasStateMachineBehaviours() const { return m_HasStateMachineBehaviours; }
    uint32_t GetGuards() const { return m_Guards; }
    AvatarPlayback& GetPlayback() { return m_Playback; }
    // The time the last evaluation advanced by.
    float GetLastDeltaTime() const { return m_Avatar.input != nullptr ? m_Avatar.input->deltaTime : 0.0f; }

    // The clip lists and bindings of every live animator go (the engine's second callback list).
    static void FreeAllClipListsAndBindings();

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    friend struct AnimatorPassAccess;

    template <class TransferFunction>
    void TransferOwnFields(TransferFunction& transfer);
    void ReleaseAvatarRecord();
    void ReleaseBindings();
    void ResetControllerPlayables();
    void FillPlayableContext();
    // The renderers whose material properties the bindings animate, and giving their blocks back.
    void CollectMaterialRenderers();
    void ReleaseMaterialPropertyBlocks();
    void CollectControllerPlayables();
    void DestroyOwnControllerPlayable();
    void DetachWatchedRenderers();
    // Paused while completely culled and invisible, else playing.
    void UpdateSourcePlayState();
    bool AnyWatchedRendererVisible() const;
    void LinkUsers();
    template <class Operation>
    int ApplyToControllers(Operation&& operation);

    PPtr<Avatar> m_AvatarPtr;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullAlwaysAnimate;
    int32_t m_UpdateMode = kUpdateNormal;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    float m_Speed = 1.0f;

    gaitmor::memory::GaitmorAllocator m_AvatarAllocator{MemoryLabel::Animation};
    gaitmor::memory::GaitmorAllocator m_BindingsAllocator{MemoryLabel::Animation};
    gaitmor::memory::GaitmorAllocator m_PlayableAllocator{MemoryLabel::Animation};
    AvatarRecord m_Avatar;
    gaitmor::ControllerBindings* m_Bindings = nullptr;
    ClipBindingSet* m_OwnBindingSet = nullptr; // built from the graph's clips when there is no controller
    gaitmor::AnimationPoseBuffer m_PoseView;     // the avatar output's records as the playables see them
    AnimationPlayableContext m_Context;
    AnimatorControllerPlayable* m_OwnController = nullptr;
    PlayableHandle m_SourceHandle;
    dynamic_array<AnimationPlayable*> m_ControllerPlayables{MemoryLabel::Animation};
    dynamic_array<Object*> m_BoundClips{MemoryLabel::DynamicArray};
    dynamic_array<AnimationClipEventWindow> m_PendingEvents{MemoryLabel::TempJobAlloc};
    dynamic_array<int32_t> m_WatchedRenderers{MemoryLabel::Animation};
    dynamic_array<int32_t> m_MaterialRenderers{MemoryLabel::Animation};
    bool m_Visible = true;
    ObjectUserListNode m_AvatarUser;
    ObjectUserList m_AssetUsers;
    bool m_QueryInputs = false;
    bool m_HasStateMachineBehaviours = false;
    bool m_FireEvents = true;
    RootMotionResult m_RootMotion;
    JobTicket m_PoseFence;
    uint32_t m_Guards = 0;
    AvatarPlayback m_Playback;
};
