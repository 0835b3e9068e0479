/*
 * Lets a graphic be cut by stencil masks and by rectangular clippers. Changes in the hierarchy,
 * the enabled state or the masking setting mark the stencil depth stale, look up the clip parent
 * again and dirty the material. The depth is recounted when the material is next asked for, and
 * decides which stencil bits the graphic is tested against. The clip parent works through the clip
 * target methods, which cull the whole graphic or set a clip rectangle on its canvas renderer. The
 * graphic holds one stencil material and one clip registration at a time, and gives both up when
 * disabled.
 */
#include "Scripts/UI/Core/MaskAwareGraphic.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Core/ComponentLookup.h"
#include "Scripts/UI/Core/Mask.h"
#include "Scripts/UI/Core/StencilMaterialCache.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(CullStateChangedEvent, kImage, "TavixEngine.UI", "CullStateChangedEvent",
                   kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(MaskAwareGraphic, kImage, "TavixEngine.UI", "MaskAwareGraphic",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_IMPLEMENTS(IMaterialOverrider);
    VORTAN_IMPLEMENTS(IClipTarget);
    VORTAN_IMPLEMENTS(IMaskTarget);
    // This setting and the cull event carry SerializeField; the fields after them are working
    // state.
    VORTAN_FIELD(takesPartInMasking, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(onCullChanged, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(stencilDirty, kVortanFieldAttrFamily);
    VORTAN_FIELD(stencilMaterial, kVortanFieldAttrFamily);
    VORTAN_FIELD(clipParent, kVortanFieldAttrPrivate);
    VORTAN_FIELD(stencilDepth, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_Corners, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_METHOD(GetTakesPartInMasking, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTakesPartInMasking, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_onCullChanged, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_onCullChanged, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(OverrideMaterial, kVortanMethodSlot);
    VORTAN_METHOD(RefreshMasking, kVortanMethodSlot);
    VORTAN_METHOD(GetGameObject, kVortanMethodSlot);
    VORTAN_METHOD(RefreshClipParent, kVortanMethodSlot);
    VORTAN_METHOD(CullAgainst, kVortanMethodSlot);
    VORTAN_METHOD(SetClipRect, kVortanMethodSlot);
    VORTAN_METHOD(GetClipRectInRootCanvas, kVortanMethodAttrPrivate);
    VORTAN_METHOD(UpdateCullState, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FindClipParent, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasHierarchyChanged, kVortanMethodHook);
VORTAN_CLASS_END()

MaskAwareGraphic::MaskAwareGraphic()
    : onCullChanged(VortanNew<CullStateChangedEvent>()), m_Corners(System::ArrayOf<Vector3>::New(RectVertexClipper::kCornerCount))
{
}

void MaskAwareGraphic::SetTakesPartInMasking(bool value)
{
    if (takesPartInMasking == value)
        return;
    // The new value must be stored before FindClipParent runs, which reads it to decide between
    // joining a clip parent and leaving it.
    takesPartInMasking = value;
    stencilDirty = true;
    FindClipParent();
    MarkMaterialDirtyOf(this);
}

// Counts the masks above if the depth is stale, then swaps the base material for one that draws
// where all their bits are set. With no mask above, the base material is returned.
TavixEngine::Material* MaskAwareGraphic::OverrideMaterial(Material* baseMaterial)
{
    if (stencilDirty)
    {
        Transform* root = MaskTreeUtil::FindSortRootTransform(get_transform());
        // A graphic that opts out gets depth 0 without a walk up the tree and so draws unmasked.
        stencilDepth = takesPartInMasking ? MaskTreeUtil::CountStencilDepth(get_transform(), root) : 0;
        stencilDirty = false;
    }
    Mask* ownMask = get_gameObject()->GetComponentOfType<Mask>();
    // A graphic that is itself a live mask draws with its mask's material instead.
    if (stencilDepth <= 0 || (TavixEngine::Object::IsAlive(ownMask) && ownMask->IsLive()))
        return baseMaterial;
    // One bit for each mask above: depth 3 gives 7. Depth 0 has already returned, and the & 31
    // keeps the shift within the width of the type.
    const int32_t bits = (1 << (stencilDepth & 31)) - 1;
    // The read mask covers the bits and the write mask is 0, so the graphic is tested but leaves
    // the stencil as it was. Acquiring before releasing keeps a material that is both old and new
    // held.
    Material* tested = StencilMaterialCache::Acquire(baseMaterial, bits, StencilState::kKeep, StencilState::kEqual,
                                                     StencilState::kAllColors, bits, 0);
    StencilMaterialCache::Release(stencilMaterial);
    stencilMaterial = tested;
    return stencilMaterial;
}

void MaskAwareGraphic::RefreshMasking()
{
    // This marks the depth stale without counting, so several notices before the next material
    // request cost one recount.
    stencilDirty = true;
    MarkMaterialDirtyOf(this);
}

void MaskAwareGraphic::CullAgainst(Rect clipRect, bool validRect)
{
    // A graphic that has not moved keeps its last cull state.
    if (!GetCanvasRenderer()->get_hasMoved())
        return;
    // An invalid clip rectangle means nothing can be visible, so the graphic is culled without
    // comparing.
    if (!validRect)
    {
        UpdateCullState(true);
        return;
    }
    // Touching rects do not overlap; an inverted rect still counts by its area.
    UpdateCullState(!clipRect.OverlapsInverse(GetClipRectInRootCanvas(), true));
}

void MaskAwareGraphic::SetClipRect(Rect clipRect, bool validRect)
{
    // Dropping an invalid rectangle must also turn clipping off, or the renderer would go on using
    // the previous one.
    if (validRect)
        GetCanvasRenderer()->EnableRectClipping(clipRect);
    else
        GetCanvasRenderer()->DisableRectClipping();
}

TavixEngine::Rect MaskAwareGraphic::GetClipRectInRootCanvas()
{
    // The corners go from world space into the root canvas's space, where they are compared with
    // the clip rectangle. The array is a reused member, overwritten on each call. Without a live
    // canvas they stay in world space.
    GetRectTransform()->GetWorldCorners(m_Corners);
    Canvas* canvas = GetCanvas();
    if (TavixEngine::Object::IsAlive(canvas))
    {
        Transform* root = canvas->get_rootCanvas()->get_transform();
        for (int32_t i = 0; i < RectVertexClipper::kCornerCount; ++i)
            m_Corners->Data()[i] = root->InverseTransformPoint(m_Corners->Data()[i]);
    }
    return RectVertexClipper::RectOfCorners(m_Corners);
}

void MaskAwareGraphic::UpdateCullState(bool cull)
{
    CanvasRenderer* renderer = GetCanvasRenderer();
    // Read before the new value is set, so listeners are called and vertices rebuilt on a real
    // change alone.
    const bool old = renderer->get_cull();
    renderer->set_cull(cull);
    if (old == cull)
        return;
    onCullChanged->Invoke(cull);
    MarkVerticesDirtyOf(this);
}

void MaskAwareGraphic::FindClipParent()
{
    RectMask2D* found = nullptr;
    // When the graphic opts out or is not live, found stays null, and the code below then serves
    // to unregister it.
    if (takesPartInMasking && IsLive())
        found = MaskTreeUtil::FindClipParentFor(AsInterface<IClipTarget>(this));
    // The old parent is left if it is no longer the right one or no longer live. Culling is lifted
    // as well, because that parent will not update this graphic again and it could stay hidden.
    if (TavixEngine::Object::IsAlive(clipParent) && (found != clipParent || !clipParent->IsLive()))
    {
        clipParent->RemoveClipTarget(AsInterface<IClipTarget>(this));
        UpdateCullState(false);
    }
    // This also runs when the parent is unchanged, so the registration is requested again on each
    // call.
    if (TavixEngine::Object::IsAlive(found) && found->IsLive())
        found->AddClipTarget(AsInterface<IClipTarget>(this));
    clipParent = found;
}

void MaskAwareGraphic::OnEnable()
{
    Graphic::OnEnable();
    stencilDirty = true;
    FindClipParent();
    MarkMaterialDirtyOf(this);
    // CountStencilDepth counts a mask only while its graphic is live, so enabling this graphic can
    // add a level for everything below it.
    if (TavixEngine::Object::IsAlive(get_gameObject()->GetComponentOfType<Mask>()))
        MaskTreeUtil::NotifyStencilChanged(this);
}

// The base class goes first, so that FindClipParent finds the graphic no longer live and takes it
// off its clip parent. The stencil material is then released and cleared, which keeps it from
// being released twice.
void MaskAwareGraphic::OnDisable()
{
    Graphic::OnDisable();
    stencilDirty = true;
    MarkMaterialDirtyOf(this);
    FindClipParent();
    StencilMaterialCache::Release(stencilMaterial);
    stencilMaterial = nullptr;
    // Without its graphic the mask here stops counting, so the graphics below must recount their
    // depth.
    if (TavixEngine::Object::IsAlive(get_gameObject()->GetComponentOfType<Mask>()))
        MaskTreeUtil::NotifyStencilChanged(this);
}

// Moving under another parent or canvas can change both the masks above and the clip parent. A
// graphic that is not live skips this, since OnEnable does the same work later.
void MaskAwareGraphic::HierarchyChanged()
{
    if (!IsLive())
        return;
    stencilDirty = true;
    FindClipParent();
    MarkMaterialDirtyOf(this);
}

void MaskAwareGraphic::OnTransformParentChanged()
{
    Graphic::OnTransformParentChanged();
    HierarchyChanged();
}

void MaskAwareGraphic::OnCanvasHierarchyChanged()
{
    Graphic::OnCanvasHierarchyChanged();
    HierarchyChanged();
}
