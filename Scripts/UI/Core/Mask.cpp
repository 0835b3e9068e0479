/*
 * Gives a mask its stencil materials and tells the graphics below it when the nesting changes.
 * When the mask's graphic asks for its material, the mask counts the active masks above it, claims
 * the stencil bit for that depth, and sets up one material that writes the bit and one that
 * removes it again. Enabling or disabling a mask dirties its own graphic and has the components
 * below it recount their depth. Both materials are acquired from StencilMaterialCache and must be
 * released there. The tree queries at the end are shared with the graphics that are tested against
 * the mask.
 */
#include "Scripts/UI/Core/Mask.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/UI/Core/ComponentLookup.h"
#include "Scripts/UI/Core/RectClipping.h"
#include "Scripts/UI/Core/StencilMaterialCache.h"
#include "Scripts/UI/EventSystem/DeclaredSlots.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine::UI;

// The name and the empty parameter list must stay in step with the lookup in RefreshMaskingOf,
// which finds the slot by the string and an argument count of 0.
VORTAN_CLASS_BEGIN(IMaskTarget, kImage, "TavixEngine.UI", "IMaskTarget",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(RefreshMasking, void(), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Mask, kImage, "TavixEngine.UI", "Mask", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "UI/Mask");
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::RectTransform::StaticClass());
    VORTAN_IMPLEMENTS(IMaterialOverrider);
    VORTAN_IMPLEMENTS(IHitLocationFilter);
    VORTAN_FIELD(showMaskGraphic, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    // Unlike showMaskGraphic, these carry no SerializeField: they are looked up or acquired again
    // at run time.
    VORTAN_FIELD(m_RectTransform, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Graphic, kVortanFieldAttrPrivate);
    VORTAN_FIELD(maskMaterial, kVortanFieldAttrPrivate);
    VORTAN_FIELD(unmaskMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(IsMaskActive, kVortanMethodSlot);
    VORTAN_METHOD(OnSiblingGraphicEnabledDisabled, kVortanMethodSlot);
    VORTAN_METHOD(IsHitLocationValid, kVortanMethodSlot);
    VORTAN_METHOD(OverrideMaterial, kVortanMethodSlot);
    VORTAN_METHOD(GetShowMaskGraphic, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetShowMaskGraphic, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetGraphic, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetRectTransform, kVortanMethodAttrPublic);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
VORTAN_CLASS_END()

void IMaskTarget::RefreshMaskingOf(Component* target)
{
    // The call site is static, so the slot description is built once. The target must implement
    // IMaskTarget; NotifyStencilChanged checks that before calling.
    static DeclaredSlotSite s_Site{DeclaredSlot<IMaskTarget>("RefreshMasking", 0)};
    CallDeclaredSlotAt<void>(s_Site, target);
}

// --- Mask -------------------------------------------------------------------------------------------
TavixEngine::UI::Graphic* Mask::GetGraphic()
{
    // Found on first use and kept. While there is no graphic the search repeats on each call, and
    // the result may be null, so callers test it with IsAlive.
    if (m_Graphic == nullptr)
        m_Graphic = get_gameObject()->GetComponentOfType<Graphic>();
    return m_Graphic;
}

TavixEngine::RectTransform* Mask::GetRectTransform()
{
    if (m_RectTransform == nullptr)
        m_RectTransform = VortanAs<RectTransform>(get_transform());
    return m_RectTransform;
}

bool Mask::IsMaskActive()
{
    // A mask without a graphic has no shape to write. Whether that graphic is itself live is not
    // asked here; CountStencilDepth tests it separately.
    return IsLive() && TavixEngine::Object::IsAlive(GetGraphic());
}

void Mask::SetShowMaskGraphic(bool value)
{
    if (showMaskGraphic == value)
        return;
    showMaskGraphic = value;
    // The choice is part of the stencil material's colour mask, so it takes effect when the
    // graphic asks for its material again.
    if (TavixEngine::Object::IsAlive(GetGraphic()))
        Graphic::MarkMaterialDirtyOf(GetGraphic());
}

bool Mask::IsHitLocationValid(Vector2 screenPoint, Camera* eventCamera)
{
    // A mask that is not active filters nothing, so any point passes.
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(GetRectTransform(), screenPoint, eventCamera);
}

// Returns the material that draws the mask's graphic and writes its stencil bit, and puts the
// material that undoes the write on the canvas renderer. An inactive mask, or one nested too deep,
// hands back the base material.
TavixEngine::Material* Mask::OverrideMaterial(Material* baseMaterial)
{
    if (!VortanCallVirtual<&Mask::IsMaskActive>(this))
        return baseMaterial;
    // Depth is counted up to the canvas that sets the sorting, so masks above that canvas do not
    // use up bits.
    Transform* root = MaskTreeUtil::FindSortRootTransform(get_transform());
    const int32_t depth = MaskTreeUtil::CountStencilDepth(get_transform(), root);
    if (depth >= kDepthLimit)
    {
        Debug::LogErrorWithContext(System::String::New("Masks nested 8 or more deep have no stencil bit left: "
                                                       "this mask does not mask"),
                                   get_gameObject());
        return baseMaterial;
    }
    // The depth selects the bit: at depth 2 it is 4, the bits below are 3 and the two together 7.
    const int32_t bit = 1 << depth;
    // A hidden mask graphic still writes the stencil; just its colour output is turned off.
    const int32_t colour = showMaskGraphic ? StencilState::kAllColors : StencilState::kNoColor;
    CanvasRenderer* renderer = GetGraphic()->GetCanvasRenderer();
    Material* write = nullptr;
    Material* pop = nullptr;
    if (depth == 0)
    {
        // The outermost mask has nothing to test against, so it writes 1 wherever it draws. The
        // new material is acquired before the old one is released, so a material that serves as
        // both stays held throughout.
        write = StencilMaterialCache::Acquire(baseMaterial, 1, StencilState::kReplace, StencilState::kAlways, colour);
        StencilMaterialCache::Release(maskMaterial);
        // Undoing the outermost mask sets the stencil back to zero, without touching the colour.
        pop = StencilMaterialCache::Acquire(baseMaterial, 1, StencilState::kZero, StencilState::kAlways, StencilState::kNoColor);
    }
    else
    {
        const int32_t below = bit - 1;
        // A nested mask draws where the masks above have all written. At depth 2 it compares the
        // lower bits with 3 and writes 7, so its shape is the overlap with its parents.
        write = StencilMaterialCache::Acquire(baseMaterial, bit | below, StencilState::kReplace, StencilState::kEqual, colour,
                                              below, bit | below);
        StencilMaterialCache::Release(maskMaterial);
        renderer->set_hasPopInstruction(true);
        // The undo pass writes the lower bits alone over the same two masks: 7 goes back to 3, and
        // the parents' masking holds for what is drawn next.
        pop = StencilMaterialCache::Acquire(baseMaterial, below, StencilState::kReplace, StencilState::kEqual,
                                            StencilState::kNoColor, below, bit | below);
    }
    maskMaterial = write;
    // The field still holds the previous undo material here, so it must be released before it is
    // overwritten.
    StencilMaterialCache::Release(unmaskMaterial);
    unmaskMaterial = pop;
    renderer->set_popMaterialCount(1);
    renderer->SetPopMaterial(unmaskMaterial, 0);
    return maskMaterial;
}

// Marking the material dirty makes the graphic ask OverrideMaterial again, now with this mask
// active. The components below must then recount, as their depth has grown by one.
void Mask::OnEnable()
{
    if (Graphic* graphic = GetGraphic(); TavixEngine::Object::IsAlive(graphic))
    {
        graphic->GetCanvasRenderer()->set_hasPopInstruction(true);
        Graphic::MarkMaterialDirtyOf(graphic);
    }
    MaskTreeUtil::NotifyStencilChanged(this);
}

// The renderer drops its undo material before the materials are released. Clearing the fields
// afterwards keeps a later release from giving the same material back twice.
void Mask::OnDisable()
{
    if (Graphic* graphic = GetGraphic(); TavixEngine::Object::IsAlive(graphic))
    {
        Graphic::MarkMaterialDirtyOf(graphic);
        graphic->GetCanvasRenderer()->set_hasPopInstruction(false);
        graphic->GetCanvasRenderer()->set_popMaterialCount(0);
    }
    StencilMaterialCache::Release(maskMaterial);
    maskMaterial = nullptr;
    StencilMaterialCache::Release(unmaskMaterial);
    unmaskMaterial = nullptr;
    MaskTreeUtil::NotifyStencilChanged(this);
}

// --- MaskTreeUtil's stencil queries -----------------------------------------------------------------
void MaskTreeUtil::NotifyStencilChanged(Component* changed)
{
    // The list is borrowed from a pool, so it must be handed back at the end and not kept.
    auto* components = UiListPool<Component*>::Get();
    GameObject* own = changed->get_gameObject();
    own->GetComponentsInChildren<Component>(false, components);
    for (int32_t i = 0; i < components->get_Count(); ++i)
    {
        Component* component = components->get_Item(i);
        // Components on the changed object itself are passed over: the callers mark their own
        // graphic dirty, and a mask does not count towards its own object's depth.
        if (!TavixEngine::Object::IsAlive(component) || component->get_gameObject() == own)
            continue;
        if (VortanAs<IMaskTarget>(component) != nullptr)
            IMaskTarget::RefreshMaskingOf(component);
    }
    UiListPool<Component*>::Release(components);
}

TavixEngine::Transform* MaskTreeUtil::FindSortRootTransform(Transform* start)
{
    // The first listed canvas that overrides sorting wins; if none does, the last one listed is
    // used. Without any canvas the result is null.
    auto* canvases = UiListPool<Canvas*>::Get();
    start->get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    Canvas* root = nullptr;
    for (int32_t i = 0; i < canvases->get_Count(); ++i)
    {
        root = canvases->get_Item(i);
        if (root->get_overrideSorting())
            break;
    }
    UiListPool<Canvas*>::Release(canvases);
    return root != nullptr ? root->get_transform() : nullptr;
}

int32_t MaskTreeUtil::CountStencilDepth(Transform* start, Transform* stopAfter)
{
    // An object that is itself the sorting root has no masks above it that count.
    if (start == stopAfter)
        return 0;
    auto* masks = UiListPool<Mask*>::Get();
    int32_t depth = 0;
    // The walk starts at the parent, so a mask on the object itself is left out. With a null
    // stopAfter it runs to the top of the tree.
    for (Transform* node = start->GetParent(); node != nullptr; node = node->GetParent())
    {
        masks->Clear();
        node->get_gameObject()->GetComponentsIntoList<Mask>(masks);
        for (int32_t i = 0; i < masks->get_Count(); ++i)
        {
            Mask* mask = masks->get_Item(i);
            // A mask counts if it is active and its graphic is live, since a graphic that is not
            // drawn writes no stencil.
            if (TavixEngine::Object::IsAlive(mask) && VortanCallVirtual<&Mask::IsMaskActive>(mask) &&
                mask->GetGraphic()->IsLive())
            {
                ++depth;
                // An object adds at most one level, however many masks it carries.
                break;
            }
        }
        // Tested after the node's masks were counted, so a mask on the sorting root itself is
        // included.
        if (node == stopAfter)
            break;
    }
    UiListPool<Mask*>::Release(masks);
    return depth;
}
