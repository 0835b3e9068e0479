/*
 * Turns renderer events into an animator's m_Visible flag and the play state of its source
 * playable. InitializeVisibilityCulling builds the list of renderer ids and computes the first
 * value; after that RendererEvent forwards events to OnRendererEvent, which passes the outcome to
 * SetVisible. When the flag goes from false to true, SetVisible can evaluate the animator at once.
 * A rebuild and an event both finish with UpdateSourcePlayState, so the play state follows the
 * flag.
 */
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"

// Visibility culling: the first renderer of every object below the animator is watched; while none
// is visible the culling mode skips the second pass or both.

namespace
{
constexpr int kRendererBecameVisible = 0;
constexpr int kRendererBecameInvisible = 1;
constexpr int kRendererDestroyed = 2;

void RendererEvent(void* userData, Object* object, int eventKind)
{
    static_cast<Animator*>(userData)->OnRendererEvent(static_cast<Renderer*>(object), eventKind);
}

// An id may outlive its renderer, so the registry is asked on each use; an id that belongs to
// nothing or to another kind of object gives null.
Renderer* FindRenderer(int32_t id)
{
    Object* object = FindRegisteredObject(id);
    return object != nullptr && object->Is<Renderer>() ? static_cast<Renderer*>(object) : nullptr;
}

void WatchRenderers(Transform* transform, Animator* animator, dynamic_array<int32_t>& ids, EventManager* events)
{
    if (GameObject* owner = transform->GetGameObjectPtr())
        if (auto* renderer = owner->GetComponent<Renderer>())
        {
            // The id is listed even without an event manager, so AnyWatchedRendererVisible can
            // still poll it.
            ids.push_back(renderer->GetInstanceID());
            if (events != nullptr)
                events->AttachCallback(renderer, &RendererEvent, animator);
        }
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i))
            WatchRenderers(child, animator, ids, events);
}
} // namespace

void Animator::DetachWatchedRenderers()
{
    if (EventManager* events = GetEventManagerPtr())
        for (int32_t id : m_WatchedRenderers)
            if (Renderer* renderer = FindRenderer(id))
                events->DetachCallback(renderer, &RendererEvent, this);
    m_WatchedRenderers.clear();
}

bool Animator::AnyWatchedRendererVisible() const
{
    for (int32_t id : m_WatchedRenderers)
        if (Renderer* renderer = FindRenderer(id); renderer != nullptr && renderer->IsVisibleInScene())
            return true;
    return false;
}

void Animator::InitializeVisibilityCulling()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // Must come before the walk: a second walk over the same hierarchy would otherwise list each
    // id twice and attach the callback again.
    DetachWatchedRenderers();
    if (m_CullingMode == kCullAlwaysAnimate)
        m_Visible = true;
    else
    {
        WatchRenderers(gameObject->FindTransform(), this, m_WatchedRenderers, GetEventManagerPtr());
        m_Visible = AnyWatchedRendererVisible();
    }
    UpdateSourcePlayState();
}

void Animator::UpdateSourcePlayState()
{
    // In a mode other than kCullCompletely the source keeps playing even while nothing is visible.
    if (Playable* source = m_SourceHandle.GetTarget())
        source->SetPlayState(m_CullingMode == kCullCompletely && !m_Visible ? kPlayStatePaused : kPlayStatePlaying);
}

void Animator::OnRendererEvent(Renderer* renderer, int eventKind)
{
    if (eventKind == kRendererBecameVisible)
    {
        SetVisible(true);
        return;
    }
    if (eventKind == kRendererDestroyed)
    {
        const int32_t id = renderer->GetInstanceID();
        // The destroyed renderer leaves the list before the scan below, so it cannot count as
        // visible. The order of ids is irrelevant, so the last one fills the gap: removing 7 from
        // 7, 8, 9 leaves 9, 8.
        for (size_t i = 0; i < m_WatchedRenderers.size(); ++i)
            if (m_WatchedRenderers[i] == id)
            {
                m_WatchedRenderers[i] = m_WatchedRenderers.back();
                m_WatchedRenderers.pop_back();
                break;
            }
    }
    if (eventKind == kRendererBecameInvisible || eventKind == kRendererDestroyed)
        SetVisible(AnyWatchedRendererVisible());
}

void Animator::SetVisible(bool visible)
{
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    const TimeManager* time = GetTimeManager();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    DirectorGraph* graph = GetGraph();
    if (becameVisible && GetGlobalPlayStateFlag() && delta != 0.0f && graph != nullptr && EnsureReady())
    {
        const bool firstEvaluation = m_Avatar.memory->m_FirstEval;
        m_Avatar.memory->m_FirstEval = true;
        if (m_OwnController != nullptr)
        {
            // Moves the graph's clock by one frame so that the first pass finds the delta there:
            // time 10.0 with a delta of 0.5 becomes lastTime 10.0 and time 10.5.
            graph->frameData.lastTime = graph->frameData.time;
            graph->frameData.time += delta;
            dynamic_array<DirectorGraphEntry> entries(MemoryLabel::TempAlloc);
            entries.push_back(DirectorGraphEntry{graph, this, 0, m_OwnController, 0});
            // With kCullCompletely the first pass was skipped while invisible, so it runs here
            // too; in another mode just the second pass runs, unless the first evaluation was
            // still pending.
            UpdateAnimators(entries, m_CullingMode == kCullCompletely || firstEvaluation, true, true);
        }
    }
    UpdateSourcePlayState();
}
