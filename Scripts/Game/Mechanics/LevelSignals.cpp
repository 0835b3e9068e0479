/*
 * Registers two behaviours with the script runtime and implements them: one inverts the active
 * state of a target object, the other scales its own object up over popSeconds. RunChain only
 * wraps PopSequence as an enumerator, and the growth advances one step per frame the coroutine is
 * resumed.
 */
#include "Scripts/Game/Mechanics/LevelSignals.h"

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"

using namespace Game;
using namespace TavixEngine;

VORTAN_CLASS_BEGIN(Game::SignalReceiver, kImage, kNamespace, "SignalReceiver", kVortanTypeAttrPublic)
    VORTAN_FIELD(target, kVortanFieldAttrPublic);
    VORTAN_METHOD(Signal, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::ChainedEffect, kImage, kNamespace, "ChainedEffect", kVortanTypeAttrPublic)
    VORTAN_FIELD(popSeconds, kVortanFieldAttrPublic);
    VORTAN_METHOD(RunChain, kVortanMethodAttrPublic);
    VORTAN_METHOD(PopSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void SignalReceiver::Signal()
{
    GameObject* switched = Checked(target);
    switched->SetActive(!switched->get_activeSelf());
}

System::Collections::IEnumerator* ChainedEffect::RunChain()
{
    return AsEnumerator(PopSequence());
}

VortanCoroutine ChainedEffect::PopSequence()
{
    Transform* popped = get_transform();
    // Read before the loop, whose first pass writes a scale of zero; read later, the final size
    // would be lost.
    const Vector3 full = popped->get_localScale();
    float elapsed = 0.0f;
    while (elapsed < popSeconds)
    {
        popped->set_localScale(full * (elapsed / popSeconds));
        co_yield nullptr;
        elapsed += Time::get_deltaTime();
    }
    // The loop never writes the full scale: with popSeconds 0.25 and frames of 0.1 s the factors
    // are 0, 0.4 and 0.8, then elapsed passes 0.25 and this line sets the exact size.
    popped->set_localScale(full);
}
