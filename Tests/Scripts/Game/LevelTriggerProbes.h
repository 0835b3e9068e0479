#pragma once

#include <cstdint>

#include "Scripts/Game/TapToMoveMarkers.h"

// A reaction component that counts the reactions the level's triggers ask of it.
namespace TapToMoveTests
{
class ReactionProbe : public Game::PlayerReaction
{
    VORTAN_CLASS(ReactionProbe, Game::PlayerReaction)

public:
    void React() { ++reactions; }

    int32_t reactions = 0;
};
} // namespace TapToMoveTests
