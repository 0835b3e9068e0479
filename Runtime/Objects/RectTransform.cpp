/*
 * Turns the five layout values into a local position and a pivot-relative rectangle, and carries
 * changes down to child rect transforms. The setters, loading and a change of parent all lead to
 * UpdateRectTransform, which goes on to the children only when the rectangle changed. In the other
 * direction, OnTransformChangedHandler folds a position set from outside back into the anchored
 * position. Moves made by the layout carry kTransformChangedByLoadOrLayout, which keeps the two
 * directions from feeding each other.
 */
#include "Runtime/Objects/RectTransform.h"

#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/RectTransformRectEdits.h"
#include "Runtime/Objects/TransformFieldTransfer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace UI
{
TAVIX_IMPLEMENT_OBJECT(RectTransform, 224, .classNamespace = "UI", .initialize = &RectTransform::InitializeClass)

namespace
{
// Layout values closer than this many representable floats count as unchanged.
constexpr int32_t kLayoutEqualityUlps = 10;
// Bits of Recompute's result: UpdateRectTransform sends the transform change for the first and
// visits the children for the second.
constexpr unsigned kMovedPosition = 1;
constexpr unsigned kChangedRect = 2;
constexpr int kClassVersion = 1;
// The five layout values are stored as the common two-float value records.
constexpr TransferMetaFlags kVector2MetaFlags = kValueTypeTransferMetaFlag;

RectTransform* AsRectTransform(Transform* transform)
{
    return DynamicObjectCast<RectTransform>(transform);
}
} // namespace

// Reset repeats these defaults, so a change to one belongs in the other too.
RectTransform::RectTransform(MemoryLabel label, ObjectCreationMode mode)
    : Transform(label, mode),
      m_AnchorMin(0.5f, 0.5f),
      m_AnchorMax(0.5f, 0.5f),
      m_AnchoredPosition(Vector2f::zero),
      m_SizeDelta(100.0f, 100.0f),
      m_Pivot(0.5f, 0.5f)
{
}

// The messages get their ids before the class callbacks run at engine start; a table without ids yet
// (tests that build their own) registers the handler itself through RegisterMessageHandlers.
void RectTransform::InitializeClass()
{
    // Data stored before the anchored position had its name.
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void RectTransform::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<RectTransform>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
}

void RectTransform::Reset()
{
    Super::Reset();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f::zero;
    m_SizeDelta = Vector2f(100.0f, 100.0f);
    m_Pivot = Vector2f(0.5f, 0.5f);
    // The layout itself waits for the next GetRect or UpdateRectTransform. The edit is noted now,
    // so a reader holding the old rectangle learns that it is stale.
    m_RectDirty = true;
    NoteRectTransformRectEdit();
}

// Sprites carry no size in this engine yet, so a sprite renderer always counts as one without sprite.
void RectTransform::ApplyCreationDefaults()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const TypeRecord* spriteRenderer = Object::TypeRecordForClassID(ClassID::kSpriteRenderer);
    if (spriteRenderer != nullptr && gameObject->FindComponentOfType(spriteRenderer) != nullptr)
        m_SizeDelta = Vector2f(1.0f, 1.0f);
}

void RectTransform::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Messages go out only when none of the three flags is set; after a load from disk, a creation
    // or an activation the layout runs silently.
    UpdateRectTransform((modeFlags & (kAfterLoadFromDisk | kAfterLoadCreated | kAfterLoadActivated)) == 0);
}

void RectTransform::Deactivate(int deactivateMode)
{
    Super::Deactivate(deactivateMode);
    if (deactivateMode == 1)
        DispatchMessageToSubtree(EngineMessages::OnRectTransformRemoved, nullptr);
}

Rectf RectTransform::GetRect()
{
    // Reading a dirty rectangle lays out with messages, so this call can move the transform and
    // run handlers.
    if (m_RectDirty)
        UpdateRectTransform(true);
    return m_Rect;
}

bool RectTransform::SetLayoutValue(Vector2f& stored, const Vector2f& value)
{
    // The comparison is with the stored value, and a value within the tolerance is dropped rather
    // than kept for later.
    if (Vector2fNearlyEqualULPs(stored, value, kLayoutEqualityUlps))
        return false;
    stored = value;
    UpdateRectTransform(true);
    return true;
}

void RectTransform::SetAnchorMin(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMin, value);
}

void RectTransform::SetAnchorMax(const Vector2f& value)
{
    SetLayoutValue(m_AnchorMax, value);
}

void RectTransform::SetAnchoredPosition(const Vector2f& value)
{
    SetLayoutValue(m_AnchoredPosition, value);
}

void RectTransform::SetSizeDelta(const Vector2f& value)
{
    SetLayoutValue(m_SizeDelta, value);
}

void RectTransform::SetPivot(const Vector2f& value)
{
    SetLayoutValue(m_Pivot, value);
}

// min = parent origin + parent size · anchorMin; the pivot point lands at
// min + (max − min) · pivot + anchoredPosition.
Rectf RectTransform::GetRectInParentSpace()
{
    Rectf parent(0.0f, 0.0f, 0.0f, 0.0f);
    // GetRect brings a dirty parent up to date first, which can reach further up the chain and can
    // also lay out this transform as the parent's child before it returns.
    if (RectTransform* parentRect = AsRectTransform(GetParent()))
        parent = parentRect->GetRect();
    const float minX = parent.x + parent.width * m_AnchorMin.x;
    const float minY = parent.y + parent.height * m_AnchorMin.y;
    const float maxX = parent.x + parent.width * m_AnchorMax.x;
    const float maxY = parent.y + parent.height * m_AnchorMax.y;
    // Example in x for a parent rectangle from -100 to 100 and pivot 0.5: anchors 0 and 1 with
    // size delta -20 give x = -100 + 10 = -90 and width 200 - 20 = 180, a margin of 10 on both
    // sides. With both anchors at 0.5, size delta 100 and anchored position 10, x is -40 and the
    // width 100 whatever the parent's width.
    return Rectf(minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
                 minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y,
                 maxX - minX + m_SizeDelta.x,
                 maxY - minY + m_SizeDelta.y);
}

Vector3f RectTransform::GetLocalPositionFromRect()
{
    const Rectf r = GetRectInParentSpace();
    // The layout has no depth, so z is passed through from the current local position.
    return Vector3f(r.x + r.width * m_Pivot.x, r.y + r.height * m_Pivot.y, GetLocalPosition().z);
}

unsigned RectTransform::Recompute()
{
    const Rectf r = GetRectInParentSpace();
    const float pivotX = r.x + r.width * m_Pivot.x;
    const float pivotY = r.y + r.height * m_Pivot.y;
    unsigned result = 0;
    const Vector3f local = GetLocalPosition();
    // The position is written only when it differs, so a layout that gives the same place reports
    // no move.
    if (pivotX != local.x || pivotY != local.y)
    {
        SetLocalPosition(Vector3f(pivotX, pivotY, local.z));
        result |= kMovedPosition;
    }
    // The pivot is the origin of this rectangle: width 100 with pivot 0.25 spans -25 to 75. Where
    // the rectangle sits in the parent plays no part, so a pure move leaves m_Rect as it was.
    const Rectf own(-r.width * m_Pivot.x, -r.height * m_Pivot.y, r.width, r.height);
    if (own != m_Rect)
    {
        m_Rect = own;
        NoteRectTransformRectEdit();
        result |= kChangedRect;
    }
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateRectTransform(bool send, const Rectf* explicitRect)
{
    if (explicitRect != nullptr)
    {
        // A given rectangle replaces just the cached one; the layout values, the local position
        // and the dirty flag stay untouched. An equal one ends here, with no child visited and no
        // message sent.
        if (*explicitRect == m_Rect)
            return;
        m_Rect = *explicitRect;
        NoteRectTransformRectEdit();
    }
    else
    {
        const unsigned changes = Recompute();
        // The layout flag goes with the position flag so that OnTransformChangedHandler does not
        // take this move for one made from outside.
        if ((changes & kMovedPosition) != 0 && send)
            SetChangedFlags(kTransformChangedByLoadOrLayout | kTransformPositionChanged);
        // Children depend on this transform only through m_Rect, so with the same rectangle the
        // whole subtree below is skipped.
        if ((changes & kChangedRect) == 0)
            return;
    }
    // Index and count read on every step: a handler may change the child list.
    for (size_t i = 0; i < GetChildrenCount(); ++i)
    {
        // A child that is no rect transform is passed over together with everything below it.
        if (RectTransform* child = AsRectTransform(GetChild(i)))
            child->UpdateRectTransform(send);
    }
    if (send)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            gameObject->DispatchMessage(EngineMessages::OnRectTransformDimensionsChange);
    }
}

void RectTransform::SaveRectForReparent(Vector3f& worldPosition, Vector2f& size)
{
    // GetRect comes before GetPosition because laying out a dirty rectangle can still move the
    // transform.
    const Rectf rect = GetRect();
    size = Vector2f(rect.width, rect.height);
    worldPosition = GetPosition();
}

// The size delta absorbs the difference between the saved size and what the new parent gives; the
// anchored position absorbs the world offset, taken into the parent's space.
void RectTransform::RestoreRectAfterReparent(const Vector3f& worldPosition, const Vector2f& size, bool send)
{
    const Rectf inParent = GetRectInParentSpace();
    // The size delta enters the size one to one: if 100 was saved and the new parent gives 140, it
    // drops by 40 and the size is 100 again.
    m_SizeDelta += size - Vector2f(inParent.width, inParent.height);
    // This writes the local position for the corrected size, so the offset measured next holds
    // only what the anchored position has to make up.
    Recompute();
    const Vector3f d = worldPosition - GetPosition();
    const Matrix4x4f w = GetParent() != nullptr ? GetParent()->GetWorldToLocalMatrix() : GetWorldToLocalMatrix();
    // An offset has a direction but no place, so the matrix's translation column is left out. The
    // z row is not used either, as the anchored position has only x and y.
    m_AnchoredPosition.x += w.Get(0, 0) * d.x + w.Get(0, 1) * d.y + w.Get(0, 2) * d.z;
    m_AnchoredPosition.y += w.Get(1, 0) * d.x + w.Get(1, 1) * d.y + w.Get(1, 2) * d.z;
    UpdateRectTransform(send);
}

// A change of parent lays out again; a plain position change (not from loading, layout or sibling
// order) moves the anchored position by the same amount.
void RectTransform::OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData* data)
{
    RectTransform& rect = *static_cast<RectTransform*>(receiver);
    // A message without data counts as one without flags and changes nothing.
    const uint32_t flags = data != nullptr ? static_cast<uint32_t>(data->GetInt()) : 0u;
    if ((flags & kTransformParentChanged) != 0)
    {
        rect.UpdateRectTransform(true);
        return;
    }
    constexpr uint32_t kRelevant = kTransformChangedByLoadOrLayout | kTransformSiblingOrderChanged | kTransformPositionChanged;
    // Passes only when the position flag is set and the other two are clear; flags outside the
    // mask do not matter.
    if ((flags & kRelevant) != kTransformPositionChanged)
        return;
    const Vector3f local = rect.GetLocalPosition();
    const Rectf r = rect.GetRectInParentSpace();
    // Offset of the actual position from the one the layout gives: if the layout puts the pivot at
    // x = 10 and the transform was moved to 25, the anchored x grows by 15 and the next layout
    // arrives at 25.
    const Vector2f offset(local.x - (r.x + r.width * rect.m_Pivot.x), local.y - (r.y + r.height * rect.m_Pivot.y));
    rect.SetAnchoredPosition(rect.m_AnchoredPosition + offset);
}

template <class TransferFunction>
void RectTransform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    TransferFloatComponents(transfer, m_AnchorMin, "m_AnchorMin", "Vector2f", kVector2MetaFlags);
    TransferFloatComponents(transfer, m_AnchorMax, "m_AnchorMax", "Vector2f", kVector2MetaFlags);
    TransferFloatComponents(transfer, m_AnchoredPosition, "m_AnchoredPosition", "Vector2f", kVector2MetaFlags);
    TransferFloatComponents(transfer, m_SizeDelta, "m_SizeDelta", "Vector2f", kVector2MetaFlags);
    TransferFloatComponents(transfer, m_Pivot, "m_Pivot", "Vector2f", kVector2MetaFlags);
    // The rectangle is not stored, so after reading it no longer fits the new values. It is only
    // marked here; OnAfterLoad does the layout.
    if constexpr (kIsTransferReader<TransferFunction>)
    {
        m_RectDirty = true;
        NoteRectTransformRectEdit();
    }
}

TAVIX_IMPLEMENT_TRANSFER(RectTransform)
} // namespace UI
