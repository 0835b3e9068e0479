/*
 * Stages the end of a level in one coroutine, PlayFinale, while FadeStep recolours the background
 * and fades in two materials frame by frame. The two meet in quadMesh and fadeProgress: the
 * coroutine fills the mesh and then sets the progress to 0, which wakes FadeStep from its idle
 * value of 2. The tweens run on their own, so only the waits between the steps decide when the
 * next one begins and when the level finishes.
 */
#include "Scripts/Game/Goals/FinaleGoal.h"

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Goals/GoalSteps.h"
#include "Scripts/Game/Goals/GradientBackground.h"

using Game::FinaleGoal;
using namespace TavixEngine;
using Game::Checked;
using Game::ChildOf;
using Game::ComponentOf;
namespace Tween = Game::Tween;
namespace Texts = Game::Texts;
namespace GoalSteps = Game::GoalSteps;

namespace
{
// Colour is read, changed and written back whole, so red, green and blue keep their values.
void SetMainAlpha(Material* material, float alpha)
{
    Color colour = Checked(material)->GetMainColor();
    colour.a = alpha;
    material->SetMainColor(colour);
}
} // namespace

VORTAN_CLASS_BEGIN(Game::FinaleGoal, Game::kImage, Game::kNamespace, "FinaleGoal", kVortanTypeAttrPublic)
    VORTAN_FIELD(animatedObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(windCloth, kVortanFieldAttrPublic);
    VORTAN_FIELD(slidingObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(growingObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(hiddenAtGoal, kVortanFieldAttrPublic);
    VORTAN_FIELD(shownAtGoal, kVortanFieldAttrPublic);
    VORTAN_FIELD(risingObjects, kVortanFieldAttrPublic);
    VORTAN_FIELD(poppingObject, kVortanFieldAttrPublic);
    VORTAN_FIELD(shownLast, kVortanFieldAttrPublic);
    VORTAN_FIELD(backgroundHolder, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeTopColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeBottomColour, kVortanFieldAttrPublic);
    VORTAN_FIELD(quadMesh, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeMaterialA, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeMaterialB, kVortanFieldAttrPublic);
    VORTAN_FIELD(shownInThirdStep, kVortanFieldAttrPublic);
    VORTAN_FIELD(shownFirst, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(HideFadeMaterials, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(FadeStep, "Update", kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(HandleTriggerEnter, "OnTriggerEnter", kVortanMethodAttrPrivate);
    VORTAN_METHOD(PlayFinale, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void FinaleGoal::HideFadeMaterials()
{
    // FadeStep builds each new alpha from the current one, so both materials have to start at 0 to
    // fade in from invisible.
    SetMainAlpha(fadeMaterialA, 0.0f);
    SetMainAlpha(fadeMaterialB, 0.0f);
}

void FinaleGoal::FadeStep()
{
    if (fadeProgress >= 1.0f)
        return;
    const float t = fadeProgress;
    GradientQuad::EaseMeshTowards(quadMesh, fadeTopColour, fadeBottomColour, t);
    // Each frame moves the alpha from its current value towards 1 by the fraction t, so the steps
    // add up much faster than t grows. At 60 frames per second t is only 0.03 after six seconds,
    // yet the alpha is already about 0.99. The full 200 seconds are therefore not needed for the
    // materials to look opaque.
    for (Material* material : {fadeMaterialA, fadeMaterialB})
        SetMainAlpha(material, Mathf::LerpClamped(Checked(material)->GetMainColor().a, 1.0f, t));
    fadeProgress += Time::get_deltaTime() / kFadeSeconds;
}

System::Collections::IEnumerator* FinaleGoal::HandleTriggerEnter(Collider* other)
{
    return Game::AsEnumerator(PlayFinale(other));
}

// Counted from the entry, the wind starts at 1.5 s, the growth and the pop at 3.6 s, the last
// object shows at 3.8 s and the level finishes at 6.1 s.
VortanCoroutine FinaleGoal::PlayFinale(Collider* other)
{
    if (!GoalSteps::HasTag(other, Texts::kCharacterTag))
        co_return;
    GoalSteps::Freeze(GoalSteps::ControllerOf(other));
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    Checked(hiddenAtGoal)->SetActive(false);
    // The mesh must be set before the progress, as FadeStep uses it as soon as the progress is
    // below 1.
    quadMesh = GradientQuad::MeshOf(backgroundHolder);
    fadeProgress = 0.0f;

    Tween::ScaleTo(ChildOf(get_transform(), 0)->get_gameObject()).Z(kFlatDepth).Seconds(kFlattenSeconds).Start();
    Checked(shownFirst)->SetActive(true);
    ComponentOf<Animation>(animatedObject)->PlayDefault();
    // Both operands of the delay are integers, so the division drops the remainder: indices 0 to 5
    // wait 0, 0, 1, 1, 2 and 2 seconds. A float divisor would start them half a second apart, one
    // by one.
    for (int32_t i = 0; i < Checked(risingObjects)->Length(); ++i)
        Tween::MoveTo(Checked((*risingObjects)[i])->get_gameObject())
            .Y(kRiseHeight)
            .Seconds(kRiseSeconds)
            .Ease(Tween::kRevealEase)
            .Delay(i / kRisersPerSecond)
            .Start();
    Checked(shownAtGoal)->SetActive(true);
    Tween::MoveTo(Checked(slidingObject)).X(kSlideX).Seconds(kSlideSeconds).Ease(Tween::kRevealEase).Start();
    co_yield VortanNew<WaitForSeconds>(kFirstWait);

    Checked(windCloth)->set_externalAcceleration(Wind());
    co_yield VortanNew<WaitForSeconds>(kWindWait);

    Checked(shownInThirdStep)->SetActive(true);
    Transform* growing = Checked(growingObject)->get_transform();
    Vector3 scale = growing->get_localScale();
    // Flattened while still hidden, so that the object does not flash up at full height before it
    // grows. Its growth takes 10 s, but only 2.5 s of waits remain, so it is still growing when
    // the level finishes.
    scale.y = kFlatHeight;
    growing->set_localScale(scale);
    growingObject->SetActive(true);
    Tween::ScaleTo(growingObject).Y(kGrowHeight).Seconds(kGrowSeconds).Start();
    Checked(poppingObject)->SetActive(true);
    Tween::ScaleTo(poppingObject).X(kPopSize).Y(kPopSize).Z(kPopSize).Seconds(kPopSeconds).Ease(Tween::kButtonPulseEase).Start();
    co_yield VortanNew<WaitForSeconds>(kPopWait);

    Checked(shownLast)->SetActive(true);
    co_yield VortanNew<WaitForSeconds>(kLastWait);
    GoalSteps::FinishLevel();
}
