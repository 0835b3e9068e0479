#pragma once

#include "Runtime/Objects/Behaviour.h"

class MessageDispatchTable;
class Transform;
struct MessageData;

namespace UI
{
// Fades and gates a subtree of UI: its alpha multiplies the alpha of every element below it (a group
// may cut the product at its level); the interactable and blocks-raycasts flags are read by the script
// side only. Whenever its effect may change it tells its subtree "OnCanvasGroupChanged". Main thread.
class CanvasGroup : public Behaviour
{
    TAVIX_DECLARE_OBJECT(CanvasGroup, Behaviour)
    TAVIX_DECLARE_TRANSFER(CanvasGroup)

public:
    CanvasGroup(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void InitializeClass();
    // "OnTransformParentChanged" and "OnTransformChildrenChanged".
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    void OnAfterLoad(unsigned modeFlags) override;
    // Keeps the alpha in [0, 1] (a stored NaN becomes 1).
    void CheckConsistency() override;

    float GetAlpha() const { return m_Alpha; }
    // Clamped to [0, 1]; an equal value or NaN changes nothing. An enabled group tells its subtree.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    // Stored values, as loading sets them; the script side has no setters for them.
    void SetInteractable(bool value) { m_Interactable = value; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }

    // "OnCanvasGroupChanged" to the subtree when the game object is active in the hierarchy.
    void NotifyGroupChanged();

protected:
    void RegisterWithUpdateManager() override { NotifyGroupChanged(); }
    void UnregisterFromUpdateManager() override { NotifyGroupChanged(); }

private:
    static void OnHierarchyChangedHandler(Tavix::Component* receiver, int messageId, MessageData* data);

    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// The product of the alphas of the enabled groups from transform up its parent chain, stopping before
// stop (after the root when stop is null), times start. A group that ignores parent groups ends the
// walk with the product so far, start not applied.
float AccumulateGroupAlpha(Transform* transform, const Transform* stop, float start);
} // namespace UI
