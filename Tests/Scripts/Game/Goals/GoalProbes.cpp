/*
 * Registers the tally component as a public scripting class and binds its two counting methods to
 * the message names in GameTexts, so a message sent under either name raises the matching counter.
 */
#include "Tests/Scripts/Game/Goals/GoalProbes.h"

#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Scripts/Game/HubTestReceivers.h"

namespace Texts = Game::Texts;

VORTAN_CLASS_BEGIN(GoalTests::GoalMessageTally, HubTests::kImage, "Game", "GoalMessageTally", kVortanTypeAttrPublic)
    VORTAN_FIELD(absorbed, kVortanFieldAttrPublic);
    VORTAN_FIELD(goalReached, kVortanFieldAttrPublic);
    VORTAN_METHOD_NAMED(CountAbsorbed, Texts::kAbsorbedMessage, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(CountGoalReached, Texts::kGoalReachedMessage, kVortanMethodAttrPublic);
VORTAN_CLASS_END()
