/*
 * Runs a press-and-drag control that shrinks its own object while it grows another and shifts a
 * texture. BeginDrag stores the press point, UpdateDrag turns the pointer's distance from it into
 * a fraction from 0 to 1, and letting go of the button calls Release, which picks one of two
 * endings by the snapped angle of angleSource. From the first release on scrolling stays set, and
 * each update adds scrollSpeed to the texture offset, with a sign that Release chose.
 */
#include "Scripts/Game/Mechanics/TextureScroller.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Game;
using namespace TavixEngine;

namespace
{
constexpr void (TextureScroller::*kRelease)() = &TextureScroller::Release;
constexpr int32_t kPrimaryButton = 0;

Material* ScrolledMaterial(GameObject* scrollObject)
{
    return Checked(ComponentOf<Renderer>(scrollObject)->get_material());
}

// A scale tween to to over seconds with the scroller's ease.
void EasedScale(GameObject* host, Vector3 to, System::Object* seconds)
{
    Tween::ScaleTo(host, to).Seconds(seconds).Ease(Tween::kFeedbackEase).Start();
}
} // namespace

// The press arrives as the pointer-down message on the object's collider.
VORTAN_CLASS_BEGIN(Game::TextureScroller, kImage, kNamespace, "TextureScroller", kVortanTypeAttrPublic)
    VORTAN_FIELD(removeOnOpen, kVortanFieldAttrPublic);
    VORTAN_FIELD(pressIndicator, kVortanFieldAttrPublic);
    VORTAN_FIELD(angleSource, kVortanFieldAttrPublic);
    VORTAN_FIELD(scrollObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(growObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(pressPosition, kVortanFieldAttrPrivate);
    VORTAN_FIELD(dragging, kVortanFieldAttrPrivate);
    VORTAN_FIELD(scrolling, kVortanFieldAttrPrivate);
    VORTAN_FIELD(scrollSpeed, kVortanFieldAttrPublic);
    VORTAN_METHOD(ResetGrowObject, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(BeginDrag, SendMouseEvents::kPressMessage, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(UpdateDrag, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Release, kVortanMethodSlot);
VORTAN_CLASS_END()

void TextureScroller::ResetGrowObject()
{
    Checked(growObject)->get_transform()->set_localScale(Vector3::Zero());
}

void TextureScroller::BeginDrag()
{
    // A repeated press message during a drag must not replace pressPosition, or the drag fraction
    // would jump back towards zero.
    if (dragging)
        return;
    dragging = true;
    pressPosition = Input::get_mousePosition();
    Checked(pressIndicator)->SetActive(true);
}

void TextureScroller::UpdateDrag()
{
    if (dragging)
    {
        // Only the distance counts, not the direction. At half of kFullDragPixels d is 0.5 and
        // both objects stand at scale 0.5; at twice that length d is 2, f is held at 1, this
        // object has scale 0 and growObject scale 1. The log shows d before the clamp.
        const float d = Vector3::Distance(pressPosition, Input::get_mousePosition()) / kFullDragPixels;
        Debug::Log(Box(d));
        const float f = Mathf::ClampUnit(d);
        get_transform()->set_localScale(Vector3(1.0f - f, 1.0f - f, 1.0f - f));
        Checked(growObject)->get_transform()->set_localScale(Vector3(f, f, f));
        ScrolledMaterial(scrollObject)->SetMainTextureOffset(Vector2(kOffsetPerDrag * f + kOffsetStart, 0.0f));
        // Tested after the scales are written, so the frame of the release still applies its last
        // pointer position and the tweens in Release start from there.
        if (Input::GetMouseButtonUp(kPrimaryButton))
        {
            VortanCallVirtual<kRelease>(this);
            dragging = false;
        }
    }
    // Separate from the drag branch, so it already runs in the update that released the button,
    // and in a later drag it adds to the offset just set above. The amount is per update, not per
    // second.
    if (scrolling)
    {
        Material* material = ScrolledMaterial(scrollObject);
        const Vector2 offset = material->GetMainTextureOffset();
        material->SetMainTextureOffset(Vector2(offset.x + scrollSpeed, offset.y));
    }
}

void TextureScroller::Release()
{
    scrolling = true;
    // Snapping lets the exact comparison with kClosingAngle hold for an angle that is slightly
    // off.
    const float a = TapRaycastController::SnapAngle(Checked(angleSource)->GetEulerDegrees().y);
    if (a != kClosingAngle)
    {
        ComponentOf<AudioSource>(this)->PlayNoDelay();
        EasedScale(get_gameObject(), Vector3(kGone, kGone, kGone), Box(kVanishSeconds));
        EasedScale(Checked(growObject), Vector3(kGone, kGoneHeight, kGone), Box(kGrowVanishSeconds));
        // Taking the absolute value makes the direction independent of earlier releases: a speed
        // of -0.01 left by a closing release becomes 0.01 here. The closing path below negates the
        // absolute value for the same reason, so two closings in a row both scroll backwards.
        scrollSpeed = Mathf::Abs(scrollSpeed);
        Object::DestroyZeroDelay(removeOnOpen);
        return;
    }
    // Brings this object back to full size from whatever scale the drag left, in the same time as
    // growObject takes to shrink away.
    EasedScale(get_gameObject(), Vector3::One(), Box(kCloseSeconds));
    EasedScale(Checked(growObject), Vector3(kGone, kGone, kGone), Box(kCloseSeconds));
    scrollSpeed = -Mathf::Abs(scrollSpeed);
}
