#include "Scripts/Game/Staging/IntroRevealSequence.h"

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
#include "Scripts/Game/Goals/GradientBackground.h"

using Game::IntroRevealSequence;
using namespace TavixEngine;

VORTAN_CLASS_BEGIN(Game::LinkedMeshHolder, Game::kImage, Game::kNamespace, "LinkedMeshHolder", kVortanTypeAttrPublic)
    VORTAN_FIELD(linkedObject, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

// The start message runs the reveal as a coroutine; the fade steps in every update.
VORTAN_CLASS_BEGIN(Game::IntroRevealSequence, Game::kImage, Game::kNamespace, "IntroRevealSequence", kVortanTypeAttrPublic)
    VORTAN_FIELD(targetPosition, kVortanFieldAttrPublic);
    VORTAN_FIELD(moveDuration, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeColourA, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeColourB, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeMesh, kVortanFieldAttrPublic);
    VORTAN_FIELD(fadeProgress, kVortanFieldAttrPublic);
    VORTAN_FIELD(activateAtEnd, kVortanFieldAttrPublic);
    VORTAN_FIELD(lidObject, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(RevealSequence, "Start", kVortanMethodAttrPrivate);
    VORTAN_METHOD(MoveFromTo, kVortanMethodAttrPrivate);
    VORTAN_METHOD_NAMED(FadeVertexColours, "Update", kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VortanCoroutine IntroRevealSequence::RevealSequence()
{
    co_yield VortanNew<WaitForEndOfFrame>();
    co_yield VortanNew<WaitForSeconds>(kRevealDelay);
    StartCoroutine_Auto(Game::AsEnumerator(MoveFromTo(get_transform()->get_position(), targetPosition, moveDuration)));
    fadeProgress = 0.0f;
    GameObject* holder = get_transform()->GetChild(0)->get_gameObject();
    GameObject* linked = Checked(Checked(holder->GetComponentOfType<LinkedMeshHolder>())->linkedObject);
    fadeMesh = Checked(Checked(linked->GetComponentOfType<MeshFilter>())->get_mesh());
    if (!Object::IsAlive(lidObject))
        co_return;
    co_yield VortanNew<WaitForSeconds>(moveDuration - static_cast<float>(kLidSeconds));
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    Tween::RotateBy(lidObject).Y(kLidTurnDegrees).Seconds(kLidSeconds).Ease(Tween::kLidEase).Start();
    co_yield VortanNew<WaitForSeconds>(static_cast<float>(kLidSeconds));
    Checked(activateAtEnd)->SetActive(true);
}

// The first t past 1 is clamped by the smoothstep, so the last position set is exactly `to`.
VortanCoroutine IntroRevealSequence::MoveFromTo(Vector3 from, Vector3 to, float duration)
{
    Transform* own = get_transform();
    float t = 0.0f;
    do
    {
        // A duration of 0 would make the first step 0 / 0 in a frame without time.
        t += duration > 0.0f ? Time::get_deltaTime() / duration : kPastTheEnd;
        own->set_position(Vector3::Lerp(from, to, Mathf::SmoothStep(0.0f, 1.0f, t)));
        co_yield nullptr;
    } while (t <= 1.0f);
}

// Each step starts from the colours the last one wrote. The progress moves on before the colours are
// read, so a mesh with too few colours raises its index error only until the fade's time is up.
void IntroRevealSequence::FadeVertexColours()
{
    if (fadeProgress >= 1.0f)
        return;
    const float progress = fadeProgress;
    fadeProgress = fadeProgress + Time::get_deltaTime() / kFadeSeconds;
    GradientQuad::EaseMeshTowards(fadeMesh, fadeColourA, fadeColourB, progress);
}
