/*
 * Registers the probe with the script runtime, with React as a slot method and its counter public.
 */
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"

#include "Tests/Scripts/Game/HubTestReceivers.h"

VORTAN_CLASS_BEGIN(TapToMoveTests::ReactionProbe, HubTests::kImage, "Game", "ReactionProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(reactions, kVortanFieldAttrPublic);
    VORTAN_METHOD(React, kVortanMethodSlot);
VORTAN_CLASS_END()
