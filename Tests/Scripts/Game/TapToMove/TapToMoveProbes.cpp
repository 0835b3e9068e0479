/*
 * Registers the probe components with the scripting runtime, so that tests can add them to
 * objects, and subscribes the tally to the three hub messages it counts.
 */
#include "Tests/Scripts/Game/TapToMove/TapToMoveProbes.h"

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"

using TapToMoveTests::HubTally;
namespace Texts = Game::Texts;

VORTAN_CLASS_BEGIN(TapToMoveTests::HubTally, HubTests::kImage, "Game", "HubTally", kVortanTypeAttrPublic)
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    // Each handler is registered under the message's text, not its C++ name; Start observes the
    // same constants, so a new message needs an entry in both places.
    VORTAN_METHOD_NAMED(CountStep, Texts::kStepMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(CountRelease, Texts::kCountMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(CountSettle, Texts::kSettledMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TapToMoveTests::FadeGraphic, HubTests::kImage, "Game", "FadeGraphic", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

void HubTally::Start()
{
    Game::MessageHub* hub = Game::MessageHub::GetInstance();
    for (const char* name : {Texts::kStepMessage, Texts::kCountMessage, Texts::kSettledMessage})
        hub->AddObserver(this, System::String::New(name));
}
