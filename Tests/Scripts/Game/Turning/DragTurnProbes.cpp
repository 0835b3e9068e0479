/*
 * Registers TurnTally with the script runtime and, at its start, subscribes it to the hub's
 * turn-started and turn-finished messages.
 */
#include "Tests/Scripts/Game/Turning/DragTurnProbes.h"

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"

using DragTurnTests::TurnTally;
namespace Texts = Game::Texts;

VORTAN_CLASS_BEGIN(DragTurnTests::TurnTally, HubTests::kImage, "Game", "TurnTally", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    // AddObserver is given no handler, only the message text, so each counter carries that text as
    // its managed name.
    VORTAN_METHOD_NAMED(CountStarted, Texts::kTurnStartedMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(CountFinished, Texts::kTurnFinishedMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void TurnTally::Start()
{
    Game::MessageHub* hub = Game::MessageHub::GetInstance();
    for (const char* name : {Texts::kTurnStartedMessage, Texts::kTurnFinishedMessage})
        hub->AddObserver(this, System::String::New(name));
}
