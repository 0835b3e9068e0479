#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::UI
{
enum class ScaleKind : int32_t
{
    ScaleFixedPixels = 0,
    ScaleByScreen = 1,
    ScaleFixedPhysical = 2,
};
enum class MatchRule : int32_t
{
    MatchBlend = 0,
    MatchSmaller = 1,
    MatchLarger = 2,
};
enum class SizeUnit : int32_t
{
    UnitCm = 0,
    UnitMm = 1,
    UnitInch = 2,
    UnitPoint = 3,
    UnitPica = 4,
};
} // namespace TavixEngine::UI
VORTAN_DECLARE_ENUM(TavixEngine::UI::ScaleKind)
VORTAN_DECLARE_ENUM(TavixEngine::UI::MatchRule)
VORTAN_DECLARE_ENUM(TavixEngine::UI::SizeUnit)

namespace TavixEngine::UI
{
// Sets the scale factor and reference pixels per unit of the root canvas on its object every frame:
// a fixed factor, one that follows the screen against a design resolution, or one from the screen's
// physical density. The canvas is written only when a value changes.
class CanvasScaler : public EventSystems::UiBehaviourBase
{
    VORTAN_CLASS(CanvasScaler, EventSystems::UiBehaviourBase)

public:
    static constexpr float kDefaultRefPixels = 100.0f;
    static constexpr float kMinUniformScale = 0.01f;
    static constexpr float kMinSpriteDpi = 1.0f;
    // A design resolution component nearer 0 than this becomes this (keeping its sign).
    static constexpr float kMinDesignExtent = 0.00001f;
    static constexpr int32_t kWorldSpaceRenderMode = 2;

    CanvasScaler() {}

    ScaleKind GetScaleKind() { return scaleKind; }
    void SetScaleKind(ScaleKind value) { scaleKind = value; }
    float GetRefPixelsPerUnit() { return refPixelsPerUnit; }
    void SetRefPixelsPerUnit(float value) { refPixelsPerUnit = value; }
    float GetUniformScale() { return uniformScale; }
    void SetUniformScale(float value);
    Vector2 GetDesignResolution() { return designResolution; }
    void SetDesignResolution(Vector2 value);
    MatchRule GetMatchRule() { return matchRule; }
    void SetMatchRule(MatchRule value) { matchRule = value; }
    float GetWidthHeightBlend() { return widthHeightBlend; }
    void SetWidthHeightBlend(float value) { widthHeightBlend = value; }
    SizeUnit GetSizeUnit() { return sizeUnit; }
    void SetSizeUnit(SizeUnit value) { sizeUnit = value; }
    float GetAssumedDpi() { return assumedDpi; }
    void SetAssumedDpi(float value) { assumedDpi = value; }
    float GetSpriteDpi() { return spriteDpi; }
    void SetSpriteDpi(float value);
    float GetBitmapPixelsPerUnit() { return bitmapPixelsPerUnit; }
    void SetBitmapPixelsPerUnit(float value) { bitmapPixelsPerUnit = value; }

    void Update() { ApplyScaleOf(this); }
    void ApplyScale();
    void ScaleWorldCanvas();
    void ScaleFixedPixelsNow();
    void ScaleByScreenNow();
    void ScaleFixedPhysicalNow();
    void PushScale(float value);
    void PushRefPixels(float value);
    // The unit's count per inch (1 for an unknown unit).
    static float UnitsPerInch(SizeUnit unit);

    void OnEnable();
    void OnDisable();

    static void ApplyScaleOf(CanvasScaler* scaler) { VortanCallVirtual<&CanvasScaler::ApplyScale>(scaler); }

    ScaleKind scaleKind = ScaleKind::ScaleFixedPixels;
    float refPixelsPerUnit = kDefaultRefPixels;
    float uniformScale = 1.0f;
    Vector2 designResolution{800.0f, 600.0f};
    MatchRule matchRule = MatchRule::MatchBlend;
    float widthHeightBlend = 0.0f;
    SizeUnit sizeUnit = SizeUnit::UnitPoint;
    float assumedDpi = 96.0f;
    float spriteDpi = 96.0f;
    float bitmapPixelsPerUnit = 1.0f;

    Canvas* ownCanvas = nullptr;
    float lastScale = 1.0f;
    float lastRefPixels = kDefaultRefPixels;
};
} // namespace TavixEngine::UI
