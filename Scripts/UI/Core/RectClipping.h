#pragma once

#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/UI/Core/CanvasRebuildQueue.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::UI
{
// A graphic a rect mask can clip and cull.
class IClipTarget : public System::Object
{
    VORTAN_CLASS(IClipTarget, System::Object)

public:
    static GameObject* GetGameObjectOf(IClipTarget* target);
    static void RefreshClipParentOf(IClipTarget* target);
    static RectTransform* GetRectTransformOf(IClipTarget* target);
    static void CullAgainstOf(IClipTarget* target, Rect clipRect, bool validRect);
    static void SetClipRectOf(IClipTarget* target, Rect clipRect, bool validRect);
};

// A rect transform's corners in the space of a canvas, with the corner arrays kept between calls.
class RectVertexClipper : public System::Object
{
    VORTAN_CLASS(RectVertexClipper, System::Object)

public:
    static constexpr int32_t kCornerCount = 4;

    RectVertexClipper();

    Rect GetCanvasRect(RectTransform* transform, Canvas* canvas);
    // The rect from corner 0 to corner 2 (corners run bottom-left, top-left, top-right, bottom-right).
    static Rect RectOfCorners(System::ArrayOf<Vector3>* corners);

    System::ArrayOf<Vector3>* m_WorldCorners;
    System::ArrayOf<Vector3>* m_CanvasCorners;
};

class RectMask2D;
using RectMaskList = System::Collections::Generic::List<RectMask2D*>;

class ClipRectMath : public System::Object
{
    VORTAN_CLASS(ClipRectMath, System::Object)

public:
    // The intersection of every mask's canvas rect; invalid (and zero) when it has no area.
    static Rect FindClipRect(RectMaskList* masks, bool& valid);
    // Zero when the rects are apart; touching rects give an edge of no width or height.
    static Rect IntersectRects(Rect a, Rect b);
};

// Hides what lies outside its rectangle from the graphics below it, without the stencil buffer.
class RectMask2D : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(RectMask2D, EventSystems::UiBehaviourBase)

public:
    using TargetSet = IndexedList<IClipTarget*>;

    RectMask2D();

    Rect GetCanvasRect();
    RectTransform* GetRectTransform();
    void ApplyClipping();
    void AddClipTarget(IClipTarget* target);
    void RemoveClipTarget(IClipTarget* target);
    bool IsHitLocationValid(Vector2 screenPoint, Camera* eventCamera);

    void OnEnable();
    void OnDisable();
    void OnTransformParentChanged() { chainDirty = true; }
    void OnCanvasHierarchyChanged() { chainDirty = true; }

    RectVertexClipper* m_VertexClipper;
    RectTransform* m_RectTransform = nullptr;
    TargetSet* clipTargets;
    bool chainDirty = false;
    RectMaskList* clipChain;
    Rect lastClipRect{0.0f, 0.0f, 0.0f, 0.0f};
    bool lastClipValid = false;
    bool forcePush = false;
};

// Hierarchy queries of masking: which rect masks clip what, and how deep in stencil masks a graphic is.
class MaskTreeUtil : public System::Object
{
    VORTAN_CLASS(MaskTreeUtil, System::Object)

public:
    static bool IsSameOrAncestor(Transform* ancestor, Transform* node);
    static RectMask2D* FindClipParentFor(IClipTarget* target);
    // The live masks whose rects are intersected for the mask, root-most first.
    static void CollectClipChain(RectMask2D* mask, RectMaskList* into);
    static void NotifyRectMasksChanged(Component* changed);

    // Stencil queries (with the mask, in Mask.cpp).
    static void NotifyStencilChanged(Component* changed);
    // The nearest override-sorting canvas above, else the root-most canvas; none without a canvas.
    static Transform* FindSortRootTransform(Transform* start);
    // The live masks above start (start itself not counted), one per object, up to stopAfter.
    static int32_t CountStencilDepth(Transform* start, Transform* stopAfter);
};
} // namespace TavixEngine::UI
