/*
 * Builds, refreshes and releases the run-time records through which an animator drives the objects
 * below its game object, and ties them to loading, activation, messages and the director. Rebind
 * is the main path: it tears down what is left, builds the avatar record, lets CreateBindings bind
 * the clips' curves, and has SetupControllerPlayable prepare the playable that produces the poses.
 * Teardown runs the other way and is the answer to a changed asset, avatar, controller or source;
 * the records come back with a later Rebind, for which EnsureReady and GetAvatarConstant ask on
 * demand. Bindings depend on the avatar record, and m_Context and m_PoseView only borrow pointers
 * from both, so the three have to be renewed in that order.
 */
#include "Runtime/Animation/Animator.h"

#include <cstring>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/ClipBindingSet.h"
#include "Runtime/Animation/gaitmor/AvatarConstant.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"
#include "Runtime/Animation/gaitmor/HumanCurveNames.h"
#include "Runtime/Animation/gaitmor/StateMachineMessages.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Hash/Crc32.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Animator, 95, .initialize = &Animator::InitializeClass, .cleanup = &Animator::CleanupClass)

namespace
{
// The newest stored version that is still asked for the separate bool; the class now writes
// version 3, which is not.
constexpr int kVersionWithAnimatePhysics = 2;
// The type-tree meta flag of the two bool pairs.
constexpr TransferMetaFlags kBoolPairMetaFlags = 0x800000;
// The object event fired before the run-time records go.
constexpr int kAnimatorTeardownEvent = 3;
constexpr int kTransformChangedPosition = 1;
constexpr int kTransformChangedRotation = 2;
constexpr int kTransformChangedScale = 8;
// The custom binding kind of renderers' material property curves.
constexpr int32_t kMaterialPropertyCurveKind = 22;

// Four asset messages lead here. Nothing is rebuilt at once, so several messages in a row cost one
// rebuild, made when the records are next asked for.
void TeardownHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<Animator*>(receiver)->Teardown();
}

void TransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    // A message without data gives flags 0, which leaves the stored transform as it is.
    static_cast<Animator*>(receiver)->OnTransformChanged(data != nullptr ? data->GetInt() : 0);
}

void ComponentAddedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    Object* added = data != nullptr ? data->GetPointer<Object>() : nullptr;
    // Only a renderer matters here: the culling set-up runs again so that it can take the new one
    // into account.
    if (added != nullptr && added->Is<Renderer>())
        static_cast<Animator*>(receiver)->InitializeVisibilityCulling();
}

void FreeEveryAnimatorsClipListAndBindings()
{
    Animator::FreeAllClipListsAndBindings();
}

// Each transform before its children, the first one first.
void CollectHierarchy(Transform* transform, std::vector<Transform*>& out)
{
    // Parent first is a rule here: FindAvatarRoot prefers the earliest candidate on a tie and ends
    // its search by counting the entries still to come.
    out.push_back(transform);
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            CollectHierarchy(child, out);
}

uint32_t NameHash(Transform* transform)
{
    GameObject* owner = transform->GetGameObjectPtr();
    const char* name = owner != nullptr ? owner->GetName() : "";
    return uint32_t(Animator::StringToHash(name));
}

// The skeleton nodes matched below candidate by path: node n's parent matched to a transform, one of
// that transform's children carries the node's path hash. Children are tried from the count already
// matched for that parent on, wrapping around.
int ScorePath(Transform* candidate, const gaitmor::Skeleton& skeleton)
{
    // Node 0 stands for the candidate itself and earns no point, so a skeleton of 20 nodes scores
    // 19 at best. The candidate's own name plays no part in the result.
    const uint32_t count = skeleton.m_NodeCount;
    std::vector<Transform*> matched(count, nullptr);
    std::vector<uint32_t> crcs(count, 0);
    std::vector<size_t> childrenMatched(count, 0);
    if (count == 0)
        return 0;
    matched[0] = candidate;
    // The unfinished CRC state of each matched path is kept, so a child's path continues from its
    // parent's state instead of being hashed from the start.
    crcs[0] = Crc32Begin();
    int score = 0;
    for (uint32_t n = 1; n < count; ++n)
    {
        const int32_t parent = skeleton.m_Node[n].m_ParentId;
        // Parents must come before their children in the node array. A node whose parent found no
        // transform is skipped, and with it everything below that node.
        if (parent < 0 || uint32_t(parent) >= n || matched[size_t(parent)] == nullptr)
            continue;
        Transform* at = matched[size_t(parent)];
        const size_t children = at->GetChildrenCount();
        for (size_t k = 0; k < children; ++k)
        {
            // Skeleton nodes usually come in the order of the children, so starting after those
            // already matched tends to hit at the first try. With 3 children and 1 matched, the
            // order is 1, 2, 0. The loop does not run for 0 children, so the remainder has no zero
            // divisor.
            const size_t c = (childrenMatched[size_t(parent)] + k) % children;
            Transform* child = at->GetChild(c);
            GameObject* owner = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (owner == nullptr)
                continue;
            const char* name = owner->GetName();
            uint32_t state = crcs[size_t(parent)];
            // Paths are relative to the candidate and have no leading slash: a child of node 0
            // hashes as "Hips", and its child goes on with "/" and "Spine" to give "Hips/Spine".
            if (parent != 0)
                state = Crc32Update(state, reinterpret_cast<const uint8_t*>("/"), 1);
            state = Crc32Update(state, reinterpret_cast<const uint8_t*>(name), std::strlen(name));
            // Crc32End finishes a copy for the comparison; the unfinished state is what gets
            // stored for the children.
            if (Crc32End(state) == skeleton.m_ID[n])
            {
                matched[n] = child;
                crcs[n] = state;
                ++childrenMatched[size_t(parent)];
                ++score;
                break;
            }
        }
    }
    return score;
}

// The measure used without a transform hierarchy, where paths cannot be expected to match. It
// looks at direct children only and adds one point for each entry of the avatar's name list that
// equals a child's name hash.
int ScoreNames(Transform* candidate, const gaitmor::AvatarConstant& avatar)
{
    int score = 0;
    for (size_t i = 0; i < candidate->GetChildrenCount(); ++i)
    {
        Transform* child = candidate->GetChild(i);
        if (child == nullptr)
            continue;
        const uint32_t hash = NameHash(child);
        for (uint32_t n = 0; n < avatar.m_SkeletonNameIDCount; ++n)
            score += avatar.m_SkeletonNameIDArray[n] == hash ? 1 : 0;
    }
    return score;
}
} // namespace

// --- Class ------------------------------------------------------------------------------------------

void Animator::InitializeClass()
{
    // One message id is tested for all six registrations: if it is not valid, none of the handlers
    // is registered.
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
    gaitmor::RegisterAvatarConstantFieldRenames();
    gaitmor::RegisterControllerConstantFieldRenames();
    RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
    gaitmor::human::BuildHumanoidCurveNames();
    BuildHumanNameLists();
    gaitmor::RegisterStateMachineMessageSlots();
    // The callback is registered here for the class as a whole, not per animator; it finds the
    // live animators itself when it is called.
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Register(&FreeEveryAnimatorsClipListAndBindings, nullptr, nullptr);
}

void Animator::CleanupClass()
{
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Unregister(&FreeEveryAnimatorsClipListAndBindings, nullptr);
    FreeHumanNameLists();
}

// Controller, motion and avatar changes share one handler because each of them can invalidate
// pointers held in the bindings or the avatar record, and Teardown drops both.
void Animator::RegisterMessageHandlers(MessageDispatchTable& table)
{
    const TypeRecord* type = TypeOf<Animator>();
    table.AddMessageCallback(type, EngineMessages::OnTransformChanged, &TransformChangedHandler, MessageArgumentType(kMessageArgumentInt));
    table.AddMessageCallback(type, EngineMessages::OnDidModifyAnimatorController, &TeardownHandler, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnDidModifyMotion, &TeardownHandler, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnDidDeleteMotion, &TeardownHandler, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnDidModifyAvatar, &TeardownHandler, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnDidAddComponent, &ComponentAddedHandler, TypeOf<Tavix::Component>());
}

// The avatar records stay, but without m_Bindings IsBound turns false, so the next EnsureReady
// goes through a full Rebind.
void Animator::FreeAllClipListsAndBindings()
{
    dynamic_array<Object*> animators(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Animator>(), animators, false);
    for (Object* object : animators)
    {
        auto* animator = static_cast<Animator*>(object);
        animator->m_BoundClips.clear_dealloc();
        animator->ReleaseBindings();
    }
}

// --- Stored form ------------------------------------------------------------------------------------

Animator::Animator(MemoryLabel label, ObjectCreationMode mode)
    : DirectorPlayer(label, mode), m_AvatarUser(this), m_AssetUsers(this), m_Playback(MemoryLabel::Animation)
{
}

Animator::~Animator()
{
    m_AvatarUser.Clear();
    m_AssetUsers.Clear();
}

// The order of the calls is the order of the stored fields. Each pair of bools is followed by an
// alignment, so a field added between them changes the layout and needs a new class version.
template <class TransferFunction>
void Animator::TransferOwnFields(TransferFunction& transfer)
{
    transfer.Transfer(m_AvatarPtr, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kBoolPairMetaFlags);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kBoolPairMetaFlags);
    TransferAlign(transfer);
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Data up to version 2 may carry a bool in place of the update mode: true becomes
        // kUpdateAnimatePhysics, false becomes kUpdateNormal. It is read after m_UpdateMode so
        // that it wins, and if the field was not found the mode already read is kept.
        if (transfer.StoredVersionAtMost(kVersionWithAnimatePhysics))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
            if (transfer.DidReadLastField())
                m_UpdateMode = animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
        }
    }
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kBoolPairMetaFlags);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kBoolPairMetaFlags);
    TransferAlign(transfer);
}

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version goes before the own fields because reading them asks for the stored version.
    TransferClassVersion(transfer, kClassVersion);
    TransferOwnFields(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(Animator)
TAVIX_IMPLEMENT_JSON_TRANSFER(Animator)

// --- Life cycle -------------------------------------------------------------------------------------

void Animator::CleanupBeforeDestroy()
{
    // The user links are cut first, then the records go, and the playable last. Removing the
    // player from the manager comes before destroying the playable because the graph may still
    // refer to it.
    m_AvatarUser.Clear();
    m_AssetUsers.Clear();
    Teardown();
    DetachWatchedRenderers();
    // The graph lets go of the own playable before the playable goes.
    if (DirectorManager* manager = GetDirectorManager())
        manager->RemovePlayer(this);
    else
        Stop();
    DestroyOwnControllerPlayable();
    Super::CleanupBeforeDestroy();
}

void Animator::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Rebind starts with a Teardown too, but returns before it when the game object is inactive.
    // The explicit call drops records made from the earlier field values in that case as well.
    Teardown();
    ClearSourceHandle();
    Rebind();
    InitializeVisibilityCulling();
}

void Animator::Reset()
{
    Super::Reset();
    m_CullingMode = kCullAlwaysAnimate;
    m_UpdateMode = kUpdateNormal;
    m_ApplyRootMotion = false;
    m_HasTransformHierarchy = true;
}

// The own controller playable and the source handle outlive deactivation; only their contents go
// with Teardown. A later Rebind can therefore fill the same playable again instead of creating
// one.
void Animator::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    ReleaseMaterialPropertyBlocks();
    Teardown();
    DetachWatchedRenderers();
}

Avatar* Animator::GetAvatar() const
{
    return static_cast<Avatar*>(m_AvatarPtr);
}

void Animator::SetAvatar(Avatar* avatar)
{
    m_AvatarPtr = PPtr<Avatar>(avatar);
    // There is no Rebind here: the new avatar is picked up when EnsureReady or GetAvatarConstant
    // finds the record missing.
    Teardown();
}

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return static_cast<RuntimeAnimatorController*>(m_Controller);
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // Needed besides the Teardown inside Rebind, which an inactive game object does not reach;
    // without it the bindings of the previous controller would stay.
    Teardown();
    Rebind();
}

void Animator::SetCullingMode(int mode)
{
    m_CullingMode = mode;
    InitializeVisibilityCulling();
}

void Animator::RegisterWithUpdateManager()
{
    // Covers an animator whose playable already exists from an earlier activation. On the first
    // one m_OwnController is still null, and SetupControllerPlayable starts it after creating it.
    if (m_OwnController != nullptr && IsAddedToManager())
        Play(Playable::GetHandle(m_OwnController), nullptr);
    // Bindings made before this point may belong to a source whose tree has no memory yet, so the
    // tree is allocated from the current context.
    if (AnimationPlayable* source = GetSourcePlayable(); source != nullptr && m_Bindings != nullptr)
        AnimationPlayable::AllocateTree(source, m_Context);
}

void Animator::UnregisterFromUpdateManager()
{
    if (!IsAddedToManager())
        Stop();
}

// --- Director player --------------------------------------------------------------------------------

void Animator::AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>& callbacks)
{
    const bool physics = m_UpdateMode == kUpdateAnimatePhysics;
    callbacks.push_back(DirectorUpdateCallback{&Animator::FirstPass, physics ? kDirectorPhysicsPhase : kDirectorAnimationPhase});
    callbacks.push_back(DirectorUpdateCallback{&Animator::SecondPass, physics ? kDirectorPhysicsPhase + 1 : kDirectorAnimationPhase + 1});
}

int Animator::GetTimeUpdateMode() const
{
    return m_UpdateMode == kUpdateUnscaledTime ? kDirectorTimeUnscaled : kDirectorTimeScaled;
}

// SetUpdateMode just stores the mode; this carries it over to a graph that already exists. Without
// a graph there is nothing to move.
void Animator::ResetUpdatePhase()
{
    if (DirectorGraph* graph = GetGraph())
        graph->SetUpdatePhase(m_UpdateMode == kUpdateAnimatePhysics ? kDirectorPhysicsPhase : kDirectorAnimationPhase);
}

void Animator::Play(PlayableHandle handle, ScriptingObject* playerData)
{
    Super::Play(handle, playerData);
    // An invalid handle leaves the bound source untouched; the play state is still brought up to
    // date for the current culling and visibility.
    if (handle.IsValid())
        BindSourcePlayable(handle.GetTarget(), 0);
    UpdateSourcePlayState();
}

void Animator::OnGraphTopologyChanged(DirectorFrameData&, Playable* output, int outputPort)
{
    if (m_OwnController != nullptr && static_cast<RuntimeAnimatorController*>(m_Controller) == nullptr)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // When this changes the source, its Teardown drops m_Bindings, so the two blocks below are
    // passed over and the rebuild is left to a later Rebind. They serve the case where the source
    // stays and only the graph behind it changed.
    BindSourcePlayable(output, outputPort);
    AnimationPlayable* source = GetSourcePlayable();
    if (source != nullptr && source->NeedsRebind() && m_Bindings != nullptr)
    {
        // The avatar record is kept, as a changed graph does not alter the skeleton. Bindings and
        // playable memory go first, then the clips are collected and bound anew, and the playables
        // are set up last because they need the new context.
        ReleaseBindings();
        ResetControllerPlayables();
        CreateBindings();
        SetupControllerPlayable();
    }
    if (source != nullptr && m_Bindings != nullptr)
    {
        // The context holds borrowed pointers, so it is refreshed before the tree allocates from
        // it, also when nothing was rebound.
        FillPlayableContext();
        AnimationPlayable::AllocateTree(source, m_Context);
    }
    m_QueryInputs = source != nullptr && source->QueryInputs(0);
}

// Copies the changed parts of the world transform into the avatar's memory. Flags 3, for example,
// update position and rotation and leave the scale. Changes that arrive before the record exists
// are not lost, because Rebind calls this with all three flags.
void Animator::OnTransformChanged(int flags)
{
    if (!m_Avatar.initialized || m_Avatar.memory == nullptr)
        return;
    Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->FindTransform() : nullptr;
    if (transform == nullptr)
        return;
    gaitmor::math::xform& x = m_Avatar.memory->m_AvatarX;
    if ((flags & kTransformChangedPosition) != 0)
    {
        const Vector3f p = transform->GetPosition();
        x.t = gaitmor::math::float3{p.x, p.y, p.z, 0.0f};
    }
    if ((flags & kTransformChangedRotation) != 0)
    {
        const Quaternionf q = transform->GetRotation();
        x.q = gaitmor::math::float4{q.x, q.y, q.z, q.w};
    }
    if ((flags & kTransformChangedScale) != 0)
    {
        const Vector3f s = transform->GetLossyScale();
        x.s = gaitmor::math::float3{s.x, s.y, s.z, 1.0f};
    }
}

const dynamic_array<int32_t>* Animator::GetBehaviourInstances() const
{
    if (static_cast<RuntimeAnimatorController*>(m_Controller) == nullptr || m_OwnController == nullptr)
        return nullptr;
    return &m_OwnController->GetBehaviourList();
}

// The cast relies on BindSourcePlayable and SetupControllerPlayable, which store only handles to
// animation playables or the null handle.
AnimationPlayable* Animator::GetSourcePlayable() const
{
    return static_cast<AnimationPlayable*>(m_SourceHandle.GetTarget());
}

// --- Binding ----------------------------------------------------------------------------------------

Transform* Animator::FindAvatarRoot()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* own = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    // Rebind must have set the constant before this is called; without a skeleton the animator's
    // own transform is the root.
    const gaitmor::AvatarConstant* avatar = m_Avatar.constant;
    const gaitmor::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (own == nullptr || skeleton == nullptr || skeleton->m_NodeCount == 0)
        return own;
    std::vector<Transform*> candidates;
    CollectHierarchy(own, candidates);
    Transform* best = own;
    int bestScore = 0;
    // Everything below a candidate follows it in the list, which bounds what later ones can score.
    // With 10 candidates and a best score of 7 at index 2, 7 entries remain, and the next
    // candidate has at most 6 below it, so the search ends.
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const int score = m_HasTransformHierarchy ? ScorePath(candidates[i], *skeleton) : ScoreNames(candidates[i], *avatar);
        // A strict comparison keeps the earliest candidate on a tie, and the animator's own
        // transform when nothing matches at all.
        if (score > bestScore)
        {
            bestScore = score;
            best = candidates[i];
        }
        // No later candidate can beat it.
        if (size_t(bestScore) >= candidates.size() - i - 1)
            break;
    }
    return best;
}

// The result can still be null, for instance when the game object is inactive and Rebind returned
// early.
const gaitmor::AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_Avatar.initialized)
        Rebind();
    return m_Avatar.constant;
}

// Rebuilds everything from the current references. It either ends with an initialized avatar
// record or leaves none; the bindings may still be missing after it, which is why IsBound tests
// both.
void Animator::Rebind()
{
    GameObject* gameObject = GetGameObjectPtr();
    if ((m_Guards & kGuardWritingPose) != 0 || gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Teardown();

    Avatar* avatar = static_cast<Avatar*>(m_AvatarPtr);
    const gaitmor::AvatarConstant* constant = avatar != nullptr ? avatar->GetAvatarConstant() : nullptr;
    // This has to follow Teardown, which clears m_AvatarUser. It comes before the constant is
    // checked, so an avatar that has none yet is linked as well.
    if (avatar != nullptr)
        avatar->GetObjectUsers().AddUser(m_AvatarUser);
    if (constant == nullptr)
    {
        // Without an avatar a plain default constant is enough when transforms can be bound
        // directly. With no transform hierarchy there is nothing to describe the skeleton, so the
        // animator stays unbound.
        if (!m_HasTransformHierarchy)
            return;
        // Kept in ownedConstant as well as in constant, since only a constant made here may be
        // destroyed by ReleaseAvatarRecord; the avatar's belongs to the avatar.
        m_Avatar.ownedConstant =
            gaitmor::CreateAvatarConstantFromParts(nullptr, nullptr, nullptr, nullptr, nullptr, -1, gaitmor::math::xform{}, m_AvatarAllocator);
        constant = m_Avatar.ownedConstant;
        if (constant == nullptr)
            return;
    }
    m_Avatar.constant = constant;
    m_Avatar.memory = gaitmor::CreateAvatarMemory(*constant, m_AvatarAllocator);
    m_Avatar.input = gaitmor::CreateAvatarStepInput(m_AvatarAllocator);
    m_Avatar.output = gaitmor::CreateAvatarEvalOutput(*constant, m_HasTransformHierarchy, m_AvatarAllocator);
    m_Avatar.scratch = gaitmor::CreateAvatarScratch(*constant, m_AvatarAllocator);
    // All four records or none: if one could not be made, the others are released and initialized
    // stays false.
    if (m_Avatar.memory == nullptr || m_Avatar.input == nullptr || m_Avatar.output == nullptr || m_Avatar.scratch == nullptr)
    {
        ReleaseAvatarRecord();
        return;
    }
    m_Avatar.root = FindAvatarRoot();
    m_Avatar.skeletonBindings = m_HasTransformHierarchy ? gaitmor::BindAvatarToHierarchy(m_Avatar.root, constant, m_AvatarAllocator)
                                                        : gaitmor::BindAvatarToExposedTransforms(m_Avatar.root, constant, m_AvatarAllocator);
    const gaitmor::Skeleton* skeleton = constant->m_AvatarSkeleton.Get();
    if (!m_HasTransformHierarchy && skeleton != nullptr && skeleton->m_NodeCount > 0)
        m_Avatar.globalPose = gaitmor::CreateSkeletonPose(skeleton->m_NodeCount, m_AvatarAllocator);
    // Must be set before the calls below, because OnTransformChanged and CreateBindings return at
    // once while it is false.
    m_Avatar.initialized = true;
    OnTransformChanged(kTransformChangedPosition | kTransformChangedRotation | kTransformChangedScale);

    CreateBindings();
    SetupControllerPlayable();
    CollectMaterialRenderers();
}

void Animator::CollectMaterialRenderers()
{
    m_MaterialRenderers.clear();
    if (m_Bindings == nullptr)
        return;
    for (uint64_t i = 0; i < m_Bindings->floatCurveCount; ++i)
    {
        const BoundCurve& curve = m_Bindings->floatCurves[i];
        if (curve.kind != kMaterialPropertyCurveKind || curve.target == nullptr)
            continue;
        // The curves of one renderer lie together: one id per run is enough.
        const int32_t id = curve.target->GetInstanceID();
        // Ids 7, 7, 9 are stored as 7, 9. An id that comes back after another one is stored twice,
        // which only clears the same block twice.
        if (m_MaterialRenderers.empty() || m_MaterialRenderers.back() != id)
            m_MaterialRenderers.push_back(id);
    }
}

void Animator::ReleaseMaterialPropertyBlocks()
{
    // The animated properties live in the renderers' own blocks: leaving, the animator takes them back.
    for (const int32_t id : m_MaterialRenderers)
        if (auto* renderer = DynamicObjectCast<Renderer>(FindRegisteredObject(id)))
            renderer->ClearPropertyBlock();
    m_MaterialRenderers.clear();
}

// Collects the clips, picks the binding set and binds its curves to the objects. A source playable
// provides the clips in preference to the controller, while the controller, if there is one,
// provides the binding set.
void Animator::CreateBindings()
{
    if (!m_Avatar.initialized)
        return;
    AnimationPlayable* source = GetSourcePlayable();
    RuntimeAnimatorController* controller = static_cast<RuntimeAnimatorController*>(m_Controller);
    m_BoundClips.clear();
    if (source != nullptr)
        source->CollectClips(m_BoundClips);
    else if (controller != nullptr)
        for (const PPtr<AnimationClip>& clip : controller->GetAnimationClips())
            if (AnimationClip* resolved = static_cast<AnimationClip*>(clip))
                m_BoundClips.push_back(resolved);

    const ClipBindingSet* set = nullptr;
    const gaitmor::ControllerConstant* controllerConstant = nullptr;
    if (controller != nullptr)
    {
        controllerConstant = controller->GetControllerConstant();
        set = controller->GetClipBindingSet();
    }
    else if (source != nullptr)
    {
        std::vector<AnimationClip*> clips;
        for (Object* clip : m_BoundClips)
            clips.push_back(static_cast<AnimationClip*>(clip));
        // Without a controller no ready-made set exists, so one is built from the graph's clips.
        // This one is owned and goes in ReleaseBindings; the controller's set is only borrowed.
        m_OwnBindingSet = BuildClipBindingSet(clips.data(), clips.size(), 1, nullptr, m_BindingsAllocator);
        set = m_OwnBindingSet;
    }
    // Linked before the set is checked, so that a change to the controller or a clip reaches this
    // animator even when there is nothing to bind yet.
    LinkUsers();
    if (set == nullptr || set->animationSet == nullptr)
        return;

    if (m_Bindings != nullptr)
    {
        // The output values were laid out by the value constant of the old bindings, so they are
        // destroyed while those still exist, and both are made again below.
        gaitmor::DestroyAvatarOutputValues(*m_Avatar.output, m_AvatarAllocator);
        gaitmor::DestroyControllerBindings(m_Bindings, m_BindingsAllocator);
        m_Bindings = nullptr;
    }
    m_Bindings = m_HasTransformHierarchy
                     ? gaitmor::BindControllerToHierarchy(*set, m_Avatar.root, m_Avatar.constant, controllerConstant,
                                                          m_AllowConstantClipSamplingOptimization, m_BindingsAllocator)
                     : gaitmor::BindControllerToAvatar(*set, m_Avatar.root, m_Avatar.constant, controllerConstant, m_Avatar.skeletonBindings,
                                                       m_AllowConstantClipSamplingOptimization, m_BindingsAllocator);
    // Half-made bindings count as none, which spares the other methods from testing the inner
    // records each time IsBound is true.
    if (m_Bindings == nullptr || m_Bindings->boundValues == nullptr || m_Bindings->boundValues->constant == nullptr)
    {
        ReleaseBindings();
        return;
    }
    bool clipsMove = set->animationSet->hasRootMotion;
    // One reason is enough: with m_ApplyRootMotion off, no human, and a bone index of -1, a single
    // set whose clips move the root still turns it on. Index 0 is a valid bone and counts.
    const bool rootMotion = m_ApplyRootMotion || !m_Avatar.constant->m_Human.IsNull() || m_Avatar.constant->m_RootMotionBoneIndex >= 0 || clipsMove;
    if (!gaitmor::CreateAvatarOutputValues(*m_Avatar.output, rootMotion, *m_Bindings->boundValues->constant, m_AvatarAllocator))
    {
        ReleaseBindings();
        return;
    }
    FillPlayableContext();
}

// Clears both views first, so no pointer of earlier bindings remains if there are none now.
// Neither view owns anything; call this again after the bindings or the output values have been
// rebuilt.
void Animator::FillPlayableContext()
{
    m_Context = AnimationPlayableContext{};
    m_PoseView = gaitmor::AnimationPoseBuffer{};
    if (m_Bindings == nullptr || m_Bindings->boundValues == nullptr)
    {
        m_QueryInputs = false;
        return;
    }
    const gaitmor::BoundValueSet& bound = *m_Bindings->boundValues;
    const AnimationSet* set = bound.animationSet;
    m_Context.valueConstant = bound.constant;
    m_Context.defaultValues = bound.values;
    m_Context.avatar = m_Avatar.constant;
    m_Context.boneBindings = bound.boneCurves;
    m_Context.clipBindings = set != nullptr ? set->clips : nullptr;
    m_Context.clipBindingCount = set != nullptr ? set->clipCount : 0;
    m_Context.gravityWeightIndex = set != nullptr ? set->gravityWeightIndex : -1;
    const bool human = gaitmor::GetHumanoid(*m_Avatar.constant) != nullptr;
    m_Context.isHuman = human ? 1 : 0;
    // Generic root motion is reported only for an avatar that is not human and whose output has a
    // motion record; a human one is marked by isHuman alone.
    m_Context.hasRootMotion = !human && m_Avatar.output->motionOutput != nullptr ? 1 : 0;
    m_PoseView.values = m_Avatar.output->values;
    m_PoseView.valueMask = m_Avatar.output->valueMask;
    m_PoseView.motionOutput = m_Avatar.output->motionOutput;
    m_PoseView.humanPose = m_Avatar.output->humanPose;
    m_PoseView.secondHumanPose = m_Avatar.output->secondHumanPose;
}

void Animator::LinkUsers()
{
    // Cleared first, because this runs again on each binding and would otherwise add to the links
    // of the previous controller, graph or clips.
    m_AssetUsers.Clear();
    if (RuntimeAnimatorController* controller = static_cast<RuntimeAnimatorController*>(m_Controller))
        m_AssetUsers.AddMutualUser(controller->GetObjectUsers());
    else if (AnimationPlayable* source = GetSourcePlayable())
        source->AddObjectUsers(&m_AssetUsers);
    for (Object* clip : m_BoundClips)
        static_cast<AnimationClip*>(clip)->AddObjectUser(m_AssetUsers);
}

// Prepares the playable that feeds the animator: the own one if a controller is set, else the
// source from the graph. It runs after CreateBindings, whose results fill the context.
void Animator::SetupControllerPlayable()
{
    RuntimeAnimatorController* controller = static_cast<RuntimeAnimatorController*>(m_Controller);
    if (controller != nullptr)
    {
        if (m_OwnController == nullptr)
            m_OwnController = AnimationPlayable::CreateWithAllocator<AnimatorControllerPlayable>(m_PlayableAllocator);
        if (m_OwnController == nullptr)
            return;
        m_OwnController->SetController(controller);
        // Set before Play on purpose: BindSourcePlayable then finds the target unchanged and
        // returns. Otherwise it would tear down the records that Rebind has just built.
        m_SourceHandle = Playable::GetHandle(m_OwnController);
        m_HasStateMachineBehaviours = m_OwnController->CreateBehaviours(this);
        // Skipped when the playable is already the graph's first output, so a rebind does not
        // start it anew.
        if (IsAddedToManager() && (GetGraph() == nullptr || GetGraph()->outputs.empty() || GetGraph()->outputs[0] != m_OwnController))
            Play(m_SourceHandle, nullptr);
    }
    else if (AnimationPlayable* source = GetSourcePlayable())
    {
        m_HasStateMachineBehaviours = source->CreateBehaviours(this);
    }
    FillPlayableContext();
    // The source is fetched again because the branch above may have replaced it. Memory is
    // allocated before the poses are reset, since the reset works on the allocated tree.
    if (AnimationPlayable* source = GetSourcePlayable(); source != nullptr && m_Bindings != nullptr)
    {
        AnimationPlayable::AllocateTree(source, m_Context);
        source->ResetPoses(m_Context, m_PoseView);
        CollectControllerPlayables();
    }
}

void Animator::CollectControllerPlayables()
{
    // A filled list is kept as it is; ResetControllerPlayables must empty it before a changed
    // graph can be collected.
    if (!m_ControllerPlayables.empty())
        return;
    if (AnimationPlayable* source = GetSourcePlayable())
        source->CollectControllerPlayables(m_ControllerPlayables);
}

void Animator::ReleaseAvatarRecord()
{
    gaitmor::DestroyAvatarBindings(m_Avatar.skeletonBindings, m_AvatarAllocator);
    gaitmor::DestroySkeletonPose(m_Avatar.globalPose, m_AvatarAllocator);
    gaitmor::DestroyAvatarEvalOutput(m_Avatar.output, m_AvatarAllocator);
    gaitmor::DestroyAvatarScratch(m_Avatar.scratch, m_AvatarAllocator);
    gaitmor::DestroyAvatarMemory(m_Avatar.memory, m_AvatarAllocator);
    gaitmor::DestroyAvatarStepInput(m_Avatar.input, m_AvatarAllocator);
    gaitmor::DestroyAvatarConstantFromParts(m_Avatar.ownedConstant, m_AvatarAllocator);
    // Resetting the whole record clears root and initialized along with the pointers, so nothing
    // can reach the destroyed records through it.
    m_Avatar = AvatarRecord{};
}

void Animator::ReleaseBindings()
{
    if (m_Avatar.output != nullptr)
        gaitmor::DestroyAvatarOutputValues(*m_Avatar.output, m_AvatarAllocator);
    gaitmor::DestroyControllerBindings(m_Bindings, m_BindingsAllocator);
    m_Bindings = nullptr;
    // The own set goes after the bindings that were built from it.
    DestroyClipBindingSet(m_OwnBindingSet, m_BindingsAllocator);
    m_OwnBindingSet = nullptr;
    m_Context = AnimationPlayableContext{};
    m_PoseView = gaitmor::AnimationPoseBuffer{};
}

// Destroys the behaviours and memory of the current source, so it has to run while m_SourceHandle
// still points at the old one.
void Animator::ResetControllerPlayables()
{
    if (AnimationPlayable* source = GetSourcePlayable())
    {
        source->ReleaseMemory();
        source->DestroyBehaviours();
    }
    m_ControllerPlayables.clear();
    m_HasStateMachineBehaviours = false;
}

// The own playable loses its controller but is not destroyed, and the source handle is kept, so
// Rebind can start again from the same source. Calling it again with nothing built is allowed and
// common: SetRuntimeAnimatorController runs it twice in a row.
void Animator::Teardown()
{
    if ((m_Guards & kGuardWritingPose) != 0)
        return;
    if (EventManager* events = GetEventManagerPtr())
        events->FireEvent(this, kAnimatorTeardownEvent);
    // Jobs may still be using the avatar record and the bindings, so the wait has to come before
    // the first release.
    WaitForJobs(m_PoseFence);
    ReleaseAvatarRecord();
    m_BoundClips.clear_dealloc();
    ReleaseBindings();
    if (m_OwnController != nullptr)
    {
        m_OwnController->ReleaseScriptObject();
        m_OwnController->SetController(nullptr);
    }
    ResetControllerPlayables();
    if (!IsAddedToManager())
        Stop();
    m_AvatarUser.Clear();
    m_AssetUsers.Clear();
}

void Animator::DestroyOwnControllerPlayable()
{
    if (m_OwnController == nullptr)
        return;
    // The handle is dropped first if it points at this playable, so GetSourcePlayable cannot
    // return it once it is destroyed.
    if (m_SourceHandle.GetTarget() == m_OwnController)
        ClearSourceHandle();
    AnimationPlayable::ReleaseTree(m_OwnController);
    m_OwnController->DestroyWithAllocator(m_PlayableAllocator);
    m_OwnController = nullptr;
}

void Animator::BindSourcePlayable(Playable* playable, int port)
{
    Playable* found = playable;
    int next = port;
    // Follows the graph inwards to the first animation playable, through the given port at the
    // first step and input 0 after that. If the chain ends without one, found is null and the
    // animator is left without a source.
    while (found != nullptr && found->GetKind() != Playable::kKindAnimation)
    {
        found = found->GetInput(next);
        next = 0;
    }
    // An unchanged source keeps its records; this also makes repeated calls cheap.
    if (found == m_SourceHandle.GetTarget())
        return;
    Teardown();
    // A foreign playable takes the place of the own controller, so the controller reference is
    // cleared too. If it stayed, the next Rebind would make the own playable the source again.
    if (m_OwnController != nullptr && m_SourceHandle.GetTarget() == m_OwnController)
    {
        m_Controller = PPtr<RuntimeAnimatorController>();
        DestroyOwnControllerPlayable();
    }
    m_SourceHandle = found != nullptr ? Playable::GetHandle(found) : PlayableHandle::Null();
    AnimationPlayable* source = GetSourcePlayable();
    m_QueryInputs = source != nullptr && source->QueryInputs(0);
}

bool Animator::EnsureReady()
{
    if (!m_Avatar.initialized || m_Bindings == nullptr)
        Rebind();
    if (static_cast<RuntimeAnimatorController*>(m_Controller) != nullptr && m_OwnController != nullptr)
        if (gaitmor::ControllerInput* input = m_OwnController->GetControllerInput())
            input->speed = m_Speed;
    return IsBound();
}
