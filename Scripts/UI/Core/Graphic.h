/*
 * Declares the base class for drawn UI elements, the table that files them per canvas, and the
 * entry points for components that alter a graphic's mesh, material or hit area. Setters and
 * engine messages lead to dirty marks, and RunRebuildPhase is where the rebuild loop hands control
 * back to the graphic for uploading material and geometry. Calls that a subclass may replace go
 * through managed slots. Default material, white texture, work mesh and vertex helper are statics
 * that all graphics share, so they belong to no single element.
 */
#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/UI/Core/ValueTweens.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::UI
{
// Rewrites a graphic's mesh after the graphic filled it (legacy form: the work mesh).
class IMeshModifier : public System::Object
{
    VORTAN_CLASS(IMeshModifier, System::Object)

public:
    // The overloads match the two kinds of geometry a graphic can fill, so a template over the
    // geometry type picks the right one from its argument.
    static void ModifyMeshOf(Component* modifier, Mesh* mesh);
    static void ModifyMeshOf(Component* modifier, VertexHelper* helper);
};

// Swaps the material a graphic renders with.
class IMaterialOverrider : public System::Object
{
    VORTAN_CLASS(IMaterialOverrider, System::Object)

public:
    static Material* OverrideMaterialOf(Component* overrider, Material* baseMaterial);
};

// Rejects hits on part of a graphic or its subtree.
class IHitLocationFilter : public System::Object
{
    VORTAN_CLASS(IHitLocationFilter, System::Object)

public:
    static bool IsHitLocationValidOf(Component* filter, Vector2 screenPoint, Camera* eventCamera);
};

// The list and the table hold only pointers, so this forward declaration is enough and they can
// stand ahead of the full class.
class Graphic;
using GraphicList = IndexedList<Graphic*>;

// The graphics of each canvas.
class GraphicTable : public System::Object
{
    VORTAN_CLASS(GraphicTable, System::Object)

public:
    GraphicTable() : m_Graphics(System::Collections::Generic::Dictionary<Canvas*, GraphicList*>::New()) {}

    static GraphicTable* GetInstance();
    static void AddGraphic(Canvas* canvas, Graphic* graphic);
    static void RemoveGraphic(Canvas* canvas, Graphic* graphic);
    // CollectHits walks the result without a null check, so a canvas that has no graphics must
    // still yield a list.
    static GraphicList* GetGraphicsOf(Canvas* canvas);

    System::Collections::Generic::Dictionary<Canvas*, GraphicList*>* m_Graphics;

    static inline GraphicTable* s_Instance = nullptr;
    static inline GraphicList* s_EmptyList = nullptr;
};

// The base of every drawing UI element: colour, material, dirty marks, and the mesh it hands to its
// canvas renderer when the rebuild loop reaches it.
class Graphic : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(Graphic, EventSystems::UiBehaviourBase)

public:
    using Listener = TavixEngine::Events::ScriptAction;
    using ColorTweenRunner = TweenCoroutineRunner<ColorTween>;

    // Hidden, not saved, not editable, kept through unloads of unused assets.
    static constexpr HideFlags kWorkMeshFlags = HideFlags::HideAndDontSave;
    static constexpr int32_t kWorldSpaceRenderMode = 2;

    Graphic();

    // Managed slots, in order.
    Color GetVertexColor() { return vertexColor; }
    void SetVertexColor(Color value);
    bool GetAcceptsRaycasts() { return acceptsRaycasts; }
    // Marks nothing dirty: the flag changes no geometry, and raycasters read it afresh during each
    // cast, so a new value counts from the next cast on.
    void SetAcceptsRaycasts(bool value) { acceptsRaycasts = value; }
    void MarkAllDirty();
    void MarkLayoutDirty();
    void MarkVerticesDirty();
    void MarkMaterialDirty();
    Material* GetDefaultMaterial() { return DefaultUiMaterial(); }
    Material* GetMaterial();
    void SetMaterial(Material* value);
    Material* GetRenderMaterial();
    // The base has no picture of its own and hands out the shared texture, which is null until
    // s_WhiteTexture is set.
    Texture* GetMainTexture() { return s_WhiteTexture; }
    void RunRebuildPhase(RebuildPhase phase);
    void OnLayoutPhasesDone() {}
    void OnGraphicPhasesDone() {}
    void UploadMaterial();
    void UploadGeometry();
    void OnFillVBO(System::Collections::Generic::List<UIVertex>*) {}
    void OnPopulateMesh(Mesh* mesh);
    void OnPopulateMesh(VertexHelper* helper);
    void MatchNativeSize() {}
    // The raycaster calls this after the point has passed the rectangle test. The camera is null
    // when the canvas is hit-tested in plain screen coordinates, so overrides must accept that.
    bool HitTest(Vector2 screenPoint, Camera* eventCamera);
    void FadeToColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha);
    void FadeToColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRgb);
    void FadeToAlpha(float alpha, float duration, bool ignoreTimeScale);

    // IRebuildable's remaining two.
    Transform* GetOwnerTransform() { return get_transform(); }
    bool IsDestroyedElement() { return HasBeenDestroyed(); }

    // Asks the renderer on every call and caches nothing. Code that sorts by depth relies on the
    // value holding still until the sort ends.
    int32_t GetDepth() { return GetCanvasRenderer()->get_absoluteDepth(); }
    RectTransform* GetRectTransform();
    Canvas* GetCanvas();
    void FindCanvas();
    CanvasRenderer* GetCanvasRenderer();
    Rect GetPixelSnappedRect();
    Vector2 SnapPointToPixels(Vector2 point);
    void AddLayoutDirtyListener(Listener* listener);
    void RemoveLayoutDirtyListener(Listener* listener);
    void AddVerticesDirtyListener(Listener* listener);
    void RemoveVerticesDirtyListener(Listener* listener);
    void AddMaterialDirtyListener(Listener* listener);
    void RemoveMaterialDirtyListener(Listener* listener);
    static Material* DefaultUiMaterial();
    static Mesh* SharedWorkMesh();
    static VertexHelper* SharedVertexHelper();
    // Red, green and blue are zero, so 0.5 gives (0, 0, 0, 0.5). Use it with a tween that leaves
    // those channels alone, or the graphic would fade to black.
    static Color AlphaOnlyColor(float alpha) { return Color(0.0f, 0.0f, 0.0f, alpha); }

    // Engine messages.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange();
    void OnBeforeTransformParentChanged();
    void OnTransformParentChanged();
    void OnCanvasHierarchyChanged();
    // An animation writes fields without passing through the setters, and this message doesn't say
    // which ones, so everything is marked.
    void OnDidApplyAnimationProperties() { VortanCallVirtual<&Graphic::MarkAllDirty>(this); }

    // Through the managed slots, so that subclasses' overrides answer.
    static void MarkVerticesDirtyOf(Graphic* graphic) { VortanCallVirtual<&Graphic::MarkVerticesDirty>(graphic); }
    static void MarkMaterialDirtyOf(Graphic* graphic) { VortanCallVirtual<&Graphic::MarkMaterialDirty>(graphic); }

    Material* material = nullptr;
    Color vertexColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool acceptsRaycasts = true;

    RectTransform* m_RectTransform = nullptr;
    CanvasRenderer* m_CanvasRenderer = nullptr;
    Canvas* m_Canvas = nullptr;
    bool verticesDirty = false;
    bool materialDirty = false;
    Listener* m_OnDirtyLayout = nullptr;
    Listener* m_OnDirtyVertices = nullptr;
    Listener* m_OnDirtyMaterial = nullptr;
    ColorTweenRunner* m_ColorTweenRunner = nullptr;
    // Starts true, so a graphic uses the legacy mesh fill until something clears this.
    bool useLegacyMeshFill = true;

    static inline Material* s_DefaultUi = nullptr;
    static inline Texture2D* s_WhiteTexture = nullptr;
    // One mesh serves all graphics, so its contents last only until the next graphic fills it; no
    // graphic may keep it as its own.
    static inline Mesh* s_WorkMesh = nullptr;
    static inline VertexHelper* s_VertexHelper = nullptr;

private:
    void GenerateMesh();
    void GenerateMeshLegacy();
    template <class Geometry>
    void RunMeshModifiers(Geometry* geometry);
    // A rect or colour that is not finite would reach the batches as NaN positions.
    bool HasFiniteGeometry();
    static void Notify(Listener* listener);
};
} // namespace TavixEngine::UI
