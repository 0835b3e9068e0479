/*
 * Computes a scale factor and a reference pixel density for a root canvas and writes them to it.
 * OnEnable finds the canvas, then ApplyScale, run there and on each Update, picks one scaling
 * method by render mode and scale kind. Those methods hand their results to PushScale and
 * PushRefPixels, which remember the last values written and drop repeats and non-finite numbers.
 * OnDisable puts the default values back through the same two methods.
 */
#include "Scripts/UI/Layout/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/ApiAttributes.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Display.h"
#include "Scripts/UI/ScriptImage.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
// The base cancels out between the logarithm and the power in ScaleByScreenNow, so both must use
// this one constant.
constexpr float kLogBase = 2.0f;
} // namespace

VORTAN_ENUM_BEGIN(ScaleKind, UI::kImage, "TavixEngine.UI", "ScaleKind", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(ScaleFixedPixels);
    VORTAN_ENUM_VALUE(ScaleByScreen);
    VORTAN_ENUM_VALUE(ScaleFixedPhysical);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(MatchRule, UI::kImage, "TavixEngine.UI", "MatchRule", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(MatchBlend);
    VORTAN_ENUM_VALUE(MatchSmaller);
    VORTAN_ENUM_VALUE(MatchLarger);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(SizeUnit, UI::kImage, "TavixEngine.UI", "SizeUnit", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(UnitCm);
    VORTAN_ENUM_VALUE(UnitMm);
    VORTAN_ENUM_VALUE(UnitInch);
    VORTAN_ENUM_VALUE(UnitPoint);
    VORTAN_ENUM_VALUE(UnitPica);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(CanvasScaler, UI::kImage, "TavixEngine.UI", "CanvasScaler", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Layout/Canvas Scaler");
    VORTAN_FIELD(scaleKind, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(scaleKind, TavixEngine::TooltipTextAttribute, "Determines how UI elements in the Canvas are scaled.");
    VORTAN_FIELD(refPixelsPerUnit, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(refPixelsPerUnit, TavixEngine::TooltipTextAttribute, "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.");
    VORTAN_FIELD(uniformScale, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(uniformScale, TavixEngine::TooltipTextAttribute, "Scales all UI elements in the Canvas by this factor.");
    VORTAN_FIELD(designResolution, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(designResolution, TavixEngine::TooltipTextAttribute, "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.");
    VORTAN_FIELD(matchRule, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(matchRule, TavixEngine::TooltipTextAttribute, "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution.");
    VORTAN_FIELD(widthHeightBlend, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(widthHeightBlend, TavixEngine::TooltipTextAttribute, "Determines if the scaling is using the width or height as reference, or a mix in between.");
    VORTAN_FIELD(sizeUnit, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(sizeUnit, TavixEngine::TooltipTextAttribute, "The physical unit to specify positions and sizes in.");
    VORTAN_FIELD(assumedDpi, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(assumedDpi, TavixEngine::TooltipTextAttribute, "The DPI to assume if the screen DPI is not known.");
    VORTAN_FIELD(spriteDpi, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(spriteDpi, TavixEngine::TooltipTextAttribute, "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' setting.");
    VORTAN_FIELD(bitmapPixelsPerUnit, kVortanFieldAttrFamily, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(bitmapPixelsPerUnit, TavixEngine::TooltipTextAttribute, "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
    // These three carry no SerializeField, unlike the settings above: the canvas is looked up in
    // OnEnable, and the last values only record what was written.
    VORTAN_FIELD(ownCanvas, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastScale, kVortanFieldAttrPrivate);
    VORTAN_FIELD(lastRefPixels, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetScaleKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetScaleKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetRefPixelsPerUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetRefPixelsPerUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetUniformScale, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetUniformScale, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetDesignResolution, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetDesignResolution, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetMatchRule, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetMatchRule, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetWidthHeightBlend, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetWidthHeightBlend, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetSizeUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSizeUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetAssumedDpi, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAssumedDpi, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetSpriteDpi, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetSpriteDpi, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetBitmapPixelsPerUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetBitmapPixelsPerUnit, kVortanMethodAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodHook);
    // ApplyScale and the four scaling methods after it are called through VortanCallVirtual, so a
    // subclass can replace one mode and leave the choice between modes alone.
    VORTAN_METHOD(ApplyScale, kVortanMethodHook);
    VORTAN_METHOD(ScaleWorldCanvas, kVortanMethodHook);
    VORTAN_METHOD(ScaleFixedPixelsNow, kVortanMethodHook);
    VORTAN_METHOD(ScaleByScreenNow, kVortanMethodHook);
    VORTAN_METHOD(ScaleFixedPhysicalNow, kVortanMethodHook);
    VORTAN_METHOD(PushScale, kVortanMethodAttrFamily);
    VORTAN_METHOD(PushRefPixels, kVortanMethodAttrFamily);
    VORTAN_METHOD(OnEnable, kVortanMethodHook);
    VORTAN_METHOD(OnDisable, kVortanMethodHook);
VORTAN_CLASS_END()

void CanvasScaler::SetUniformScale(float value)
{
    // Zero and negative factors become 0.01, so the canvas is neither collapsed nor mirrored by
    // this setting.
    uniformScale = std::max(value, kMinUniformScale);
}

void CanvasScaler::SetSpriteDpi(float value)
{
    // ScaleFixedPhysicalNow divides by this value, so it is held at 1 or more.
    spriteDpi = std::max(value, kMinSpriteDpi);
}

void CanvasScaler::SetDesignResolution(Vector2 value)
{
    // Both components are divisors in ScaleByScreenNow. A width of 0 is stored as 0.00001 and
    // -0.000001 as -0.00001, while 800 passes through unchanged.
    auto awayFromZero = [](float v) {
        if (v > -kMinDesignExtent && v < kMinDesignExtent)
            return v < 0.0f ? -kMinDesignExtent : kMinDesignExtent;
        return v;
    };
    designResolution = Vector2(awayFromZero(value.x), awayFromZero(value.y));
}

void CanvasScaler::ApplyScale()
{
    // Without a live canvas there is nothing to write to, and a nested canvas is left alone. This
    // check also guards the scaling methods below, whose pushes use ownCanvas unchecked.
    if (!TavixEngine::Object::IsAlive(ownCanvas) || !ownCanvas->get_isRootCanvas())
        return;
    // World space is tested before scaleKind, so the chosen kind has no effect on such a canvas.
    if (ownCanvas->get_renderMode() == kWorldSpaceRenderMode)
    {
        VortanCallVirtual<&CanvasScaler::ScaleWorldCanvas>(this);
        return;
    }
    switch (scaleKind)
    {
    case ScaleKind::ScaleFixedPixels: VortanCallVirtual<&CanvasScaler::ScaleFixedPixelsNow>(this); break;
    case ScaleKind::ScaleByScreen: VortanCallVirtual<&CanvasScaler::ScaleByScreenNow>(this); break;
    case ScaleKind::ScaleFixedPhysical: VortanCallVirtual<&CanvasScaler::ScaleFixedPhysicalNow>(this); break;
    // A stored value outside the enum leaves the canvas with its last scale.
    default: break;
    }
}

void CanvasScaler::ScaleWorldCanvas()
{
    // Screen size and density play no part in world space; the bitmap density itself serves as the
    // scale factor.
    PushScale(bitmapPixelsPerUnit);
    PushRefPixels(refPixelsPerUnit);
}

void CanvasScaler::ScaleFixedPixelsNow()
{
    PushScale(uniformScale);
    PushRefPixels(refPixelsPerUnit);
}

void CanvasScaler::ScaleByScreenNow()
{
    float width = static_cast<float>(Screen::get_width());
    float height = static_cast<float>(Screen::get_height());
    // A canvas on another display measures that display.
    const int32_t display = Object::IsAlive(ownCanvas) ? ownCanvas->get_targetDisplay() : 0;
    // Display 0, and an index beyond the list, keep the Screen size read above. With two displays,
    // index 1 measures the second one, while index 3 falls back to Screen.
    System::ArrayOf<Display*>* displays = Display::AllDisplays();
    if (display > 0 && display < displays->Length())
    {
        width = static_cast<float>(displays->Data()[display]->GetRenderingWidth());
        height = static_cast<float>(displays->Data()[display]->GetRenderingHeight());
    }
    // A screen not made yet, or minimised, has no size: the last scale stands (its logarithm is
    // infinite, and a zero factor would collapse the canvas).
    if (!(width > 0.0f) || !(height > 0.0f))
        return;
    // Each ratio says how many times the design fits the screen along that axis: 1600 x 600
    // against 800 x 600 gives rx = 2 and ry = 1.
    const float rx = width / designResolution.x;
    const float ry = height / designResolution.y;
    float scale = 0.0f;
    switch (matchRule)
    {
    case MatchRule::MatchBlend:
    {
        // Blending is done on logarithms so that doubling and halving weigh the same. With rx = 2,
        // ry = 0.5 and t = 0.5 the logarithms 1 and -1 average to 0 and the scale is 1, where a
        // plain average would give 1.25. A blend of 0 yields rx and 1 yields ry; the clamp stops
        // stored values from going past either.
        const float t = std::clamp(widthHeightBlend, 0.0f, 1.0f);
        const float logX = Mathf::LogBase(rx, kLogBase);
        const float logY = Mathf::LogBase(ry, kLogBase);
        scale = Mathf::Pow(kLogBase, logX + (logY - logX) * t);
        break;
    }
    // The smaller ratio keeps the whole design on screen: for ratios 2 and 1 the scale is 1,
    // leaving spare width. The larger ratio fills the screen, and the design may run over on the
    // other axis.
    case MatchRule::MatchSmaller: scale = std::min(rx, ry); break;
    case MatchRule::MatchLarger: scale = std::max(rx, ry); break;
    default: break;
    }
    PushScale(scale);
    PushRefPixels(refPixelsPerUnit);
}

float CanvasScaler::UnitsPerInch(SizeUnit unit)
{
    // Converts through the inch because screen density is given in dots per inch: 2.54 cm, 72
    // points or 6 picas make one.
    switch (unit)
    {
    case SizeUnit::UnitCm: return 2.54f;
    case SizeUnit::UnitMm: return 25.4f;
    case SizeUnit::UnitInch: return 1.0f;
    case SizeUnit::UnitPoint: return 72.0f;
    case SizeUnit::UnitPica: return 6.0f;
    default: return 1.0f;
    }
}

void CanvasScaler::ScaleFixedPhysicalNow()
{
    // A density of 0 means the platform does not know it, and assumedDpi stands in.
    const float reported = Screen::get_dpi();
    const float dpi = reported == 0.0f ? assumedDpi : reported;
    const float perInch = UnitsPerInch(sizeUnit);
    // Pixels per chosen unit: at 96 dpi with points, 96 / 72 gives about 1.333 pixels a point.
    PushScale(dpi / perInch);
    // Sizes sprites physically as well. With the defaults, 100 * 72 / 96 = 75, so a 100-pixel
    // sprite at 100 pixels per unit covers 75 points, which is the same length as 100 pixels at 96
    // per inch.
    PushRefPixels(refPixelsPerUnit * perInch / spriteDpi);
}

// Callers must have checked that ownCanvas is alive. The comparison uses the value last written
// here and does not read the canvas, so an unchanged scale costs no canvas write each frame.
void CanvasScaler::PushScale(float value)
{
    // A factor that is not finite would reach every vertex of the canvas.
    if (value == lastScale || !std::isfinite(value))
        return;
    ownCanvas->set_scaleFactor(value);
    // Recorded only after a write, so a rejected value does not disturb the comparison for the
    // next one.
    lastScale = value;
}

// Same contract as PushScale, with its own remembered value, so one of the two can change without
// rewriting the other.
void CanvasScaler::PushRefPixels(float value)
{
    if (value == lastRefPixels || !std::isfinite(value))
        return;
    ownCanvas->set_referencePixelsPerUnit(value);
    lastRefPixels = value;
}

void CanvasScaler::OnEnable()
{
    // The lookup must come first, since ApplyScale returns at once without a canvas. Applying here
    // also gives the right scale before the first Update.
    ownCanvas = get_gameObject()->GetComponentOfType<Canvas>();
    ApplyScaleOf(this);
}

void CanvasScaler::OnDisable()
{
    // The canvas may already be destroyed when this component is disabled, for instance while
    // their object is torn down.
    if (!TavixEngine::Object::IsAlive(ownCanvas))
        return;
    // Going through the push methods also resets the remembered values. If the scale was 2, it is
    // now recorded as 1, so enabling again sees a difference and writes 2 once more.
    PushScale(1.0f);
    PushRefPixels(kDefaultRefPixels);
}
