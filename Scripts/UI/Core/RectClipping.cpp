/*
 * Clips and culls UI graphics against the rect masks above them. A mask that is enabled or
 * disabled tells the clip targets below it to look for their clip parent again, and
 * FindClipParentFor picks the mask that should own them. ApplyClipping then intersects the rects
 * of the whole chain of masks, hands the result to the mask's targets and has them cull against
 * it. The rects are expressed in the root canvas's space, which is what makes masks at different
 * depths comparable. Lists for hierarchy searches are borrowed from UiListPool and must be given
 * back.
 */
#include "Scripts/UI/Core/RectClipping.h"

#include <algorithm>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Core/ComponentLookup.h"
#include "Scripts/UI/Core/Graphic.h"
#include "Scripts/UI/EventSystem/DeclaredSlots.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(IClipTarget, kImage, "TavixEngine.UI", "IClipTarget",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(GetGameObject, TavixEngine::GameObject*(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(RefreshClipParent, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(GetRectTransform, TavixEngine::RectTransform*(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(CullAgainst, void(TavixEngine::Rect, bool), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(SetClipRect, void(TavixEngine::Rect, bool), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RectVertexClipper, kImage, "TavixEngine.UI", "RectVertexClipper", kVortanTypeAttrNotPublic)
    VORTAN_FIELD(m_WorldCorners, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(m_CanvasCorners, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_METHOD(GetCanvasRect, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ClipRectMath, kImage, "TavixEngine.UI", "ClipRectMath",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_METHOD(FindClipRect, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(IntersectRects, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RectMask2D, kImage, "TavixEngine.UI", "RectMask2D", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Rect Mask 2D");
    VORTAN_IMPLEMENTS(IClipSource);
    VORTAN_IMPLEMENTS(IHitLocationFilter);
    VORTAN_FIELD(m_VertexClipper, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_FIELD(m_RectTransform, kVortanFieldAttrPrivate);
    VORTAN_FIELD(clipTargets, kVortanFieldAttrPrivate);
    // Set when the masks above may have changed; ApplyClipping collects the chain again and clears
    // it.
    VORTAN_FIELD(chainDirty, kVortanFieldAttrPrivate);
    VORTAN_FIELD(clipChain, kVortanFieldAttrPrivate);
    // The last rect and its validity belong together: they are stored in the same step and are
    // what the targets are culled against.
    VORTAN_FIELD(lastClipRect, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastClipValid, kVortanFieldAttrPrivate);
    VORTAN_FIELD(forcePush, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetCanvasRect, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetRectTransform, kVortanMethodAttrPublic);
    VORTAN_METHOD(ApplyClipping, kVortanMethodSlot);
    VORTAN_METHOD(AddClipTarget, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveClipTarget, kVortanMethodAttrPublic);
    VORTAN_METHOD(IsHitLocationValid, kVortanMethodSlot);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasHierarchyChanged, kVortanMethodHook);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(MaskTreeUtil, kImage, "TavixEngine.UI", "MaskTreeUtil",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract | kVortanTypeAttrSealed)
    VORTAN_METHOD(IsSameOrAncestor, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(FindClipParentFor, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(CollectClipChain, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(NotifyRectMasksChanged, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(NotifyStencilChanged, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(FindSortRootTransform, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(CountStencilDepth, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

// --- IClipTarget's calls ----------------------------------------------------------------------------
TavixEngine::GameObject* IClipTarget::GetGameObjectOf(IClipTarget* target)
{
    // The static site is built on the first call and reused afterwards, so the slot is described
    // by name only once. The number beside the name matches the method's parameter count, here and
    // in the calls below, and has to change along with the signature.
    static DeclaredSlotSite s_Site{DeclaredSlot<IClipTarget>("GetGameObject", 0)};
    return CallDeclaredSlotAt<GameObject*>(s_Site, target);
}

void IClipTarget::RefreshClipParentOf(IClipTarget* target)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IClipTarget>("RefreshClipParent", 0)};
    CallDeclaredSlotAt<void>(s_Site, target);
}

TavixEngine::RectTransform* IClipTarget::GetRectTransformOf(IClipTarget* target)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IClipTarget>("GetRectTransform", 0)};
    return CallDeclaredSlotAt<RectTransform*>(s_Site, target);
}

void IClipTarget::CullAgainstOf(IClipTarget* target, Rect clipRect, bool validRect)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IClipTarget>("CullAgainst", 2)};
    // The argument types are spelled out so that they match the declared signature of the slot
    // exactly.
    CallDeclaredSlotAt<void, Rect, bool>(s_Site, target, clipRect, validRect);
}

void IClipTarget::SetClipRectOf(IClipTarget* target, Rect clipRect, bool validRect)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IClipTarget>("SetClipRect", 2)};
    CallDeclaredSlotAt<void, Rect, bool>(s_Site, target, clipRect, validRect);
}

// --- RectVertexClipper ------------------------------------------------------------------------------
RectVertexClipper::RectVertexClipper()
    : m_WorldCorners(System::ArrayOf<Vector3>::New(kCornerCount)), m_CanvasCorners(System::ArrayOf<Vector3>::New(kCornerCount))
{
}

TavixEngine::Rect RectVertexClipper::GetCanvasRect(RectTransform* transform, Canvas* canvas)
{
    // Without a live canvas there is no space to convert into. The empty rect then makes
    // FindClipRect report that there is no valid clip.
    if (!TavixEngine::Object::IsAlive(canvas))
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    VortanNotNull(transform)->GetWorldCorners(m_WorldCorners);
    Transform* canvasTransform = canvas->get_transform();
    // Corners go from world space into the canvas's local space, so position, rotation and scale
    // of the canvas itself drop out of the result.
    for (int32_t i = 0; i < kCornerCount; ++i)
        m_CanvasCorners->Data()[i] = canvasTransform->InverseTransformPoint(m_WorldCorners->Data()[i]);
    return RectOfCorners(m_CanvasCorners);
}

TavixEngine::Rect RectVertexClipper::RectOfCorners(System::ArrayOf<Vector3>* corners)
{
    // Corners 0 and 2 are diagonal opposites: (10, 20) and (110, 70) give a rect at (10, 20) sized
    // 100 by 50. Two corners describe the rect fully only while its sides run parallel to the
    // canvas axes.
    const Vector3 first = corners->Data()[0];
    const Vector3 opposite = corners->Data()[2];
    return Rect(first.x, first.y, opposite.x - first.x, opposite.y - first.y);
}

// --- ClipRectMath -----------------------------------------------------------------------------------
TavixEngine::Rect ClipRectMath::IntersectRects(Rect a, Rect b)
{
    const float xMin = std::max(a.GetXMin(), b.GetXMin());
    const float xMax = std::min(a.GetXMax(), b.GetXMax());
    const float yMin = std::max(a.GetYMin(), b.GetYMin());
    const float yMax = std::min(a.GetYMax(), b.GetYMax());
    // Rects that merely touch pass this test and give a zero width or height; rects that are apart
    // give the zero rect. For x, 0 to 100 and 60 to 160 overlap from 60 to 100, a width of 40.
    if (xMax >= xMin && yMax >= yMin)
        return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
    return Rect(0.0f, 0.0f, 0.0f, 0.0f);
}

TavixEngine::Rect ClipRectMath::FindClipRect(RectMaskList* masks, bool& valid)
{
    valid = false;
    if (masks == nullptr || masks->get_Count() == 0)
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    Rect r = masks->get_Item(0)->GetCanvasRect();
    // Once an intersection is empty, further masks cannot make it larger, so one mask lying apart
    // from the others makes the whole chain invalid.
    for (int32_t i = 0; i < masks->get_Count(); ++i)
        r = IntersectRects(r, masks->get_Item(i)->GetCanvasRect());
    // NaN sizes fail these tests too: such a rect is no clip.
    if (!(r.GetWidth() > 0.0f) || !(r.GetHeight() > 0.0f))
        return Rect(0.0f, 0.0f, 0.0f, 0.0f);
    valid = true;
    return Rect(r.GetXMin(), r.GetYMin(), r.GetXMax() - r.GetXMin(), r.GetYMax() - r.GetYMin());
}

// --- RectMask2D -------------------------------------------------------------------------------------
RectMask2D::RectMask2D()
    : m_VertexClipper(VortanNew<RectVertexClipper>()), clipTargets(VortanNew<TargetSet>()), clipChain(RectMaskList::New())
{
}

TavixEngine::RectTransform* RectMask2D::GetRectTransform()
{
    // Looked up on first use and kept, since GetCanvasRect needs it on every call.
    if (m_RectTransform == nullptr)
        m_RectTransform = VortanAs<RectTransform>(get_transform());
    return m_RectTransform;
}

TavixEngine::Rect RectMask2D::GetCanvasRect()
{
    auto* canvases = UiListPool<Canvas*>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    // The last entry is taken as the root, which relies on the search listing canvases from the
    // nearest outwards. It is read before the list goes back to the pool, where another caller may
    // reuse it.
    Canvas* root = canvases->get_Count() > 0 ? canvases->get_Item(canvases->get_Count() - 1) : nullptr;
    UiListPool<Canvas*>::Release(canvases);
    return m_VertexClipper->GetCanvasRect(GetRectTransform(), root);
}

void RectMask2D::ApplyClipping()
{
    if (chainDirty)
    {
        MaskTreeUtil::CollectClipChain(this, clipChain);
        chainDirty = false;
    }
    bool valid = true;
    const Rect rect = ClipRectMath::FindClipRect(clipChain, valid);
    // Validity needs no comparison of its own: a valid rect has a positive size and an invalid one
    // is always the zero rect, so a change of validity also changes the rect.
    const bool changed = rect.GetX() != lastClipRect.GetX() || rect.GetY() != lastClipRect.GetY() ||
                         rect.GetWidth() != lastClipRect.GetWidth() || rect.GetHeight() != lastClipRect.GetHeight();
    if (changed || forcePush)
    {
        // The clip rect is pushed before the culling loop, so a target is culled only after it has
        // been given the rect of the same pass.
        for (int32_t i = 0; i < clipTargets->get_Count(); ++i)
            IClipTarget::SetClipRectOf(clipTargets->get_Item(i), rect, valid);
        lastClipRect = rect;
        lastClipValid = valid;
    }
    // Culling runs even when the rect is unchanged, because a target may have moved in or out of
    // it since the last call.
    for (int32_t i = 0; i < clipTargets->get_Count(); ++i)
        IClipTarget::CullAgainstOf(clipTargets->get_Item(i), lastClipRect, lastClipValid);
}

void RectMask2D::AddClipTarget(IClipTarget* target)
{
    if (target == nullptr)
        return;
    chainDirty = true;
    // AddUnique keeps a target that registers twice from being clipped twice.
    clipTargets->AddUnique(target);
    // A new target has not received the current rect yet, and an unchanged rect alone would not be
    // pushed to it.
    forcePush = true;
}

void RectMask2D::RemoveClipTarget(IClipTarget* target)
{
    if (target == nullptr)
        return;
    chainDirty = true;
    // An invalid rect turns off this mask's clipping on the target. It has to be sent here,
    // because after removal ApplyClipping no longer reaches the target.
    IClipTarget::SetClipRectOf(target, Rect(0.0f, 0.0f, 0.0f, 0.0f), false);
    clipTargets->Remove(target);
    forcePush = true;
}

bool RectMask2D::IsHitLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    // A disabled mask does not clip, so it must not block hits outside its rect either.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(GetRectTransform(), screenPoint, eventCamera);
}

void RectMask2D::OnEnable()
{
    // OnDisable empties the chain, so it has to be collected again before the next clip rect is
    // worked out.
    chainDirty = true;
    ClipperTable::AddClipper(AsInterface<IClipSource>(this));
    MaskTreeUtil::NotifyRectMasksChanged(this);
}

void RectMask2D::OnDisable()
{
    clipTargets->Clear();
    clipChain->Clear();
    ClipperTable::RemoveClipper(AsInterface<IClipSource>(this));
    // Comes after the target list is cleared and the mask is unregistered, so the targets below
    // choose their clip parent anew when this mask no longer holds any.
    MaskTreeUtil::NotifyRectMasksChanged(this);
}

// --- MaskTreeUtil -----------------------------------------------------------------------------------
namespace
{
// Whether a canvas that sorts on its own lies between the mask and where the canvas list starts:
// such a canvas cuts the mask off from what is below it.
bool SortingCanvasBelow(System::Collections::Generic::List<TavixEngine::Canvas*>* canvases, RectMask2D* mask)
{
    for (int32_t k = canvases->get_Count() - 1; k >= 0; --k)
    {
        TavixEngine::Canvas* canvas = canvases->get_Item(k);
        // A canvas at or above the mask contains it and cuts nothing off. For a root canvas, a
        // mask, a sorting canvas and a graphic nested in that order, the root is passed over and
        // the sorting canvas returns true.
        if (!MaskTreeUtil::IsSameOrAncestor(canvas->get_transform(), mask->get_transform()) && canvas->get_overrideSorting())
            return true;
    }
    return false;
}
} // namespace

bool MaskTreeUtil::IsSameOrAncestor(Transform* ancestor, Transform* node)
{
    // A null on either side counts as unrelated. Otherwise the walk starts at the node itself, so
    // a transform matches itself.
    if (ancestor == nullptr || node == nullptr)
        return false;
    for (Transform* t = node; t != nullptr; t = t->GetParent())
        if (t == ancestor)
            return true;
    return false;
}

void MaskTreeUtil::CollectClipChain(RectMask2D* mask, RectMaskList* into)
{
    into->Clear();
    auto* masks = UiListPool<RectMask2D*>::Get();
    auto* canvases = UiListPool<Canvas*>::Get();
    mask->get_gameObject()->GetComponentsInParent<RectMask2D>(false, masks);
    if (masks->get_Count() > 0)
    {
        mask->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
        // Walks the list backwards, so the chain holds the masks in the reverse of search order.
        // The mask's own component is among the candidates, which is how its own rect enters the
        // intersection.
        for (int32_t i = masks->get_Count() - 1; i >= 0; --i)
        {
            RectMask2D* candidate = masks->get_Item(i);
            // A mask that is not live, or that a sorting canvas separates from this one, is left
            // out and does not narrow the clip rect. The search goes on, since others may still
            // count.
            if (!candidate->IsLive() || SortingCanvasBelow(canvases, candidate))
                continue;
            into->Add(candidate);
        }
    }
    UiListPool<RectMask2D*>::Release(masks);
    UiListPool<Canvas*>::Release(canvases);
}

RectMask2D* MaskTreeUtil::FindClipParentFor(IClipTarget* target)
{
    auto* masks = UiListPool<RectMask2D*>::Get();
    auto* canvases = UiListPool<Canvas*>::Get();
    RectTransform* transform = IClipTarget::GetRectTransformOf(target);
    GameObject* targetObject = IClipTarget::GetGameObjectOf(target);
    transform->get_gameObject()->GetComponentsInParent<RectMask2D>(false, masks);
    RectMask2D* parent = nullptr;
    for (int32_t i = 0; i < masks->get_Count(); ++i)
    {
        RectMask2D* candidate = masks->get_Item(i);
        // A mask never clips a graphic on its own object.
        if (candidate->get_gameObject() == targetObject || !candidate->IsLive())
            continue;
        // Canvases are searched from the target, not from the mask, so that a sorting canvas
        // between the two is found.
        transform->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
        if (!SortingCanvasBelow(canvases, candidate))
            parent = candidate;
        // Only the first eligible mask is considered. A sorting canvas that cuts it off also lies
        // below the masks further out, so going on could not find a parent; the result then stays
        // null.
        break;
    }
    UiListPool<RectMask2D*>::Release(masks);
    UiListPool<Canvas*>::Release(canvases);
    return parent;
}

void MaskTreeUtil::NotifyRectMasksChanged(Component* changed)
{
    auto* components = UiListPool<Component*>::Get();
    changed->get_gameObject()->GetComponentsInChildren<Component>(false, components);
    GameObject* own = changed->get_gameObject();
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Component* component = components->get_Item(i);
        // Targets on the changed object itself are passed over, in line with FindClipParentFor,
        // which never picks a mask on the target's own object.
        if (!TavixEngine::Object::IsAlive(component) || component->get_gameObject() == own)
            continue;
        // The cast serves only as a type test, so components that are not clip targets are
        // ignored; the call itself goes through the interface.
        if (VortanAs<IClipTarget>(component) != nullptr)
            IClipTarget::RefreshClipParentOf(AsInterface<IClipTarget>(component));
    }
    UiListPool<Component*>::Release(components);
}
