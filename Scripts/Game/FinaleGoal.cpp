/*
 * Plays a closing sequence when a collider with the character tag enters the trigger, and finishes
 * the level at its end. PlayFinale is a coroutine that stages the scene in steps separated by
 * waits. During those waits FadeStep runs each frame, recolouring the background mesh and raising
 * the alpha of two materials. The two methods meet in quadMesh and fadeProgress: PlayFinale stores
 * the mesh and resets the progress to 0, and FadeStep counts it up to 1 and then idles.
 */
#include "Scripts/Game/FinaleGoal.h"

#include "Scripts/EngineApi/Animation.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/ScriptImage.h"
#include "Scripts/Game/GameSequences.h"
#include "Scripts/Game/GameTexts.h"
#include "Scripts/Game/GameTweens.h"
#include "Scripts/Game/GoalSteps.h"
#include "Scripts/Game/GradientBackground.h"

using Game::FinaleGoal;
using namespace TavixEngine;
namespace Texts = Game::Texts;
namespace GoalSteps = Game::GoalSteps;

namespace
{
void SetMainAlpha(Material* material, float alpha)
{
    // The local colour is a copy: red, green and blue keep their values, and the material changes
    // only when the colour is written back.
    Color colour = VortanNotNull(material)->GetMainColor();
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
    // Both materials start fully transparent, the alpha from which FadeStep builds up.
    SetMainAlpha(fadeMaterialA, 0.0f);
    SetMainAlpha(fadeMaterialB, 0.0f);
}

void FinaleGoal::FadeStep()
{
    // A progress of 1 or more means that no fade is running. PlayFinale starts one by setting it
    // to 0.
    if (fadeProgress >= 1.0f)
        return;
    const float t = fadeProgress;
    GradientQuad::EaseMeshTowards(quadMesh, fadeTopColour, fadeBottomColour, t);
    // Each step starts from the alpha already reached, so the steps compound: alpha 0 with t 0.1
    // gives 0.1, and a following t of 0.2 gives 0.1 + 0.9 * 0.2 = 0.28.
    for (Material* material : {fadeMaterialA, fadeMaterialB})
        SetMainAlpha(material, Mathf::LerpClamped(VortanNotNull(material)->GetMainColor().a, 1.0f, t));
    // Advanced after use, so the first step after a reset runs with t at 0 and leaves the alphas
    // unchanged. Dividing the frame time by kFadeSeconds keeps the length of the fade independent
    // of the frame rate.
    fadeProgress += Time::get_deltaTime() / kFadeSeconds;
}

System::Collections::IEnumerator* FinaleGoal::HandleTriggerEnter(Collider* other)
{
    // The tag is tested inside the coroutine, so every collider that enters gets one, and it ends
    // at once for those without the character tag.
    return Game::AsEnumerator(PlayFinale(other));
}

VortanCoroutine FinaleGoal::PlayFinale(Collider* other)
{
    using namespace Support;
    if (!GoalSteps::HasTag(other, Texts::kCharacterTag))
        co_return;
    // From here to the first yield everything runs in one go: the controller is frozen, and the
    // mesh and the progress are both set before FadeStep can run again.
    GoalSteps::Freeze(GoalSteps::ControllerOf(other));
    VortanNotNull(GetComponentOfType<AudioSource>())->PlayNoDelay();
    VortanNotNull(hiddenAtGoal)->SetActive(false);
    quadMesh = GradientQuad::MeshOf(backgroundHolder);
    fadeProgress = 0.0f;

    Tweener::TweenScaleTo(VortanNotNull(get_transform()->GetChild(0))->get_gameObject(),
                          Game::TweenTable({TweenText(KeyZ), VortanBoxValue(kFlatDepth), TweenText(KeyDuration), VortanBoxValue(kFlattenSeconds)}));
    VortanNotNull(shownFirst)->SetActive(true);
    VortanNotNull(VortanNotNull(animatedObject)->GetComponentOfType<Animation>())->PlayDefault();
    // The start delay rises with the index, so the first object sets off without delay and the
    // others follow in array order. An empty array starts no tween.
    for (int32_t i = 0; i < VortanNotNull(risingObjects)->Length(); ++i)
        Tweener::TweenPositionTo(VortanNotNull((*risingObjects)[i])->get_gameObject(),
                                 Game::TweenTable({TweenText(KeyY), VortanBoxValue(kRiseHeight), TweenText(KeyDuration), VortanBoxValue(kRiseSeconds),
                                                   TweenText(KeyEaseCurve), Texts::Managed(Texts::kRevealEasing), TweenText(KeyStartDelay),
                                                   VortanBoxValue(i / kRisersPerSecond)}));
    VortanNotNull(shownAtGoal)->SetActive(true);
    Tweener::TweenPositionTo(VortanNotNull(slidingObject), Game::TweenTable({TweenText(KeyX), VortanBoxValue(kSlideX), TweenText(KeyDuration),
                                                                             VortanBoxValue(kSlideSeconds), TweenText(KeyEaseCurve),
                                                                             Texts::Managed(Texts::kRevealEasing)}));
    co_yield VortanNew<WaitForSeconds>(kFirstWait);

    VortanNotNull(windCloth)->set_externalAcceleration(Wind());
    co_yield VortanNew<WaitForSeconds>(kWindWait);

    VortanNotNull(shownInThirdStep)->SetActive(true);
    Transform* growing = VortanNotNull(growingObject)->get_transform();
    Vector3 scale = growing->get_localScale();
    // Flattened while still to be activated, so that the object does not show at its full height
    // first. Only y is changed and tweened; x and z keep the object's own scale.
    scale.y = kFlatHeight;
    growing->set_localScale(scale);
    growingObject->SetActive(true);
    Tweener::TweenScaleTo(growingObject, Game::TweenTable({TweenText(KeyY), VortanBoxValue(kGrowHeight), TweenText(KeyDuration), VortanBoxValue(kGrowSeconds)}));
    VortanNotNull(poppingObject)->SetActive(true);
    Tweener::TweenScaleTo(poppingObject, Game::TweenTable({TweenText(KeyX), VortanBoxValue(kPopSize), TweenText(KeyY), VortanBoxValue(kPopSize), TweenText(KeyZ),
                                                           VortanBoxValue(kPopSize), TweenText(KeyDuration), VortanBoxValue(kPopSeconds),
                                                           TweenText(KeyEaseCurve), Texts::Managed(Texts::kButtonPulseEasing)}));
    co_yield VortanNew<WaitForSeconds>(kPopWait);

    VortanNotNull(shownLast)->SetActive(true);
    // Leaves shownLast visible for kLastWait before the level is finished.
    co_yield VortanNew<WaitForSeconds>(kLastWait);
    GoalSteps::FinishLevel();
}
