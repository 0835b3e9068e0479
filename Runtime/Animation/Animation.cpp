/*
 * Plays legacy animation clips on a game object by keeping one state per attached clip and
 * blending the states by weight. States are built from the clip list on first access; playing and
 * cross-fading only change their flags, weights and fades, or put a clone on the queue.
 * UpdateAnimation then advances the states, starts queued clones that are due, and samples the
 * result. Changes to the list of states are noted in dirty flags for later sorting or rebinding.
 * Visibility of the renderers below the object, together with the enabled and active state,
 * decides whether the animation is on a manager list.
 */
#include "Runtime/Animation/Animation.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Animation, 111, .initialize = &Animation::InitializeClass, .cleanup = &Animation::CleanupClass)

namespace
{
// Data of this version holds a yes/no visibility flag, which Transfer turns into a culling type.
constexpr int kVersionWithVisibilityFlag = 2;
// Culling types stored by older data that mean "based on renderers".
constexpr int kStoredCullBasedOnClipBounds = 2;
constexpr int kStoredCullCompletely = 3;
// Fades up to this length, in seconds, switch at once instead of blending.
constexpr float kInstantFadeLength = 0.001f;
// A state at or below this weight does not ask for sampling. The weight given to stopped states,
// 0.0001001, lies just above it.
constexpr float kWeightEpsilon = 0.0001f;
// A stopped state is sampled once more at this weight, so it holds its last pose without taking over.
constexpr float kStoppedSampleWeight = 0.0001001f;
constexpr int kAfterLoadPlayModes = 1 | 4 | 8;
// Renderer event kinds handed to the culling callback.
constexpr int kRendererBecameVisible = 0;
constexpr int kRendererBecameInvisible = 1;
constexpr int kRendererDestroyed = 2;
// A clone of "Walk" is named "Walk - Queued Clone", so looking up "Walk" by name does not find it.
constexpr const char* kQueuedCloneSuffix = " - Queued Clone";

// Higher layers first; within a layer, names that compare greater first.
bool StateComesFirst(const AnimationState* a, const AnimationState* b)
{
    // Layer 1 comes before layer 0 whatever the names are.
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    // On one layer "walk" comes before "idle". Equal names return false both ways, as a sort
    // comparison must, and the stable sort then keeps their order.
    return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
}

// The play mode is tested as a bit: with the all-layers bit set, each state matches whatever its
// layer.
bool IsOnLayerOf(const AnimationState& state, const AnimationState& target, Animation::PlayMode playMode)
{
    return (playMode & Animation::kPlayAllLayers) != 0 || state.GetLayer() == target.GetLayer();
}
} // namespace

void Animation::InitializeClass()
{
    // The second name of each pair is the one Transfer uses.
    RegisterFieldRename("Animation", "m_PlayFixedFrameRate", "m_AnimatePhysics");
    RegisterFieldRename("Animation", "m_AnimateIfVisible", "m_AnimateOnlyIfVisible");
    StartLegacyAnimationModule();
}

void Animation::CleanupClass()
{
    StopLegacyAnimationModule();
}

Animation::Animation(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Animations(MemoryLabel::Animation), m_BoundCurves(MemoryLabel::Animation)
{
}

// After CleanupBeforeDestroy the renderer and state lists are already empty, so those two steps
// find nothing to do here.
Animation::~Animation()
{
    DetachCullingRenderers();
    DeleteAllStates();
    ReleaseBoundCurves();
    m_ManagerLink.Unlink();
}

// Serves reading and writing alike. The order of the fields is part of the stored binary layout,
// so they must not be rearranged.
template <class TransferFunction>
void Animation::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    transfer.Transfer(m_Animation, "m_Animation");
    TransferRecordArray(transfer, m_Animations, "m_Animations");
    transfer.Transfer(m_WrapMode, "m_WrapMode");
    transfer.Transfer(m_PlayAutomatically, "m_PlayAutomatically");
    transfer.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
    TransferAlign(transfer);
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // A true flag becomes culling by renderers; false or a missing flag becomes always
        // animate. This runs before the m_CullingType field, so a stored value of that field has
        // the last word.
        if (transfer.StoredVersionEquals(kVersionWithVisibilityFlag))
        {
            bool onlyIfVisible = false;
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
            m_CullingType = transfer.DidReadLastField() && onlyIfVisible ? kCullBasedOnRenderers : kCullAlways;
        }
    }
    transfer.Transfer(m_CullingType, "m_CullingType");
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        // Done on reading only, so writing never alters the field. Stored values 2 and 3 both load
        // as culling by renderers.
        if (m_CullingType == kStoredCullBasedOnClipBounds || m_CullingType == kStoredCullCompletely)
            m_CullingType = kCullBasedOnRenderers;
    }
}

TAVIX_IMPLEMENT_TRANSFER(Animation)
TAVIX_IMPLEMENT_JSON_TRANSFER(Animation)

// --- Life cycle ---

void Animation::CleanupBeforeDestroy()
{
    // Leaves the manager list first, so the manager cannot reach this object while its states are
    // being taken down.
    RemoveFromManager();
    // The event manager, the clips' user lists and the script handles are the main thread's: the
    // destructor may run on the deletion thread.
    DetachCullingRenderers();
    ReleaseBoundCurves();
    DeleteAllStates();
    Super::CleanupBeforeDestroy();
}

void Animation::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Loading may have changed the culling type, so the old registrations go before new ones are
    // made. Without states nothing is collected here; BuildAnimationStates does it once it has
    // made them.
    DetachCullingRenderers();
    if (m_CullingType == kCullBasedOnRenderers && !m_States.empty())
        CollectCullingRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    // Automatic play needs all of these at once: a matching load mode, the setting, an active
    // object and play mode.
    if ((modeFlags & kAfterLoadPlayModes) != 0 && m_PlayAutomatically && gameObject != nullptr &&
        gameObject->IsActiveInHierarchy() && GetGlobalPlayStateFlag())
        PlayDefaultClip(kPlayAllLayers);
}

void Animation::Deactivate(int deactivateMode)
{
    // Ends playback and empties the queue but keeps the states, so they need no rebuilding on the
    // next activation.
    Stop();
    ReleaseBoundCurves();
    Super::Deactivate(deactivateMode);
}

// Changes only the default clip. It must also be in the clip list, or PlayDefaultClip finds no
// state for it.
void Animation::SetClip(AnimationClip* clip)
{
    m_Animation = PPtr<AnimationClip>(clip);
}

// Does not check for duplicates. All states are thrown away, including playing ones, and rebuilt
// on the next access, so AnimationState pointers taken earlier are no longer valid.
void Animation::AddClip(AnimationClip* clip)
{
    m_Animations.push_back(PPtr<AnimationClip>(clip));
    ClearStates();
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    // The flag chooses between the manager's two lists, so the animation has to be listed again.
    AddToManager();
}

void Animation::SetCullingType(int type)
{
    m_CullingType = type;
    // The old callbacks must go first, or they would keep changing visibility under the new type.
    // Without renderers to ask, m_Visible is set to true so that a false left from before does not
    // linger.
    DetachCullingRenderers();
    if (m_CullingType == kCullBasedOnRenderers)
        CollectCullingRenderers();
    else
        m_Visible = true;
    AddToManager();
}

// --- States ---

void Animation::DeleteAllStates()
{
    for (AnimationState* state : m_States)
        TAVIX_DELETE(state, MemoryLabel::Animation);
    m_States.clear();
    // Queue entries point at states in the list just deleted, so the two must be emptied together.
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

// Used when the clip list changes. The rebind flag is raised because the bound curves are released
// along with the states.
void Animation::ClearStates()
{
    DeleteAllStates();
    ReleaseBoundCurves();
    m_DirtyFlags |= kDirtyRebind;
}

void Animation::BuildAnimationStates()
{
    // Makes the call cheap enough for each accessor to begin with it. If no clip could be used,
    // the list stays empty and the next call tries again.
    if (!m_States.empty() || m_Animations.empty())
        return;
    DeleteAllStates();
    // Read once, so all states start from the same time.
    const double now = GetAnimationCurrentTime();
    for (const PPtr<AnimationClip>& reference : m_Animations)
    {
        AnimationClip* clip = reference;
        // Skipped clips leave no gap, so state and clip indices can differ: for clips A, null, B
        // the states are A at 0 and B at 1.
        if (clip == nullptr)
            continue;
        if (!clip->IsLegacy())
        {
            WarningStringObject(Format("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                                       clip->GetName(), GetName()),
                                clip->GetInstanceID());
            continue;
        }
        auto* state = TAVIX_NEW(AnimationState, MemoryLabel::Animation);
        // A wrap mode of 0 on the clip means it has none of its own, and the component's applies.
        const int wrapMode = clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
        state->Init(core::string(clip->GetName()), clip, wrapMode, false, now);
        m_States.push_back(state);
    }
    // Comes before AddToManager, because collecting sets m_Visible, which decides the membership.
    if (m_CullingType == kCullBasedOnRenderers)
        CollectCullingRenderers();
    m_DirtyFlags |= kDirtyRebind;
    // The animation can join a list in play mode only now, since ShouldBeInManager refuses one
    // without states.
    AddToManager();
}

// Counts queued clones too, since they live in the same list.
int Animation::GetStateCount()
{
    BuildAnimationStates();
    return static_cast<int>(m_States.size());
}

AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildAnimationStates();
    // An index outside the range gives null. Sorting and deleting move states, so an index should
    // not be kept between frames.
    return index >= 0 && index < static_cast<int>(m_States.size()) ? m_States[size_t(index)] : nullptr;
}

// The name must not be null. With two states of the same name the first in list order is returned.
AnimationState* Animation::GetState(const char* name)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (std::strcmp(state->GetName().c_str(), name) == 0)
            return state;
    }
    return nullptr;
}

AnimationState* Animation::GetStateForClip(const AnimationClip* clip)
{
    BuildAnimationStates();
    for (AnimationState* state : m_States)
    {
        if (state->GetClip() == clip)
            return state;
    }
    return nullptr;
}

// Adds a second state that plays the source's clip with its layer, wrap mode and curves, so the
// clip can start again while the source is still running. Returns null when the source does not
// belong to this component.
AnimationState* Animation::CreateQueuedClone(AnimationState& source)
{
    BuildAnimationStates();
    if (std::find(m_States.begin(), m_States.end(), &source) == m_States.end())
        return nullptr;
    auto* clone = TAVIX_NEW(AnimationState, MemoryLabel::Animation);
    clone->Init(source.GetName() + kQueuedCloneSuffix, source.GetClip(), source.GetWrapMode(), true,
                GetAnimationCurrentTime());
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->SetCurves(source.GetCurves(), false);
    // The setters above mark the clone as changed, and UpdateAnimation would pass those marks on
    // to the component. It already has the source's curves, so the sort flag alone is raised.
    clone->ClearDirtyMask();
    m_States.push_back(clone);
    m_DirtyFlags |= kDirtySort;
    return clone;
}

void Animation::SortStates()
{
    std::stable_sort(m_States.begin(), m_States.end(), StateComesFirst);
    // The count belongs to the old order, so it starts again from zero.
    m_ActiveStateCount = 0;
    m_DirtyFlags &= ~kDirtySort;
}

// --- Playing ---

bool Animation::PlayDefaultClip(PlayMode playMode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    if (AnimationState* state = GetStateForClip(clip))
    {
        Play(*state, playMode);
        return true;
    }
    LogMessage("Default clip could not be found in attached animations list.", 0, TAVIX_LOG_FILE, __LINE__, kLogModeLog,
               GetInstanceID(), 0, 0);
    return false;
}

void Animation::Play(AnimationState& state, PlayMode playMode)
{
    // Queued play waits behind the states on its own layer; other modes start now, with a zero
    // fade that CrossFade treats as immediate.
    if (playMode == kPlayQueued)
        QueueCrossFade(state, kQueueAfterOthers, kPlaySameLayer, 0.0f);
    else
        CrossFade(state, playMode, true, 0.0f);
}

// Raises the target to full weight and brings the other states it competes with down to zero, at
// once or over the fade length. With the same-layer mode, a target on layer 0 leaves a state on
// layer 1 untouched.
void Animation::CrossFade(AnimationState& target, PlayMode playMode, bool removeQueued, float fadeLength)
{
    const bool immediate = fadeLength <= kInstantFadeLength;
    bool found = false;
    for (AnimationState* state : m_States)
    {
        if (!IsOnLayerOf(*state, target, playMode))
            continue;
        if (state == &target)
        {
            found = true;
            // Only for a state that was off: its clock restarts from now, while one already
            // running keeps its timing and does not jump.
            if (!state->GetEnabled())
                state->SetLastTime(GetAnimationCurrentTime());
            state->SetFlag(AnimationState::kEnabled, true);
            if (immediate)
            {
                // Fade flags left from an earlier cross-fade must be cleared, or that fade would
                // go on changing the weight.
                state->SetWeight(1.0f);
                state->SetFlag(AnimationState::kFading, false);
                state->SetFlag(AnimationState::kStopWhenFaded, false);
                state->SetFlag(AnimationState::kAutoFadeOutStarted, false);
            }
            else
                state->SetupFade(false, 1.0f, fadeLength);
            // Kept on the state for the end of its own playback, in both the immediate and the
            // blended case.
            state->SetFadeOutLength(fadeLength);
        }
        else if (immediate)
        {
            // States cut off at once also lose their weight, so nothing of them is left in the
            // blend.
            state->Stop();
            state->SetWeight(0.0f);
        }
        else
            state->SetupFade(true, 0.0f, fadeLength);
    }
    // ProcessQueue passes false here, so an entry that starts does not throw out the ones still
    // waiting behind it.
    if (removeQueued)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            AnimationState* queued = m_Queue[i].state;
            if (IsOnLayerOf(*queued, target, playMode))
            {
                queued->Stop();
                // Only marked, not deleted: UpdateAnimation may be walking the state list, and it
                // removes marked states itself.
                queued->SetFlag(AnimationState::kMarkedForDeletion, true);
                // The next entry moves into this index, so it is not advanced.
                m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            }
            else
                ++i;
        }
    }
    if (!found)
    {
        ErrorStringObject(Format("The animation state %s could not be played because it is not attached to the animation "
                                 "component!\nYou have to provide an animation state that is attached to the same animation "
                                 "component.",
                                 target.GetName().c_str()),
                          GetInstanceID());
    }
}

// Works on a clone and leaves the given state alone. The component owns the returned clone, which
// is flagged for deletion when it stops, so callers should not hold the pointer beyond that.
AnimationState* Animation::QueueCrossFade(AnimationState& state, QueueMode queueMode, PlayMode playMode, float fadeLength)
{
    AnimationState* clone = CreateQueuedClone(state);
    if (clone == nullptr)
    {
        ErrorStringObject(Format("The animation state %s could not be played because it is not attached to the animation "
                                 "component!\nYou have to provide an animation state that is attached to the same animation "
                                 "component.",
                                 state.GetName().c_str()),
                          GetInstanceID());
        return nullptr;
    }
    clone->SetFlag(AnimationState::kDeleteWhenStopped, true);
    // Starting now also removes the entries waiting on the matching layers. The new clone is not
    // in the queue yet, so it is not among them.
    if (queueMode != kQueueAfterOthers)
        CrossFade(*clone, playMode, true, fadeLength);
    else
        m_Queue.push_back(QueuedEntry{playMode, fadeLength, clone});
    return clone;
}

void Animation::Stop()
{
    for (AnimationState* state : m_States)
        state->Stop();
    m_Queue.clear();
}

// Looks at the enabled flag only, so an enabled state counts even at zero weight.
bool Animation::IsPlaying() const
{
    for (const AnimationState* state : m_States)
    {
        if (state->GetEnabled())
            return true;
    }
    return false;
}

// --- Update ---

bool Animation::ProcessQueue()
{
    bool sampleNeeded = false;
    // Negative means not computed yet; compute raises both values to zero or more.
    float layerRemaining = -1.0f;
    float overallRemaining = -1.0f;
    int computedLayer = 0;
    // Finds the longest remaining time among enabled states, on one layer and overall. If nothing
    // plays both are 0, so a waiting entry starts at once.
    auto compute = [&](int layer) {
        layerRemaining = 0.0f;
        overallRemaining = 0.0f;
        computedLayer = layer;
        for (const AnimationState* state : m_States)
        {
            if (!state->GetEnabled())
                continue;
            const bool onLayer = state->GetLayer() == layer;
            if (state->GetWrapMode() == kWrapModeDefault || state->GetWrapMode() == kWrapModeOnce)
            {
                // A clip that ends at 2.0 and stands at 1.8 has 0.2 left; an entry with a fade of
                // 0.3 starts now and blends over that tail.
                const float remaining = static_cast<float>(double(state->GetClipRange().second) - state->GetTime());
                overallRemaining = std::max(overallRemaining, remaining);
                if (onLayer)
                    layerRemaining = std::max(layerRemaining, remaining);
            }
            else
            {
                // States that loop or hold have no end, so entries behind them wait until those
                // states are stopped.
                overallRemaining = std::numeric_limits<float>::infinity();
                if (onLayer)
                    layerRemaining = std::numeric_limits<float>::infinity();
            }
        }
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        // A copy, because the entry is erased before its values are used.
        const QueuedEntry entry = m_Queue[i];
        float remaining;
        if (entry.playMode == kPlayAllLayers)
        {
            if (overallRemaining < 0.0f)
                compute(entry.state->GetLayer());
            remaining = overallRemaining;
        }
        else
        {
            // The layer value is good for one layer only and is worked out again when the next
            // entry sits on another.
            if (layerRemaining < 0.0f || computedLayer != entry.state->GetLayer())
                compute(entry.state->GetLayer());
            remaining = layerRemaining;
        }
        if (entry.fadeLength >= remaining)
        {
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            CrossFade(*entry.state, entry.playMode, false, entry.fadeLength);
            sampleNeeded = true;
            // The state just started now counts as playing. With two entries and nothing running,
            // the first starts and the second is then measured against it.
            layerRemaining = -1.0f;
            overallRemaining = -1.0f;
        }
        else
            ++i;
    }
    return sampleNeeded;
}

// Runs in four steps: advance the states and remove marked ones, start due queue entries, sample
// once, then put stopped states back. The queue comes after the advance so that it sees the new
// times.
void Animation::UpdateAnimation(double time)
{
    bool sampleNeeded = false;
    // States that ended during this update; they still need a final sample at their stop time.
    std::vector<AnimationState*> stopped;
    for (size_t i = 0; i < m_States.size();)
    {
        AnimationState* state = m_States[i];
        if (state->GetEnabled() && state->UpdateState(time, *this) && !state->HasFlag(AnimationState::kMarkedForDeletion))
            stopped.push_back(state);
        // An event handler may have cleared the states.
        if (i >= m_States.size() || m_States[i] != state)
            break;
        if (state->GetClip() != nullptr && state->GetEnabled() && state->GetWeight() > kWeightEpsilon)
            sampleNeeded = true;
        // Collects what changed on the state, so the component learns of it even if the state is
        // deleted just below.
        m_DirtyFlags |= state->GetDirtyMask();
        state->ClearDirtyMask();
        if (state->HasFlag(AnimationState::kMarkedForDeletion))
        {
            // The pointer is taken out of the stopped list and the queue before the deletion, so
            // neither is left pointing at freed memory.
            std::erase(stopped, state);
            for (size_t q = 0; q < m_Queue.size(); ++q)
            {
                if (m_Queue[q].state == state)
                {
                    m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(q));
                    break;
                }
            }
            TAVIX_DELETE(state, MemoryLabel::Animation);
            m_States.erase(m_States.begin() + std::ptrdiff_t(i));
            m_DirtyFlags |= kDirtySort;
            m_ActiveStateCount = 0;
            // The following state has moved into this index, so the loop goes on without
            // advancing.
            continue;
        }
        ++i;
    }
    if (ProcessQueue())
        sampleNeeded = true;
    for (AnimationState* state : stopped)
    {
        // The real weight and time are put aside, because the final sample needs other values for
        // a moment.
        state->m_SavedWeight = state->GetWeight();
        state->m_SavedWrappedTime = state->GetWrappedTime();
        state->SetWeight(kStoppedSampleWeight);
        state->SetWrappedTime(state->GetStopWrappedTime());
        // UpdateState has ended the state, so it is enabled again just for the sampling below.
        state->SetFlag(AnimationState::kEnabled, true);
        sampleNeeded = true;
    }
    // Without a weighted, newly started or stopped state there is no pose to write, and the
    // sampling cost is saved.
    if (!sampleNeeded)
        return;
    SampleAndApply();
    for (AnimationState* state : stopped)
    {
        // Restores what was put aside, so scripts that read the state afterwards do not see the
        // sampling values.
        state->SetWeight(state->m_SavedWeight);
        state->SetWrappedTime(state->m_SavedWrappedTime);
        state->SetFlag(AnimationState::kEnabled, false);
    }
}

// --- Culling ---

namespace
{
// One visible renderer is enough to make the animation visible. When one disappears, the rest have
// to be asked.
void CullingRendererEvent(void* userData, Object* object, int eventKind)
{
    auto* animation = static_cast<Animation*>(userData);
    if (eventKind == kRendererBecameVisible)
        animation->SetVisible(true);
    else if (eventKind == kRendererBecameInvisible || eventKind == kRendererDestroyed)
        animation->OnCullingRendererEvent(static_cast<Renderer*>(object), eventKind == kRendererDestroyed);
}
} // namespace

void Animation::OnCullingRendererEvent(Renderer* renderer, bool destroyed)
{
    if (destroyed)
    {
        // The dying renderer is removed first, so the loop below does not ask it. The last entry
        // fills its place, as the order of the list does not matter.
        auto found = std::find(m_CullingRenderers.begin(), m_CullingRenderers.end(), renderer);
        if (found != m_CullingRenderers.end())
        {
            *found = m_CullingRenderers.back();
            m_CullingRenderers.pop_back();
        }
    }
    // With no renderer left the result is false, and the animation is culled.
    bool visible = false;
    for (Renderer* listed : m_CullingRenderers)
        visible = visible || listed->IsVisibleInScene();
    SetVisible(visible);
}

void Animation::DetachCullingRenderers()
{
    if (m_CullingRenderers.empty())
        return;
    // Detaching uses the same function and user pointer as attaching. If the event manager is
    // already gone, the list is still cleared.
    if (EventManager* events = GetEventManagerPtr())
    {
        for (Renderer* renderer : m_CullingRenderers)
            events->DetachCallback(renderer, &CullingRendererEvent, this);
    }
    m_CullingRenderers.clear();
}

// Lists the renderer of each object in the hierarchy, from this object down, and registers for its
// events. Children added later are not seen until the next collection.
void Animation::CollectCullingRenderers()
{
    // Collecting twice would otherwise register the same callbacks twice.
    DetachCullingRenderers();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    std::vector<Transform*> pending;
    if (root != nullptr)
        pending.push_back(root);
    EventManager* events = GetEventManagerPtr();
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (GameObject* owner = transform->GetGameObjectPtr())
        {
            if (auto* renderer = owner->GetComponent<Renderer>())
            {
                m_CullingRenderers.push_back(renderer);
                if (events != nullptr)
                    events->AttachCallback(renderer, &CullingRendererEvent, this);
            }
        }
        // Pushed in reverse, because the stack takes the last one first: child 0 and everything
        // below it is handled before child 1.
        for (size_t i = transform->GetChildrenCount(); i > 0; --i)
            pending.push_back(transform->GetChild(i - 1));
    }
    bool visible = false;
    for (Renderer* renderer : m_CullingRenderers)
        visible = visible || renderer->IsVisibleInScene();
    // Set directly and not through SetVisible, which would already change the listing and might
    // sample. SetCullingType and BuildAnimationStates call AddToManager themselves afterwards.
    m_Visible = visible;
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    // Outside play mode visibility has no part in the membership, so there is nothing to refresh.
    if (!GetGlobalPlayStateFlag())
        return;
    // Must be read before AddToManager, which takes the animation off its list and may put it
    // back.
    const bool wasListed = IsInManagerList();
    AddToManager();
    // When the animation comes back into view it is updated at once, so the first visible frame
    // does not show the pose from when it was culled.
    if (!wasListed && IsInManagerList())
        UpdateAnimation(GetAnimationCurrentTime());
}

// --- Manager membership ---

bool Animation::ShouldBeInManager() const
{
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    if (!GetGlobalPlayStateFlag())
        return active;
    return GetEnabled() && (m_Visible || m_CullingType == kCullAlways) && active && !m_States.empty();
}

// Also serves to refresh: it unlinks first and links again only if the conditions hold, so a call
// may just as well end with the animation off both lists.
void Animation::AddToManager()
{
    RemoveFromManager();
    AnimationManager* manager = GetAnimationManager();
    if (manager == nullptr || !ShouldBeInManager())
        return;
    // The fixed list applies in play mode only; otherwise the animation goes on the normal list
    // even with the physics setting on.
    if (m_AnimatePhysics && GetGlobalPlayStateFlag())
        manager->fixedList.PushBack(m_ManagerLink);
    else
        manager->normalList.PushBack(m_ManagerLink);
}

// Also called while the animation is on no list, since AddToManager begins with it each time.
void Animation::RemoveFromManager()
{
    m_ManagerLink.Unlink();
}
