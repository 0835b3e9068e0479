#pragma once

#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Transform.h"

class MessageDispatchTable;

namespace UI
{
// A transform laid out as a rectangle against its parent's: two anchors as fractions of the parent
// rectangle, an anchored position, a size delta added to the anchors' span and a pivot. It derives the
// local x and y from them and caches its own rectangle (relative to the pivot) for its children. A
// parent that is no rect transform counts as an empty rectangle at the origin. Main thread only.
class RectTransform : public Transform
{
    TAVIX_DECLARE_OBJECT(RectTransform, Transform)
    TAVIX_DECLARE_TRANSFER(RectTransform)

public:
    RectTransform(MemoryLabel label, ObjectCreationMode mode);

    static void InitializeClass();
    // The OnTransformChanged handler; the class initialisation adds it when the messages are built.
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    // With a SpriteRenderer on the game object the size delta starts at (1, 1).
    void ApplyCreationDefaults() override;
    // Mode 1 (the component is removed): OnRectTransformRemoved to the subtree.
    void Deactivate(int deactivateMode) override;

    // Brought up to date first when dirty.
    Rectf GetRect();
    const Vector2f& GetAnchorMin() const { return m_AnchorMin; }
    const Vector2f& GetAnchorMax() const { return m_AnchorMax; }
    const Vector2f& GetAnchoredPosition() const { return m_AnchoredPosition; }
    const Vector2f& GetSizeDelta() const { return m_SizeDelta; }
    const Vector2f& GetPivot() const { return m_Pivot; }
    // Nothing when the value equals the stored one within 10 units in the last place; otherwise store
    // and lay out (children included) with messages.
    void SetAnchorMin(const Vector2f& value);
    void SetAnchorMax(const Vector2f& value);
    void SetAnchoredPosition(const Vector2f& value);
    void SetSizeDelta(const Vector2f& value);
    void SetPivot(const Vector2f& value);
    // Stores the value without comparison or layout update.
    void SetAnchoredPositionDirect(const Vector2f& position) { m_AnchoredPosition = position; }

    // Recomputes this rectangle (or takes explicitRect), then every rect transform child's; with send,
    // OnTransformChanged (position, layout) and OnRectTransformDimensionsChange go out, each child's
    // before its parent's.
    void UpdateRectTransform(bool send, const Rectf* explicitRect = nullptr);
    Rectf GetRectInParentSpace();
    Vector3f GetLocalPositionFromRect();

    // Around a re-parenting that keeps the world pose: the size and world position before, restored
    // into the new parent's rectangle after.
    void SaveRectForReparent(Vector3f& worldPosition, Vector2f& size);
    void RestoreRectAfterReparent(const Vector3f& worldPosition, const Vector2f& size, bool send);

    // The canvas drives properties of some rect transforms; nothing drives them in this engine yet.
    Object* GetDrivingObject() const { return nullptr; }
    void SetDrivingObject(Object*) {}
    void SetDrivenProperties(unsigned) {}

private:
    static void OnTransformChangedHandler(Tavix::Component* receiver, int messageId, MessageData* data);
    // Result bit 1: the local position moved; bit 2: the cached rect changed.
    unsigned Recompute();
    bool SetLayoutValue(Vector2f& stored, const Vector2f& value);

    Rectf m_Rect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_AnchorMin;
    Vector2f m_AnchorMax;
    Vector2f m_AnchoredPosition;
    Vector2f m_SizeDelta;
    Vector2f m_Pivot;
    bool m_RectDirty = true;
};
} // namespace UI
