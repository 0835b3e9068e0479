#pragma once

#include <cstdint>

#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/UI/Core/Graphic.h"

// Observes the tap-to-move hub messages and counts each kind it receives.
namespace TapToMoveTests
{
class HubTally : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HubTally, TavixEngine::VortanBehaviour)

public:
    void Start();
    void CountStep() { ++steps; }
    void CountRelease() { ++releases; }
    void CountSettle() { ++settles; }

    int32_t steps = 0;
    int32_t releases = 0;
    int32_t settles = 0;
};

// The least drawable: the goal's fades read and write its colour.
class FadeGraphic : public TavixEngine::UI::Graphic
{
    VORTAN_CLASS(FadeGraphic, TavixEngine::UI::Graphic)
};
} // namespace TapToMoveTests
