/*
 * Turns a visible UI element's rectangle, colour, material and texture into what its canvas
 * renderer draws, and answers whether a screen point hits it. Changes only set a dirty flag and
 * queue the graphic; the rebuild queue later calls RunRebuildPhase, which uploads geometry and
 * material in GraphicMain. GraphicTable keeps the graphics of each canvas, and the enable, disable
 * and reparenting hooks keep it in step with the cached canvas. The work mesh, vertex helper,
 * default material and white texture are shared by all graphics, so mesh data must reach the
 * renderer before the next graphic is built.
 */
#include "Scripts/UI/Core/Graphic.h"

#include <cmath>
#include <string>
#include <string_view>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/RectTransformUtility.h"
#include "Scripts/UI/Core/ComponentLookup.h"
#include "Scripts/UI/Layout/LayoutRebuild.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

VORTAN_CLASS_BEGIN(IMeshModifier, UI::kImage, "TavixEngine.UI", "IMeshModifier",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(ModifyMesh, void(Mesh*), kVortanMethodAttrPublic);
    // Same name and same parameter count as the entry above, so only the parameter's class tells
    // the two apart; DeclaredOverload relies on that.
    VORTAN_ABSTRACT_METHOD(ModifyMesh, void(VertexHelper*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(IMaterialOverrider, UI::kImage, "TavixEngine.UI", "IMaterialOverrider",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(OverrideMaterial, Material*(Material*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(IHitLocationFilter, UI::kImage, "TavixEngine.UI", "IHitLocationFilter",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(IsHitLocationValid, bool(Vector2, Camera*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GraphicTable, UI::kImage, "TavixEngine.UI", "GraphicTable", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Graphics, kVortanFieldAttrPrivate | kVortanFieldAttrInitOnly);
    VORTAN_STATIC_FIELD(s_Instance, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_EmptyList, kVortanFieldAttrPrivate);
    VORTAN_METHOD(AddGraphic, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(RemoveGraphic, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(GetGraphicsOf, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Graphic, UI::kImage, "TavixEngine.UI", "Graphic", kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_IMPLEMENTS(IRebuildable);
    VORTAN_FIELD(material, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(material, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Mat");
    VORTAN_FIELD(vertexColor, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(acceptsRaycasts, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD(m_RectTransform, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_CanvasRenderer, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_Canvas, kVortanFieldAttrPrivate);
    VORTAN_FIELD(verticesDirty, kVortanFieldAttrPrivate);
    VORTAN_FIELD(materialDirty, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_OnDirtyLayout, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_OnDirtyVertices, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_OnDirtyMaterial, kVortanFieldAttrFamily);
    VORTAN_FIELD(m_ColorTweenRunner, kVortanFieldAttrPrivate);
    VORTAN_FIELD(useLegacyMeshFill, kVortanFieldAttrFamily);
    VORTAN_STATIC_FIELD(s_DefaultUi, kVortanFieldAttrFamily);
    VORTAN_STATIC_FIELD(s_WhiteTexture, kVortanFieldAttrFamily);
    VORTAN_STATIC_FIELD(s_WorkMesh, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_VertexHelper, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetVertexColor, kVortanMethodSlot);
    VORTAN_METHOD(SetVertexColor, kVortanMethodSlot);
    VORTAN_METHOD(GetAcceptsRaycasts, kVortanMethodSlot);
    VORTAN_METHOD(SetAcceptsRaycasts, kVortanMethodSlot);
    VORTAN_METHOD(MarkAllDirty, kVortanMethodSlot);
    VORTAN_METHOD(MarkLayoutDirty, kVortanMethodSlot);
    VORTAN_METHOD(MarkVerticesDirty, kVortanMethodSlot);
    VORTAN_METHOD(MarkMaterialDirty, kVortanMethodSlot);
    VORTAN_METHOD(GetDefaultMaterial, kVortanMethodSlot);
    VORTAN_METHOD(GetMaterial, kVortanMethodSlot);
    VORTAN_METHOD(SetMaterial, kVortanMethodSlot);
    VORTAN_METHOD(GetRenderMaterial, kVortanMethodSlot);
    VORTAN_METHOD(GetMainTexture, kVortanMethodSlot);
    VORTAN_METHOD(RunRebuildPhase, kVortanMethodSlot);
    VORTAN_METHOD(OnLayoutPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(OnGraphicPhasesDone, kVortanMethodSlot);
    VORTAN_METHOD(UploadMaterial, kVortanMethodHook);
    VORTAN_METHOD(UploadGeometry, kVortanMethodHook);
    VORTAN_METHOD(OnFillVBO, kVortanMethodHook);
    VORTAN_METHOD_OVERLOAD(OnPopulateMesh, void (ThisClass::*)(Mesh*), kVortanMethodHook);
    VORTAN_METHOD_OVERLOAD(OnPopulateMesh, void (ThisClass::*)(VertexHelper*), kVortanMethodHook);
    VORTAN_METHOD_ATTRIBUTE(OnFillVBO, System::ObsoleteAttribute, "Use OnPopulateMesh instead.");
    VORTAN_METHOD_ATTRIBUTE(OnPopulateMesh, System::ObsoleteAttribute, "Use OnPopulateMesh(VertexHelper vh) instead.");
    VORTAN_METHOD(MatchNativeSize, kVortanMethodSlot);
    VORTAN_METHOD(HitTest, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(FadeToColor, void (ThisClass::*)(Color, float, bool, bool), kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(FadeToColor, void (ThisClass::*)(Color, float, bool, bool, bool), kVortanMethodSlot);
    VORTAN_METHOD(FadeToAlpha, kVortanMethodSlot);
    VORTAN_METHOD(GetOwnerTransform, kVortanMethodSlot);
    VORTAN_METHOD(IsDestroyedElement, kVortanMethodSlot);
    VORTAN_METHOD(GetDepth, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetRectTransform, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetCanvas, kVortanMethodAttrPublic);
    VORTAN_METHOD(FindCanvas, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetCanvasRenderer, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetPixelSnappedRect, kVortanMethodAttrPublic);
    VORTAN_METHOD(SnapPointToPixels, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddLayoutDirtyListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveLayoutDirtyListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddVerticesDirtyListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveVerticesDirtyListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(AddMaterialDirtyListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveMaterialDirtyListener, kVortanMethodAttrPublic);
    VORTAN_METHOD(DefaultUiMaterial, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(SharedWorkMesh, kVortanMethodAttrFamily | kVortanMethodAttrStatic);
    VORTAN_METHOD(AlphaOnlyColor, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
    VORTAN_METHOD(OnRectTransformDimensionsChange, kVortanMethodHook);
    VORTAN_METHOD(OnBeforeTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnTransformParentChanged, kVortanMethodHook);
    VORTAN_METHOD(OnCanvasHierarchyChanged, kVortanMethodHook);
    VORTAN_METHOD(OnDidApplyAnimationProperties, kVortanMethodHook);
VORTAN_CLASS_END()

// --- the component interfaces' calls ----------------------------------------------------------------
namespace
{
// The one-parameter overload of the interface's operation that takes the given class.
template <class Interface>
VortanMethod* DeclaredOverload(const char* name, VortanClass* parameterClass)
{
    // A lookup by name and parameter count would match both ModifyMesh declarations, so the
    // parameter's class is compared as well. If nothing matches, a missing-method error is raised
    // and no null is returned.
    void* iterator = nullptr;
    while (VortanMethod* method = VortanApiClassGetMethods(Interface::StaticClass(), &iterator))
    {
        if (std::string_view(VortanApiMethodGetName(method)) == name && VortanApiMethodGetParamCount(method) == 1 &&
            VortanApiClassFromType(VortanApiMethodGetParamType(method, 0)) == parameterClass)
            return method;
    }
    VortanRaiseMissingMethod((std::string(VortanClassFullName(Interface::StaticClass())) + "::" + name).c_str());
}
} // namespace

void IMeshModifier::ModifyMeshOf(Component* modifier, Mesh* mesh)
{
    static DeclaredSlotSite s_Site{DeclaredOverload<IMeshModifier>("ModifyMesh", Mesh::StaticClass())};
    CallDeclaredSlotAt<void, Mesh*>(s_Site, modifier, mesh);
}

void IMeshModifier::ModifyMeshOf(Component* modifier, VertexHelper* helper)
{
    static DeclaredSlotSite s_Site{DeclaredOverload<IMeshModifier>("ModifyMesh", VertexHelper::StaticClass())};
    CallDeclaredSlotAt<void, VertexHelper*>(s_Site, modifier, helper);
}

Material* IMaterialOverrider::OverrideMaterialOf(Component* overrider, Material* baseMaterial)
{
    static DeclaredSlotSite s_Site{DeclaredSlot<IMaterialOverrider>("OverrideMaterial", 1)};
    return CallDeclaredSlotAt<Material*, Material*>(s_Site, overrider, baseMaterial);
}

bool IHitLocationFilter::IsHitLocationValidOf(Component* filter, Vector2 screenPoint, Camera* eventCamera)
{
    // The engine's canvas group answers from C++: it is no script class.
    if (auto* group = VortanAs<CanvasGroup>(filter))
        return group->AcceptsRaycastAt(screenPoint, eventCamera);
    // Reached only by script filters, since a CanvasGroup has already been answered above. The 2
    // is the parameter count: point and camera.
    static DeclaredSlotSite s_Site{DeclaredSlot<IHitLocationFilter>("IsHitLocationValid", 2)};
    return CallDeclaredSlotAt<bool, Vector2, Camera*>(s_Site, filter, screenPoint, eventCamera);
}

namespace
{
bool IsHitFilter(Component* component)
{
    // Accepts the same two kinds of component that IsHitLocationValidOf can call. HitTest must ask
    // this first, because any other component has no slot to call.
    return VortanAs<CanvasGroup>(component) != nullptr || VortanAs<IHitLocationFilter>(component) != nullptr;
}
} // namespace

// --- GraphicTable -----------------------------------------------------------------------------------
GraphicTable* GraphicTable::GetInstance()
{
    if (s_Instance == nullptr)
        s_Instance = VortanNew<GraphicTable>();
    return s_Instance;
}

void GraphicTable::AddGraphic(Canvas* canvas, Graphic* graphic)
{
    // A graphic outside any live canvas is not listed at all; it is added later, when one of the
    // hooks finds a canvas.
    if (!TavixEngine::Object::IsAlive(canvas))
        return;
    GraphicList* list = nullptr;
    if (!GetInstance()->m_Graphics->TryGetValue(canvas, list))
    {
        list = VortanNew<GraphicList>();
        GetInstance()->m_Graphics->Add(canvas, list);
    }
    // OnEnable and the reparenting hooks may add the same graphic more than once, and AddUnique
    // keeps it to one entry.
    list->AddUnique(graphic);
}

void GraphicTable::RemoveGraphic(Canvas* canvas, Graphic* graphic)
{
    if (!TavixEngine::Object::IsAlive(canvas))
        return;
    GraphicList* list = nullptr;
    // An emptied list stays in the table and is used again by the next AddGraphic for that canvas.
    if (GetInstance()->m_Graphics->TryGetValue(canvas, list))
        list->Remove(graphic);
}

GraphicList* GraphicTable::GetGraphicsOf(Canvas* canvas)
{
    // The caller gets the table's own list and no copy, so it changes as graphics come and go.
    GraphicList* list = nullptr;
    if (canvas != nullptr && GetInstance()->m_Graphics->TryGetValue(canvas, list))
        return list;
    // One empty list serves every canvas without graphics. Callers must not add to it, or the
    // entry would show up for all of those canvases.
    if (s_EmptyList == nullptr)
        s_EmptyList = VortanNew<GraphicList>();
    return s_EmptyList;
}

// --- Graphic: construction, state and marks ---------------------------------------------------------
Graphic::Graphic()
{
    if (m_ColorTweenRunner == nullptr)
        m_ColorTweenRunner = VortanNew<ColorTweenRunner>();
    // FadeToColor uses the runner without a null check, so it has to exist and know its owner from
    // construction on.
    m_ColorTweenRunner->Init(this);
    // Geometry goes through GenerateMeshLegacy unless a subclass turns this off.
    useLegacyMeshFill = true;
}

void Graphic::SetVertexColor(Color value)
{
    // Assigning the colour the graphic already has queues no rebuild.
    if (EventSystems::ValueAssign::AssignColorIfChanged(vertexColor, value))
        MarkVerticesDirtyOf(this);
}

void Graphic::Notify(Listener* listener)
{
    // The slot is null until a listener is added, and again once the last one is removed.
    if (listener != nullptr)
        listener->Invoke();
}

void Graphic::MarkAllDirty()
{
    // All three go through virtual calls, so a subclass that overrides one mark is respected here
    // as well.
    VortanCallVirtual<&Graphic::MarkLayoutDirty>(this);
    VortanCallVirtual<&Graphic::MarkVerticesDirty>(this);
    VortanCallVirtual<&Graphic::MarkMaterialDirty>(this);
}

void Graphic::MarkLayoutDirty()
{
    // A graphic that is not live drops the mark. Nothing is lost, because OnEnable marks
    // everything dirty.
    if (!IsLiveOf(this))
        return;
    // Layout is asked for on the rect transform through the layout job; the graphic does not enter
    // the layout queue itself.
    LayoutRebuildJob::MarkForRebuild(GetRectTransform());
    Notify(m_OnDirtyLayout);
}

void Graphic::MarkVerticesDirty()
{
    if (!IsLiveOf(this))
        return;
    // The queue knows only the element, not what changed. The flag tells RunRebuildPhase which
    // upload is due, so it has to be set as well.
    verticesDirty = true;
    CanvasRebuildQueue::QueueForGraphic(AsRebuildable(this));
    Notify(m_OnDirtyVertices);
}

void Graphic::MarkMaterialDirty()
{
    if (!IsLiveOf(this))
        return;
    materialDirty = true;
    // A graphic already queued for its vertices keeps its single entry, and the one rebuild then
    // does both uploads.
    CanvasRebuildQueue::QueueForGraphic(AsRebuildable(this));
    Notify(m_OnDirtyMaterial);
}

// Combine and Remove return the resulting delegate and leave the old one unchanged, so the result
// must be stored back in the slot. The name is pasted in: LayoutDirty makes AddLayoutDirtyListener
// and RemoveLayoutDirtyListener.
#define TAVIX_GRAPHIC_LISTENER(Name, Slot)                                                                         \
    void Graphic::Add##Name##Listener(Listener* listener)                                                        \
    {                                                                                                              \
        Slot = static_cast<Listener*>(System::Delegate::Combine(Slot, listener));                                  \
    }                                                                                                              \
    void Graphic::Remove##Name##Listener(Listener* listener)                                                     \
    {                                                                                                              \
        Slot = static_cast<Listener*>(System::Delegate::Remove(Slot, listener));                                   \
    }

TAVIX_GRAPHIC_LISTENER(LayoutDirty, m_OnDirtyLayout)
TAVIX_GRAPHIC_LISTENER(VerticesDirty, m_OnDirtyVertices)
TAVIX_GRAPHIC_LISTENER(MaterialDirty, m_OnDirtyMaterial)

#undef TAVIX_GRAPHIC_LISTENER

// --- Graphic: cached components and canvas ----------------------------------------------------------
RectTransform* Graphic::GetRectTransform()
{
    // Stays null when the object's transform is no RectTransform, and HasFiniteGeometry tests for
    // that case.
    if (m_RectTransform == nullptr)
        m_RectTransform = VortanAs<RectTransform>(get_transform());
    return m_RectTransform;
}

CanvasRenderer* Graphic::GetCanvasRenderer()
{
    // The liveness test, unlike a plain null test, also replaces a renderer that was destroyed
    // after it was cached. The result can still be null when the object has none.
    if (!TavixEngine::Object::IsAlive(m_CanvasRenderer))
        m_CanvasRenderer = get_gameObject()->GetComponentOfType<CanvasRenderer>();
    return m_CanvasRenderer;
}

Canvas* Graphic::GetCanvas()
{
    // A cached canvas is returned without checking that it still applies. The reparenting and
    // hierarchy hooks are what reset it.
    if (m_Canvas == nullptr)
        FindCanvas();
    return m_Canvas;
}

void Graphic::FindCanvas()
{
    auto* canvases = UiListPool<Canvas*>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    if (canvases->get_Count() == 0)
        m_Canvas = nullptr;
    else
    {
        for (Canvas* canvas : *canvases)
        {
            // Takes the first canvas in the list that is enabled and active. If canvases exist but
            // none qualifies, m_Canvas keeps its old value, so the hooks that need a fresh answer
            // clear it before calling.
            if (canvas->get_enabled() && canvas->get_gameObject()->get_activeInHierarchy())
            {
                m_Canvas = canvas;
                break;
            }
        }
    }
    UiListPool<Canvas*>::Release(canvases);
}

Rect Graphic::GetPixelSnappedRect()
{
    Canvas* canvas = GetCanvas();
    // Snapping needs a live, pixel-perfect canvas that is not in world space and has a non-zero
    // scale factor. In any other case the plain rectangle is used.
    if (TavixEngine::Object::IsAlive(canvas) && canvas->get_renderMode() != kWorldSpaceRenderMode && canvas->get_scaleFactor() != 0.0f &&
        canvas->get_pixelPerfect())
        return RectTransformUtility::PixelAdjustRect(GetRectTransform(), canvas);
    return GetRectTransform()->get_rect();
}

Vector2 Graphic::SnapPointToPixels(Vector2 point)
{
    Canvas* canvas = GetCanvas();
    // The exact opposite of the condition in GetPixelSnappedRect. Change both together, or points
    // and rectangles will snap under different rules.
    if (!TavixEngine::Object::IsAlive(canvas) || canvas->get_renderMode() == kWorldSpaceRenderMode || canvas->get_scaleFactor() == 0.0f ||
        !canvas->get_pixelPerfect())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform(), canvas);
}

// --- Graphic: materials -----------------------------------------------------------------------------
Material* Graphic::DefaultUiMaterial()
{
    // Shared by all graphics and fetched again if the engine has destroyed it.
    if (!TavixEngine::Object::IsAlive(s_DefaultUi))
        s_DefaultUi = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUi;
}

Material* Graphic::GetMaterial()
{
    // A material that was destroyed counts as unset, so the graphic falls back to the virtual
    // default and does not draw with a dead object.
    return TavixEngine::Object::IsAlive(material) ? material : VortanCallVirtual<&Graphic::GetDefaultMaterial>(this);
}

void Graphic::SetMaterial(Material* value)
{
    // This compares the assigned field and not what GetMaterial returns, so assigning the default
    // material explicitly still counts as a change from null.
    if (material == value)
        return;
    material = value;
    MarkMaterialDirtyOf(this);
}

Material* Graphic::GetRenderMaterial()
{
    // The overriders form a chain in component order, each receiving the previous one's result:
    // with A before B the renderer gets B(A(material)). Without overriders the material comes back
    // unchanged.
    Material* result = VortanCallVirtual<&Graphic::GetMaterial>(this);
    ComponentList* overriders = UiListPool<Component*>::Get();
    CollectImplementers<IMaterialOverrider>(get_gameObject(), overriders);
    for (int32_t i = 0; i < overriders->get_Count(); ++i)
        result = IMaterialOverrider::OverrideMaterialOf(overriders->get_Item(i), result);
    UiListPool<Component*>::Release(overriders);
    return result;
}

// --- Graphic: the rebuild ---------------------------------------------------------------------------
Mesh* Graphic::SharedWorkMesh()
{
    // A single mesh serves all graphics, so its contents last only until the next graphic is
    // built. Do not keep a reference to it past the SetMesh call.
    if (!TavixEngine::Object::IsAlive(s_WorkMesh))
    {
        s_WorkMesh = VortanNew<Mesh>();
        s_WorkMesh->set_name(System::String::New("Shared UI Mesh"));
        s_WorkMesh->set_hideFlags(kWorkMeshFlags);
    }
    return s_WorkMesh;
}

VertexHelper* Graphic::SharedVertexHelper()
{
    // This helper is reused as well and arrives with the previous graphic's vertices, so whoever
    // fills it has to clear it first.
    if (s_VertexHelper == nullptr)
        s_VertexHelper = VortanNew<VertexHelper>();
    return s_VertexHelper;
}

void Graphic::RunRebuildPhase(RebuildPhase phase)
{
    CanvasRenderer* renderer = GetCanvasRenderer();
    // Work is done in GraphicMain only. A culled graphic returns with its dirty flags still set,
    // so the uploads remain due the next time it is queued and visible.
    if (renderer == nullptr || renderer->get_cull() || phase != RebuildPhase::GraphicMain)
        return;
    if (verticesDirty)
    {
        VortanCallVirtual<&Graphic::UploadGeometry>(this);
        // Dropped only after the upload. If the upload raises, the queue logs it and the flag
        // stays set, so the next rebuild tries again.
        verticesDirty = false;
    }
    if (materialDirty)
    {
        VortanCallVirtual<&Graphic::UploadMaterial>(this);
        materialDirty = false;
    }
}

void Graphic::UploadMaterial()
{
    if (!IsLiveOf(this))
        return;
    CanvasRenderer* renderer = GetCanvasRenderer();
    renderer->set_materialCount(1);
    // Uses the overridden material and not the field, so the IMaterialOverrider components on the
    // object take effect here.
    renderer->SetMaterial(VortanCallVirtual<&Graphic::GetRenderMaterial>(this), 0);
    renderer->SetTexture(VortanCallVirtual<&Graphic::GetMainTexture>(this));
}

void Graphic::UploadGeometry()
{
    // Both paths reach the VertexHelper overload of OnPopulateMesh, because the Mesh overload
    // forwards to it by default. They differ in which ModifyMesh overload the modifiers receive.
    if (useLegacyMeshFill)
        GenerateMeshLegacy();
    else
        GenerateMesh();
}

bool Graphic::HasFiniteGeometry()
{
    RectTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return false;
    const Rect r = rect->get_rect();
    const Color c = vertexColor;
    // Zero sizes pass, while a negative, infinite or NaN size fails; NaN already fails the >= 0
    // comparison. A width of -1 therefore produces an empty mesh.
    return std::isfinite(r.GetX()) && std::isfinite(r.GetY()) && r.GetWidth() >= 0.0f && r.GetHeight() >= 0.0f &&
           std::isfinite(r.GetWidth()) && std::isfinite(r.GetHeight()) && std::isfinite(c.r) && std::isfinite(c.g) &&
           std::isfinite(c.b) && std::isfinite(c.a);
}

// Every mesh modifier of the object, disabled ones too (each decides itself), in component order.
template <class Geometry>
void Graphic::RunMeshModifiers(Geometry* geometry)
{
    // Also runs after the geometry was cleared, so a modifier must cope with an empty mesh. The
    // type of geometry selects the ModifyMesh overload.
    ComponentList* modifiers = UiListPool<Component*>::Get();
    CollectImplementers<IMeshModifier>(get_gameObject(), modifiers);
    for (int32_t i = 0; i < modifiers->get_Count(); ++i)
        IMeshModifier::ModifyMeshOf(modifiers->get_Item(i), geometry);
    UiListPool<Component*>::Release(modifiers);
}

void Graphic::GenerateMesh()
{
    VertexHelper* helper = SharedVertexHelper();
    // With unusable geometry the helper is emptied and still uploaded, so the renderer does not go
    // on showing the previous mesh.
    if (HasFiniteGeometry())
        VortanCallVirtual<static_cast<void (Graphic::*)(VertexHelper*)>(&Graphic::OnPopulateMesh)>(this, helper);
    else
        helper->Clear();
    RunMeshModifiers(helper);
    // Written after the modifiers, because their changes are made in the helper and would
    // otherwise never reach the mesh.
    helper->WriteToMesh(SharedWorkMesh());
    GetCanvasRenderer()->SetMesh(SharedWorkMesh());
}

void Graphic::GenerateMeshLegacy()
{
    Mesh* mesh = SharedWorkMesh();
    if (HasFiniteGeometry())
        VortanCallVirtual<static_cast<void (Graphic::*)(Mesh*)>(&Graphic::OnPopulateMesh)>(this, mesh);
    else
        mesh->Clear();
    // Here the modifiers work on the finished mesh, whereas GenerateMesh runs them on the helper
    // before it is written out.
    RunMeshModifiers(mesh);
    GetCanvasRenderer()->SetMesh(mesh);
}

void Graphic::OnPopulateMesh(Mesh* mesh)
{
    // Lets a subclass that overrides only the VertexHelper version work on the legacy path too.
    VertexHelper* helper = SharedVertexHelper();
    VortanCallVirtual<static_cast<void (Graphic::*)(VertexHelper*)>(&Graphic::OnPopulateMesh)>(this, helper);
    helper->WriteToMesh(mesh);
}

void Graphic::OnPopulateMesh(VertexHelper* helper)
{
    const Rect r = GetPixelSnappedRect();
    const float x0 = r.GetX();
    const float y0 = r.GetY();
    // A rect at (-50, -20) sized 100 by 40 gives corners from (-50, -20) to (50, 20).
    const float x1 = r.GetX() + r.GetWidth();
    const float y1 = r.GetY() + r.GetHeight();
    const Color32 color = Color::ToColor32(VortanCallVirtual<&Graphic::GetVertexColor>(this));
    // Vertices left by the previous user of the shared helper would otherwise be drawn as part of
    // this graphic.
    helper->Clear();
    // Corners go bottom left, top left, top right, bottom right, with texture coordinates from (0,
    // 0) to (1, 1) following the same order. The triangle indices below depend on this order.
    helper->AppendVertex(Vector3(x0, y0, 0.0f), color, Vector2(0.0f, 0.0f));
    helper->AppendVertex(Vector3(x0, y1, 0.0f), color, Vector2(0.0f, 1.0f));
    helper->AppendVertex(Vector3(x1, y1, 0.0f), color, Vector2(1.0f, 1.0f));
    helper->AppendVertex(Vector3(x1, y0, 0.0f), color, Vector2(1.0f, 0.0f));
    // Two triangles share the diagonal from corner 0 to corner 2 and turn the same way, so both
    // face the same side.
    helper->AppendTriangle(0, 1, 2);
    helper->AppendTriangle(2, 3, 0);
}

// --- Graphic: hits and fades ------------------------------------------------------------------------
bool Graphic::HitTest(Vector2 screenPoint, Camera* eventCamera)
{
    if (!get_enabled() || !get_gameObject()->get_activeInHierarchy())
        return false;
    Transform* t = get_transform();
    ComponentList* components = UiListPool<Component*>::Get();
    // The walk climbs from this object towards the root and stops at the first filter that
    // refuses. With no filters on the way the point is a hit.
    bool ignoreParentGroups = false;
    bool continueUp = true;
    bool valid = true;
    while (valid && t != nullptr)
    {
        components->Clear();
        t->get_gameObject()->GetComponentsIntoList<Component>(components);
        for (int32_t i = 0; i < components->get_Count() && valid; ++i)
        {
            Component* component = components->get_Item(i);
            // A canvas with its own sorting ends the climb after this object. The object's
            // remaining components are still asked.
            if (auto* canvas = VortanAs<Canvas>(component); canvas != nullptr && canvas->get_overrideSorting())
                continueUp = false;
            if (!IsHitFilter(component))
                continue;
            if (auto* group = VortanAs<CanvasGroup>(component))
            {
                // Skips groups only; other filters further up can still refuse the point.
                if (ignoreParentGroups)
                    continue;
                // The group's own answer counts before its ignoreParentGroups takes effect. If a
                // child group accepts and ignores its parents, a refusing group on the parent no
                // longer matters.
                valid = IHitLocationFilter::IsHitLocationValidOf(component, screenPoint, eventCamera);
                if (group->get_ignoreParentGroups())
                    ignoreParentGroups = true;
            }
            else
                valid = IHitLocationFilter::IsHitLocationValidOf(component, screenPoint, eventCamera);
        }
        // Null ends the loop, either at the root or after a canvas that overrides sorting.
        t = continueUp ? t->GetParent() : nullptr;
    }
    UiListPool<Component*>::Release(components);
    return valid;
}

void Graphic::FadeToColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha)
{
    FadeToColor(target, duration, ignoreTimeScale, useAlpha, true);
}

void Graphic::FadeToColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRgb)
{
    CanvasRenderer* renderer = GetCanvasRenderer();
    // With neither colour nor alpha selected there is nothing to fade, and a running tween is left
    // alone.
    if (!TavixEngine::Object::IsAlive(renderer) || (!useRgb && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    if (current.r == target.r && current.g == target.g && current.b == target.b && current.a == target.a)
    {
        // The colour is already the target, but a tween still under way would carry it off again,
        // so that one is stopped.
        m_ColorTweenRunner->StopTween();
        return;
    }
    ColorTween tween;
    tween.lengthSeconds = duration;
    // Starting from the renderer's present colour lets a new fade take over in the middle of an
    // old one without a jump.
    tween.fromColor = current;
    tween.toColor = target;
    // The tween writes to the renderer's colour and not to vertexColor, so fading needs no
    // geometry rebuild.
    tween.AddTargetListener(VortanDelegateForCallable<TavixEngine::Events::ScriptActionOf<Color>, void, Color>(
        [renderer](Color value) { renderer->SetColor(value); }));
    tween.useUnscaledTime = ignoreTimeScale;
    // Both flags give ChannelsAll, useRgb alone gives ChannelsRgb, and useAlpha alone gives
    // ChannelsAlpha. Neither was ruled out above.
    tween.tintChannels = useRgb && useAlpha ? TintChannels::ChannelsAll : (useRgb ? TintChannels::ChannelsRgb : TintChannels::ChannelsAlpha);
    m_ColorTweenRunner->StartTween(tween);
}

void Graphic::FadeToAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // The arguments select alpha without RGB, so the colour part of the target is not applied.
    FadeToColor(AlphaOnlyColor(alpha), duration, ignoreTimeScale, true, false);
}

// --- Graphic: engine messages -----------------------------------------------------------------------
void Graphic::OnEnable()
{
    // The canvas must be known before the graphic is registered under it. The marks come last and
    // queue the first full rebuild.
    FindCanvas();
    GraphicTable::AddGraphic(GetCanvas(), this);
    if (!TavixEngine::Object::IsAlive(s_WhiteTexture))
        s_WhiteTexture = Texture2D::get_whiteTexture();
    VortanCallVirtual<&Graphic::MarkAllDirty>(this);
}

void Graphic::OnDisable()
{
    // Undoes OnEnable: the graphic leaves its canvas list and both rebuild queues, so neither a
    // raycast list nor the loop still refers to it.
    GraphicTable::RemoveGraphic(GetCanvas(), this);
    CanvasRebuildQueue::DequeueElement(AsRebuildable(this));
    // Without this the renderer would keep the last uploaded mesh and go on showing it.
    if (CanvasRenderer* renderer = GetCanvasRenderer(); TavixEngine::Object::IsAlive(renderer))
        renderer->Clear();
    // Called directly and not through MarkLayoutDirty, which does nothing for a graphic that is
    // not live. The surrounding layout still has to close the gap.
    LayoutRebuildJob::MarkForRebuild(GetRectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    // An inactive object needs no redraw for a new size, since enabling it marks everything dirty.
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    MarkVerticesDirtyOf(this);
    // A size set by the layout pass itself asks for no further layout.
    if (!CanvasRebuildQueue::IsRebuildingLayoutNow())
        VortanCallVirtual<&Graphic::MarkLayoutDirty>(this);
}

void Graphic::OnBeforeTransformParentChanged()
{
    // Runs while the old parent is still in place, so GetCanvas still leads to the canvas the
    // graphic is listed under. After the move that canvas might no longer be found.
    GraphicTable::RemoveGraphic(GetCanvas(), this);
    LayoutRebuildJob::MarkForRebuild(GetRectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // Cleared even when the graphic is not live, so that a later GetCanvas searches under the new
    // parent.
    m_Canvas = nullptr;
    if (!IsLiveOf(this))
        return;
    FindCanvas();
    // Completes the move begun in OnBeforeTransformParentChanged, which took the graphic off the
    // old canvas's list.
    GraphicTable::AddGraphic(GetCanvas(), this);
    VortanCallVirtual<&Graphic::MarkAllDirty>(this);
}

void Graphic::OnCanvasHierarchyChanged()
{
    // Kept so the graphic can be taken off the old list below; once the field is reset nothing
    // else remembers that canvas.
    Canvas* previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsLiveOf(this))
        return;
    FindCanvas();
    // An unchanged canvas needs no table update. If previous is null or destroyed, RemoveGraphic
    // simply returns.
    if (m_Canvas != previous)
    {
        GraphicTable::RemoveGraphic(previous, this);
        if (IsLiveOf(this))
            GraphicTable::AddGraphic(GetCanvas(), this);
    }
}
