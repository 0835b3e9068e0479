/*
 * Counts moves by walking through the child objects of its own transform. Start registers with the
 * message hub, each step message starts AdvanceSequence, and that raises stage by one and, on
 * reaching the last child, starts FailSequence. stage begins at -1 so that the first step lands on
 * child 0, and nothing here lowers it again.
 */
#include "Scripts/Game/TapToMove/TapToMoveCounter.h"

#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameSequences.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"

using Game::TapToMove::MoveCounter;
using namespace TavixEngine;
using Game::Texts::Managed;
using Game::ComponentOf;
namespace Tween = Game::Tween;
namespace Texts = Game::Texts;

namespace
{
constexpr System::Collections::IEnumerator* (MoveCounter::*kStartFailSequence)() = &MoveCounter::StartFailSequence;

// The spin lasts 0.5 seconds and the wait in AdvanceSequence 0.25, so the child being left is
// hidden halfway through its spin.
void Spin(Transform* stage)
{
    Tween::RotateBy(stage->get_gameObject()).Z(MoveCounter::kSpinDegrees).Seconds(MoveCounter::kSpinSeconds).Start();
}

} // namespace

// The step message reaches StartAdvanceSequence by name.
VORTAN_CLASS_BEGIN(Game::TapToMove::MoveCounter, Game::kImage, Game::kTapToMoveNamespace, "MoveCounter", kVortanTypeAttrPublic)
    VORTAN_FIELD(playerObject, kVortanFieldAttrPrivate);
    VORTAN_FIELD(stage, kVortanFieldAttrPublic);
    VORTAN_FIELD(armed, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RegisterAndFindPlayer, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(StartAdvanceSequence, Texts::kStepMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD(StartFailSequence, kVortanMethodSlot);
    VORTAN_METHOD(AdvanceSequence, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FailSequence, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

void MoveCounter::RegisterAndFindPlayer()
{
    Game::MessageHub::GetInstance()->AddObserver(this, Managed(Texts::kStepMessage));
    playerObject = GameObject::FindWithTag(Managed(Texts::kPlayerTag));
}

// The hub's delivery is a message: the engine starts the enumerator it returns.
System::Collections::IEnumerator* MoveCounter::StartAdvanceSequence()
{
    return Game::AsEnumerator(AdvanceSequence());
}

System::Collections::IEnumerator* MoveCounter::StartFailSequence()
{
    return Game::AsEnumerator(FailSequence());
}

// A stage past the last child ends the sequence with GetChild's error.
VortanCoroutine MoveCounter::AdvanceSequence()
{
    ++stage;
    Transform* stages = get_transform();
    Spin(stages->GetChild(stage));
    co_yield VortanNew<WaitForSeconds>(kStageSeconds);
    // With five children the fourth step makes stage 3, and 5 == 3 + 2 starts the fail sequence.
    // There is no return, so the last child is still shown and spun while the failure runs.
    if (stages->get_childCount() == stage + 2)
    {
        Debug::Log(Managed(Texts::kLastStageText));
        StartCoroutine_Auto(VortanCallVirtual<kStartFailSequence>(this));
    }
    stages->GetChild(stage + 1)->get_gameObject()->SetActive(true);
    stages->GetChild(stage)->get_gameObject()->SetActive(false);
    Spin(stages->GetChild(stage + 1));
}

VortanCoroutine MoveCounter::FailSequence()
{
    // armed is read once, before anything happens: when off, there is no message, sound or reload,
    // but clearing it during the wait below does not stop the reload.
    if (!armed)
        co_return;
    Game::MessageHub::GetInstance()->Post(this, Managed(Texts::kFailMessage));
    ComponentOf<AudioSource>(this)->PlayNoDelay();
    ComponentOf<Game::PlayerReaction>(playerObject)->React();
    co_yield VortanNew<WaitForSeconds>(kReloadSeconds);
    Application::LoadSceneIndex(Application::GetActiveSceneIndex());
}
