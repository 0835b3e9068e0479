// The replay-clock scene's probe: at its first update it draws from the engine's generator and from a
// generator seeded from the tick count, and plays its 0.3 s sound; at its second it holds the main
// thread on the wall for longer than the sound; at its fourth it colours the two cubes from what it
// found: the first cube red while the sound still plays, green and blue from the engine's draws, the
// second cube from the tick-seeded draws. On a replay's clock all of it follows the replay alone.
#include <chrono>
#include <cstdint>
#include <thread>

#include "Platform/ScriptRuntime/VortanRandom.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class ReplayClockProbe : public VortanBehaviour
{
    VORTAN_CLASS(ReplayClockProbe, VortanBehaviour)

public:
    static constexpr int32_t kHoldUpdate = 2;
    static constexpr int32_t kShowUpdate = 4;
    // Twice the sound's length.
    static constexpr std::chrono::milliseconds kHold{600};
    static constexpr int32_t kTickRange = 256;

    GameObject* engineCube = nullptr;
    GameObject* tickCube = nullptr;

    void Update()
    {
        ++updates;
        if (updates == 1)
        {
            engineDraws = Vector3(Random::get_value(), Random::get_value(), 0.0f);
            System::Random* ticks = VortanNew<System::Random>();
            for (float& draw : tickDraws)
                draw = static_cast<float>(ticks->Next(kTickRange)) / static_cast<float>(kTickRange - 1);
            ComponentOf<AudioSource>(this)->PlayNoDelay();
        }
        if (updates == kHoldUpdate)
            std::this_thread::sleep_for(kHold);
        if (updates != kShowUpdate)
            return;
        const bool playing = ComponentOf<AudioSource>(this)->get_isPlaying();
        Paint(engineCube, Color(playing ? 1.0f : 0.0f, engineDraws.x, engineDraws.y, 1.0f));
        Paint(tickCube, Color(tickDraws[0], tickDraws[1], tickDraws[2], 1.0f));
        Say("replay clock probe: playing {0} at frame {1}", playing, Time::get_frameCount());
    }

private:
    static void Paint(GameObject* cube, Color colour)
    {
        Checked(Checked(Checked(cube)->GetComponentOfType<Renderer>())->get_material())->SetMainColor(colour);
    }

    int32_t updates = 0;
    Vector3 engineDraws{0.0f, 0.0f, 0.0f};
    float tickDraws[3] = {0.0f, 0.0f, 0.0f};
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::ReplayClockProbe, "GameTest.dll", "Game", "ReplayClockProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(engineCube, kVortanFieldAttrPublic);
    VORTAN_FIELD(tickCube, kVortanFieldAttrPublic);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()
