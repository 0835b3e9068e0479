#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/Random.h"
#include "Scripts/Support/Audio/LayeredMusicPlayer.h"
#include "Scripts/Support/Audio/RandomPick.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Audio/SoundScriptFixture.h"

using Support::LayeredMusicPlayer;
using Support::RandomPick;
namespace Api = TavixEngine;

namespace
{
constexpr float kRelative[] = {1.0f, 0.5f, 0.25f};

// A player over three child layers (own volumes 1, 0.5, 0.25) and one inactive child it must not
// take; its fields set before it wakes.
class LayeredMusic : public SoundScriptFrames
{
protected:
    void SetUp() override
    {
        SoundScriptFrames::SetUp();
        RandomState::Seed(GetGlobalRandomState(), 169u);
    }
    template <class Configure>
    LayeredMusicPlayer* MakePlayer(Configure configure)
    {
        Api::GameObject* root = Host("Music");
        root->SetActive(false);
        for (float volume : kRelative)
        {
            Api::AudioSource* layer = Source("Layer");
            layer->set_volume(volume);
            layer->get_transform()->SetParentKeepWorld(root->get_transform());
        }
        Api::AudioSource* hidden = Source("Hidden");
        hidden->get_gameObject()->SetActive(false);
        hidden->get_transform()->SetParentKeepWorld(root->get_transform());
        auto* player = root->AddComponentOfType<LayeredMusicPlayer>();
        configure(player);
        root->SetActive(true);
        return player;
    }
    LayeredMusicPlayer* MakePlayer()
    {
        return MakePlayer([](LayeredMusicPlayer*) {});
    }
    static Api::AudioSource* Layer(LayeredMusicPlayer* player, int i) { return player->sources->get_Item(i); }
    static float Target(LayeredMusicPlayer* player, int i) { return kRelative[i] * player->masterVolume; }
};
} // namespace

// Start-up takes the active layers only, keeps their own volumes, loops them, applies the master
// volume and reduces the layer count to what there is.
TEST_F(LayeredMusic, StartUpTakesTheActiveLayersUnderTheMasterVolume)
{
    LayeredMusicPlayer* player = MakePlayer([](LayeredMusicPlayer* p) { p->layerCount = 5; });
    ASSERT_EQ(player->sources->get_Count(), 3);
    EXPECT_EQ(player->layerCount, 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(player->relativeVolumes->get_Item(i), kRelative[i]);
        EXPECT_FLOAT_EQ(Layer(player, i)->get_volume(), kRelative[i] * 0.8f);
        EXPECT_TRUE(Native(Layer(player, i))->GetLoop());
        EXPECT_FALSE(Layer(player, i)->get_isPlaying());
    }
    player->set_Volume(0.5f);
    EXPECT_FLOAT_EQ(Layer(player, 1)->get_volume(), 0.25f);
}

// A one-second fade stepped frame by frame: one ramp step per frame on the level clock, at most one
// step past the layer's target before the next frame ends it exactly there; a fade-out stops the layer and puts its volume back.
TEST_F(LayeredMusic, AOneSecondFadeRampsEachFrameToTheLayersTarget)
{
    LayeredMusicPlayer* player = MakePlayer();
    player->PlayAll(false, 1.0f);
    std::vector<float> first;
    for (int i = 0; i < 10; ++i)
    {
        Frame();
        first.push_back(Layer(player, 0)->get_volume());
        for (int layer = 0; layer < 3; ++layer)
            EXPECT_LE(Layer(player, layer)->get_volume(), Target(player, layer) + 0.125f + 1e-6f);
    }
    EXPECT_NEAR(first[0], 0.125f, 1e-5f);
    EXPECT_NEAR(first[3], 0.5f, 1e-5f);
    for (int layer = 0; layer < 3; ++layer)
    {
        EXPECT_TRUE(Layer(player, layer)->get_isPlaying());
        EXPECT_FLOAT_EQ(Layer(player, layer)->get_volume(), Target(player, layer));
    }
    player->FadeOut(Layer(player, 0), true, 0.5f);
    Frame();
    EXPECT_LT(Layer(player, 0)->get_volume(), Target(player, 0));
    Frames(8);
    EXPECT_FALSE(Layer(player, 0)->get_isPlaying());
    EXPECT_FLOAT_EQ(Layer(player, 0)->get_volume(), Target(player, 0)) << "ready for the next start";
}

// A zero-duration fade jumps to its end (no NaN volume reaches a source), and a zero-time master
// fade leaves the master at 0, not NaN; later fade-ins then aim at 0.
TEST_F(LayeredMusic, ZeroDurationFadesEndAtOnceWithoutNaN)
{
    LayeredMusicPlayer* player = MakePlayer();
    player->Play();
    Frame(0.0);
    for (int layer = 0; layer < 3; ++layer)
    {
        EXPECT_TRUE(Layer(player, layer)->get_isPlaying());
        EXPECT_FLOAT_EQ(Layer(player, layer)->get_volume(), Target(player, layer));
    }
    player->FadeOutMaster(true, 0.0f);
    Frame(0.0);
    EXPECT_EQ(player->masterVolume, 0.0f);
    EXPECT_FALSE(player->running);
    EXPECT_EQ(Layer(player, 0)->get_volume(), 0.0f);
    EXPECT_TRUE(Layer(player, 0)->get_isPlaying()) << "the layers play on, silent";
    player->FadeIn(Layer(player, 1), true, 0.0f);
    Frame();
    EXPECT_EQ(Layer(player, 1)->get_volume(), 0.0f);
}

// The sequencer starts count layers when none plays, keeps the rest idle, and every interval moves
// one layer between the two lists; the lists always split the layers between them, and a running
// sequencer ignores another start.
TEST_F(LayeredMusic, TheSequencerMovesOneLayerPerIntervalBetweenTheLists)
{
    LayeredMusicPlayer* player = MakePlayer([](LayeredMusicPlayer* p) {
        p->changeInterval = 1.0f;
        p->changeIntervalJitter = 0.0f;
        p->layerFadeInTime = 0.25f;
        p->layerFadeOutTime = 0.25f;
    });
    player->StartLayering(2, true, 0.0f);
    EXPECT_TRUE(player->running);
    EXPECT_EQ(player->activeSources->get_Count(), 2);
    EXPECT_EQ(player->idleSources->get_Count(), 1);
    player->StartLayering(1, true, 0.0f);
    EXPECT_EQ(player->activeSources->get_Count(), 2) << "already running";

    int changes = 0;
    int previousActive = player->activeSources->get_Count();
    for (int frame = 0; frame < 8 * 12; ++frame)
    {
        Frame();
        const int active = player->activeSources->get_Count();
        ASSERT_EQ(active + player->idleSources->get_Count(), 3);
        for (Api::AudioSource* source : *player->activeSources)
            ASSERT_FALSE(player->idleSources->Contains(source));
        if (active != previousActive)
        {
            ++changes;
            EXPECT_EQ(std::abs(active - previousActive), 1);
        }
        previousActive = active;
    }
    EXPECT_GE(changes, 4) << "about one change a second over twelve seconds";
    player->StopLayering();
    EXPECT_FALSE(player->running);
    EXPECT_EQ(player->sequencer, nullptr);
    const int stopped = player->activeSources->get_Count();
    Frames(24);
    EXPECT_EQ(player->activeSources->get_Count(), stopped) << "a stopped sequencer changes nothing";
}

// With no layers the start logs the error and stays "running" until stopped; the debug lines appear
// only under the debug flag; a fade of a foreign source names it.
TEST_F(LayeredMusic, ErrorsAndDebugLines)
{
    LayeredMusicPlayer* quiet = MakePlayer();
    LogCapture log;
    quiet->StartLayering(2, true, 0.0f);
    EXPECT_EQ(log.CountContaining("Layered music:"), 0u);
    quiet->Stop();
    quiet->debugLog = true;
    quiet->StartLayering(2, true, 0.0f);
    EXPECT_EQ(log.CountContaining("layering starts"), 1u);
    EXPECT_EQ(log.CountContaining("starting with 2 layers"), 1u);
    EXPECT_EQ(log.CountContaining("fading in"), 2u);

    Api::AudioSource* stranger = Source("Stranger");
    quiet->FadeIn(stranger, true, 1.0f);
    EXPECT_EQ(log.CountContaining("Stranger is not one of the player's sources", kLogTypeError), 1u);

    auto* empty = Host("Silence")->AddComponentOfType<LayeredMusicPlayer>();
    EXPECT_EQ(empty->layerCount, 0);
    empty->StartLayering(1, true, 0.0f);
    EXPECT_EQ(log.CountContaining("no layers", kLogTypeError), 1u);
    EXPECT_TRUE(empty->running);
    empty->StartLayering(1, true, 0.0f);
    EXPECT_EQ(log.CountContaining("no layers", kLogTypeError), 1u) << "returns at once while set";
}

// The toggle fades everything out when any layer plays, else plays all; the restarter stops and
// starts layering again.
TEST_F(LayeredMusic, ToggleAndRestart)
{
    LayeredMusicPlayer* player = MakePlayer();
    player->TogglePlay(false);
    Frame();
    EXPECT_TRUE(Layer(player, 2)->get_isPlaying());
    player->TogglePlay(false);
    Frame();
    for (int layer = 0; layer < 3; ++layer)
        EXPECT_FALSE(Layer(player, layer)->get_isPlaying());

    auto* restarter = Host("Restarter")->AddComponentOfType<Support::LayeredMusicRestarter>();
    restarter->player = player;
    player->StartLayering(1, true, 0.0f);
    restarter->Restart();
    EXPECT_TRUE(player->running);
    EXPECT_NE(player->sequencer, nullptr);
}

// Start positions stay inside [0, length - 1]; a clip shorter than a second starts at 0, never at a
// negative time. FadeInRandom takes what plays and then fills up to count.
TEST_F(LayeredMusic, RandomStartsAreNeverNegativeAndFadeInRandomFillsUp)
{
    for (int i = 0; i < 50; ++i)
    {
        const float start = RandomPick::ClipStartTime(Clip());
        EXPECT_GE(start, 0.0f);
        EXPECT_LE(start, 0.0f + 1e-6f) << "the fixture's clip is one second: 0 is its only start";
    }
    ::AudioClip* shortClip = NewObject<::AudioClip>();
    shortClip->SetFormat(kSourceRate, 1, 16, 0.5f, 0);
    auto* script = static_cast<Api::AudioClip*>(GetScriptingObjectForNative(shortClip));
    EXPECT_EQ(RandomPick::ClipStartTime(script), 0.0f);
    DestroyAndFreeObject(shortClip);

    LayeredMusicPlayer* player = MakePlayer();
    Layer(player, 2)->PlayNoDelay();
    Frame();
    player->FadeInRandom(2, true, 0.0f);
    Frame();
    int playing = 0;
    for (int layer = 0; layer < 3; ++layer)
        playing += Layer(player, layer)->get_isPlaying() ? 1 : 0;
    EXPECT_TRUE(Layer(player, 2)->get_isPlaying());
    EXPECT_GE(playing, 2);
}

// The front-weighted pick's thresholds, and the bell-shaped draw: centred, three sigmas to each end,
// and not clamped to the range.
TEST(RandomPickRules, ThresholdsOfTheWeightedPick)
{
    struct Case
    {
        int count;
        float r;
        int index;
    };
    const Case cases[] = {{5, 0.0f, 0}, {5, 0.399f, 0}, {5, 0.4f, 1}, {5, 0.749f, 1}, {5, 0.75f, 2}, {3, 1.0f, 2},
                          {2, 0.649f, 0}, {2, 0.65f, 1}, {1, 0.99f, 0}, {0, 0.5f, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(RandomPick::WeightedIndex(c.count, c.r), c.index) << c.count << " at " << c.r;
}

TEST_F(LayeredMusic, TheBellDrawIsCentredAndUnclamped)
{
    double sum = 0.0, squares = 0.0;
    int outside = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i)
    {
        const float x = RandomPick::BellRange(1.0f, 7.0f);
        ASSERT_TRUE(std::isfinite(x));
        sum += x;
        squares += x * x;
        outside += (x < 1.0f || x > 7.0f) ? 1 : 0;
    }
    const double mean = sum / kDraws;
    EXPECT_NEAR(mean, 4.0, 0.03);
    EXPECT_NEAR(std::sqrt(squares / kDraws - mean * mean), 1.0, 0.03);
    EXPECT_GT(outside, 0);
    EXPECT_EQ(RandomPick::PickWeighted(Support::AudioSourceList::New()), nullptr);
}
