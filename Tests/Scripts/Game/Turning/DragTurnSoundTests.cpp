#include <gtest/gtest.h>

#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/Game/Turning/DragTurnRules.h"
#include "Tests/Common/ManualFrameClock.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"

namespace Api = TavixEngine;

namespace
{
// A real source with a one-second clip on the manual output, the frame time from a manual clock.
class DragTurnSound : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        m_Clock.Install(kFrameTime);
    }
    void TearDown() override
    {
        m_Clock.Remove();
        AudioSourceTest::TearDown();
    }
    Api::AudioSource* Source() { return static_cast<Api::AudioSource*>(GetScriptingObjectForNative(MakeSource(Vector3f(0, 0, 0), 0.0f))); }

    static constexpr double kFrameTime = 0.05;
    ManualFrameClock m_Clock;
};
} // namespace

// Moving steps keep the loop at full volume (starting it when quiet); resting steps fade it by two
// volume units a second and stop it once below 0.1; a quiet source stays quiet while the slice rests.
TEST_F(DragTurnSound, TheTurningSoundFollowsTheSteps)
{
    struct Case
    {
        const char* what;
        bool playing;
        float volume, step;
        bool expectedPlaying;
        float expectedVolume;
    };
    const Case cases[] = {
        {"quiet, a moving step starts it", false, 0.3f, 2.5f, true, 1.0f},
        {"quiet, a resting step", false, 0.3f, 0.0f, false, 0.3f},
        {"playing, a moving step: full volume", true, 0.5f, -1.0f, true, 1.0f},
        {"playing, a resting step fades", true, 1.0f, 0.0f, true, 0.9f},
        {"playing, fading below 0.1 stops", true, 0.19f, 0.0f, false, 0.09f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Api::AudioSource* sound = Source();
        sound->set_volume(c.volume);
        if (c.playing)
        {
            sound->PlayNoDelay();
            Frame();
            ASSERT_TRUE(sound->get_isPlaying());
        }
        m_Clock.Advance(kFrameTime);
        Game::DragTurn::ApplyTurnSound(sound, c.step);
        Frame();
        EXPECT_EQ(sound->get_isPlaying(), c.expectedPlaying);
        EXPECT_NEAR(sound->get_volume(), c.expectedVolume, 1e-5f);
        sound->Stop();
    }
}
