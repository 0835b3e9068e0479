/*
 * Declares a canvas graphic that keeps two sprites and its drawing settings, and derives its mesh,
 * material, desired size and hit shape from them. Getters read the stored state directly, while
 * setters for the look store only a changed value and mark what must be rebuilt. The fill start
 * depends on the fill kind, so the kind has to be set first. The scratch arrays and the ETC
 * material are static and belong to all images together.
 */
#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Sprite.h"
#include "Scripts/UI/Core/MaskAwareGraphic.h"

namespace TavixEngine::UI
{
// The numbers are stored with each image through the serialized drawMode field, so renumbering
// would change how saved images draw. The same holds for FillKind.
enum class ImageDrawMode : int32_t
{
    DrawStretched = 0,
    DrawNineSlice = 1,
    DrawTiled = 2,
    DrawFilled = 3,
};

// What `fillStart` means depends on the kind: an edge for the axis fills, a corner or edge for the sweeps.
enum class FillKind : int32_t
{
    // The two axis kinds allow a fillStart of 0 or 1, the three sweeps 0 to 3; OnAfterDeserialize
    // relies on this split.
    FillAlongX = 0,
    FillAlongY = 1,
    FillSweep90 = 2,
    FillSweep180 = 3,
    FillSweep360 = 4,
};
} // namespace TavixEngine::UI

VORTAN_DECLARE_ENUM(TavixEngine::UI::ImageDrawMode)
VORTAN_DECLARE_ENUM(TavixEngine::UI::FillKind)

namespace TavixEngine::UI
{
// Shows a sprite on a canvas: stretched, nine-sliced, tiled or cut to a fill fraction.
class Image : public MaskAwareGraphic
{
    VORTAN_CLASS(Image, MaskAwareGraphic)

public:
    using Corners = System::ArrayOf<Vector3>;

    // Stands in for a missing sprite as well as for a missing canvas, so with both absent the
    // scale is 1.
    static constexpr float kDefaultPixelsPerUnit = 100.0f;
    // The most vertices a tiled mesh may hold: what a mesh written from a vertex helper takes.
    static constexpr int32_t kMaxTiledVertices = 65000;
    static constexpr double kTileBudget = 16250.0;          // kMaxTiledVertices / 4 vertices per tile
    static constexpr double kBorderOnlyTileBudget = 16246.0; // less the four corner tiles
    // Fill fractions and sweep values below this draw nothing.
    static constexpr float kLeastFill = 0.001f;
    static constexpr float kWholeSweep = 0.999f;
    static constexpr float kQuarterTurn = 1.5707964f;
    static constexpr int32_t kRepeatWrap = 0;
    static constexpr const char* kEventAlphaObsolete =
        "eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold instead (TavixUpgradable) -> "
        "alphaHitTestMinimumThreshold";

    Image();

    Sprite* GetBaseSprite() { return baseSprite; }
    void SetBaseSprite(Sprite* value);
    // Returns the sprite in effect, not the field: with no live override this is baseSprite, so a
    // non-null result does not prove that an override is set.
    Sprite* GetSwappedSprite() { return ShownSprite(); }
    void SetSwappedSprite(Sprite* value);
    ImageDrawMode GetDrawMode() { return drawMode; }
    void SetDrawMode(ImageDrawMode value);
    bool GetKeepAspect() { return keepAspect; }
    void SetKeepAspect(bool value);
    bool GetDrawCenter() { return drawCenter; }
    void SetDrawCenter(bool value);
    FillKind GetFillKind() { return fillKind; }
    void SetFillKind(FillKind value);
    float GetFillFraction() { return fillFraction; }
    void SetFillFraction(float value);
    bool GetSweepClockwise() { return sweepClockwise; }
    void SetSweepClockwise(bool value);
    int32_t GetFillStart() { return fillStart; }
    void SetFillStart(int32_t value);
    float get_alphaHitTestMinimumThreshold() { return alphaHitTestMinimumThreshold; }
    // Nothing is marked dirty because the threshold affects only the hit test, not the mesh.
    void set_alphaHitTestMinimumThreshold(float value) { alphaHitTestMinimumThreshold = value; }
    // The older scale runs the other way: setting 0.75 stores 0.25, and the default of 0 reads as
    // 1.
    float get_eventAlphaThreshold() { return 1.0f - alphaHitTestMinimumThreshold; }
    void set_eventAlphaThreshold(float value) { alphaHitTestMinimumThreshold = 1.0f - value; }

    Sprite* ShownSprite();
    bool HasSpriteBorder();
    float SpritePixelsPerCanvasUnit();
    static Material* EtcDefaultMaterial();

    // Graphic's slots.
    Material* GetMaterial();
    Texture* GetMainTexture();
    void UploadMaterial();
    void OnPopulateMesh(VertexHelper* helper);
    void MatchNativeSize();

    // LayoutSizeSource.
    void ComputeWidthInputs() {}
    // Both steps are empty because DesiredSize works from the current sprite on each call and
    // nothing is cached.
    void ComputeHeightInputs() {}
    float get_minimumWidth() { return 0.0f; }
    float get_desiredWidth();
    float get_growWidth() { return -1.0f; }
    float get_minimumHeight() { return 0.0f; }
    float get_desiredHeight();
    float get_growHeight() { return -1.0f; }
    int32_t get_sizePriority() { return 0; }

    // IHitLocationFilter.
    bool IsHitLocationValid(Vector2 screenPoint, Camera* eventCamera);

    // ISerializationCallbackReceiver.
    void OnBeforeSerialize() {}
    void OnAfterDeserialize();

    // The mesh builders and what they share.
    Vector4 ComputeDrawBounds(bool keepAspectRatio);
    static Vector4 ShrinkBordersToFit(Vector4 border, Rect rect);
    static void AddQuadCorners(VertexHelper* helper, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
                               Vector2 uvMax);
    static void AddQuadArrays(VertexHelper* helper, Corners* positions, Color32 color, Corners* uvs);
    Vector2 MapToSpritePixels(Vector2 local, Rect rect);
    void BuildStretchedMesh(VertexHelper* helper, bool keepAspectRatio);
    void BuildNineSliceMesh(VertexHelper* helper);
    void BuildTiledMesh(VertexHelper* helper);
    void BuildFilledMesh(VertexHelper* helper, bool keepAspectRatio);
    static bool SweepCut(Corners* xy, Corners* uv, float fill, bool invert, int32_t corner);
    static void SweepCutCorners(Corners* p, float cos, float sin, bool invert, int32_t corner);

    Sprite* baseSprite = nullptr;
    // Shown instead of baseSprite while alive, and not serialized.
    Sprite* swappedSprite = nullptr;
    ImageDrawMode drawMode = ImageDrawMode::DrawStretched;
    bool keepAspect = false;
    bool drawCenter = true;
    FillKind fillKind = FillKind::FillSweep360;
    // Kept within 0 to 1, and free of NaN, by both the setter and OnAfterDeserialize.
    float fillFraction = 1.0f;
    bool sweepClockwise = true;
    // Goes back to 0 whenever SetFillKind changes the kind.
    int32_t fillStart = 0;
    float alphaHitTestMinimumThreshold = 0.0f;

    static inline Material* s_EtcMaterial = nullptr;
    // The scratch arrays have four elements each and hold values only for the length of one build;
    // nothing may be expected in them afterwards.
    static inline System::ArrayOf<Vector2>* s_PositionScratch = nullptr;
    static inline System::ArrayOf<Vector2>* s_UvScratch = nullptr;
    static inline Corners* s_CornerPositions = nullptr;
    static inline Corners* s_CornerUvs = nullptr;

private:
    // For settings that change the shape but neither texture nor material. Both parameters deduce
    // T, so the value must have exactly the field's type: an int passed for a float field does not
    // compile.
    template <class T>
    void AssignMarkingVertices(T& field, T value)
    {
        if (EventSystems::ValueAssign::AssignValueIfChanged(field, value))
            MarkVerticesDirtyOf(this);
    }
    // Asks virtually, so a derived class can change the colour. Builders call it once and reuse
    // the result.
    Color32 QuadColor() { return Color::ToColor32(VortanCallVirtual<&Graphic::GetVertexColor>(this)); }
    // A pixels-per-unit that would divide the sprite's sizes into infinities or NaN.
    bool HasUsableScale();
    // Axis 0 is the width, 1 the height.
    float DesiredSize(int32_t axis);
    void SetPartQuad(Vector4 bounds, Vector4 uvBounds, float fx0, float fx1, float fy0, float fy1);
    static void EnsureScratch();
};
} // namespace TavixEngine::UI
