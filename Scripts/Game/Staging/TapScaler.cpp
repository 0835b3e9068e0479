/*
 * Resizes a menu object according to the level menu's current level and passes a highlight colour
 * to another object. StartUp has to come first, since it stores the normal scale and finds the
 * menu that CheckSelection reads. After that Update repeats the check on pointer releases, and
 * both outcomes of the check end in the same short scale tween.
 */
#include "Scripts/Game/Staging/TapScaler.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Menus/LevelSelectMenu.h"
#include "Scripts/Support/Tween/Tweener.h"

using Game::HighlightColorTarget;
using Game::TapScaler;
using namespace TavixEngine;
using Game::Texts::Managed;

namespace
{
constexpr void (HighlightColorTarget::*kSetColour)(Color) = &HighlightColorTarget::SetColour;
} // namespace

VORTAN_CLASS_BEGIN(Game::HighlightColorTarget, Game::kImage, Game::kNamespace, "HighlightColorTarget", kVortanTypeAttrPublic)
    VORTAN_METHOD(SetColour, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::TapScaler, Game::kImage, Game::kNamespace, "TapScaler", kVortanTypeAttrPublic)
    VORTAN_FIELD(levelMenu, kVortanFieldAttrPrivate);
    VORTAN_FIELD(levelMenuObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(normalScale, kVortanFieldAttrPrivate);
    VORTAN_FIELD(highlightObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(highlightColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(minIndex, kVortanFieldAttrPublic);
    VORTAN_FIELD(maxIndex, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(StartUp, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void HighlightColorTarget::SetColour(Color colour)
{
    Checked(ComponentOf<Renderer>(this)->get_material())->SetMainColor(colour);
}

VortanCoroutine TapScaler::StartUp()
{
    // Taken before any tween of this component changes the scale. The factors multiply: a starting
    // scale of 1 gives a normal scale of 0.7 and a selected one of 1.7 * 0.7 = 1.19.
    normalScale = Vector3::ScalarMultiply(kNormalFactor, get_transform()->get_localScale());
    levelMenu = Checked(levelMenuObject)->GetComponentOfType<LevelSelectMenu>();
    co_yield VortanNew<WaitForEndOfFrame>();
    // Passing false sets the size but leaves the target's colour alone until a release.
    CheckSelection(false);
}

void TapScaler::Update()
{
    if (Input::GetMouseButtonUp(kPointerButton))
        CheckSelection(true);
}

void TapScaler::CheckSelection(bool withColour)
{
    const int32_t level = Checked(levelMenu)->currentLevel;
    // With both bounds at their default of 0, only level 0 selects the object.
    if (level > maxIndex || level < minIndex)
    {
        // Running tweens are stopped first, so an unfinished growth does not work against the
        // shrinking.
        Support::Tweener::StopAllOn(get_gameObject());
        ScaleTo(normalScale);
        return;
    }
    if (withColour)
    {
        HighlightColorTarget* target = ComponentOf<HighlightColorTarget>(highlightObject);
        VortanCallVirtual<kSetColour>(target, highlightColour);
    }
    ScaleTo(Vector3::ScalarMultiply(kSelectedFactor, normalScale));
}

void TapScaler::ScaleTo(Vector3 target)
{
    Tween::ScaleTo(get_gameObject(), target).Seconds(kScaleSeconds).Ease(Tween::kButtonPulseEase).Start();
}
