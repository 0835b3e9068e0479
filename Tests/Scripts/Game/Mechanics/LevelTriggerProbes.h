#pragma once

#include <cstdint>

#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

// What the level triggers' suites share: a reaction component that counts the reactions the
// triggers ask of it, a tagged object that can touch triggers, the runtime's null-reference text.
namespace TapToMoveTests
{
constexpr const char* kNullReference = "System.NullReferenceException: Object reference not set to an instance of an object";

// A new object of the scene with the tag and a collider to touch triggers with.
inline TavixEngine::GameObject* TaggedToucher(TapToMoveScene& scene, const char* name, const char* tag)
{
    TavixEngine::GameObject* toucher = scene.Object(name);
    toucher->set_tag(System::String::New(tag));
    MakeToucher(toucher);
    return toucher;
}

class ReactionProbe : public Game::PlayerReaction
{
    VORTAN_CLASS(ReactionProbe, Game::PlayerReaction)

public:
    void React() { ++reactions; }

    int32_t reactions = 0;
};
} // namespace TapToMoveTests
