#pragma once

#include <cstdint>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/ScriptComponents.h"

// The two small components the tap-to-move pieces carry beside the controllers.
namespace Game
{
// A tile's height index; the tap controller lowers tiles whose index lies far from the player's tile.
class TileHeightMarker : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TileHeightMarker, TavixEngine::VortanBehaviour)

public:
    int32_t heightIndex = 0;
};

// The player's reaction to a dropped piece or a hit: plays the object's sound when it has one.
class PlayerReaction : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(PlayerReaction, TavixEngine::VortanBehaviour)

public:
    void React();
    // React through managed dispatch on the object's reaction component, so that a subclass's
    // reaction runs; the runtime's null-reference error for no object or no component.
    static void ReactOn(TavixEngine::GameObject* reacting);
};
} // namespace Game
