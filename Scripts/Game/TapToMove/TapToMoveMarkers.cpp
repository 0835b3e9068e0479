/*
 * Registers two small components with the script runtime: one only holds a tile's height index as
 * data, the other plays its own object's sound when told to react.
 */
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"

#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Core/GameManaged.h"

using namespace Game;

VORTAN_CLASS_BEGIN(Game::TileHeightMarker, kImage, kNamespace, "TileHeightMarker", kVortanTypeAttrPublic)
    VORTAN_FIELD(heightIndex, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::PlayerReaction, kImage, kNamespace, "PlayerReaction", kVortanTypeAttrPublic)
    VORTAN_METHOD(React, kVortanMethodSlot);
VORTAN_CLASS_END()

void PlayerReaction::React()
{
    // Fetched anew at each call, so the component may come and go; without one nothing plays.
    auto* sound = get_gameObject()->GetComponentOfType<TavixEngine::AudioSource>();
    if (TavixEngine::Object::IsAlive(sound))
        sound->PlayNoDelay();
}

void PlayerReaction::ReactOn(TavixEngine::GameObject* reacting)
{
    VortanCallVirtual<&PlayerReaction::React>(ComponentOf<PlayerReaction>(reacting));
}
