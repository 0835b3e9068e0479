#include <cstring>

#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Player/NativePluginCallbacks.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"

namespace
{
constexpr float kTolerance = 1e-4f;

// A spatializer that passes its input through: whatever it hears is what the source sent it.
int PassThrough(AudioEffectState*, float* in, float* out, unsigned length, int inChannels, int)
{
    // length counts sample frames, so the copy covers length times channels floats: 512 frames of
    // 2 channels are 1024 floats.
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned>(inChannels));
    return 0;
}

AudioEffectDefinition s_Spatializer;
// Static, because OfferSpatializer hands out the address of this array and it must stay valid
// after the call. The 1 returned there is its element count.
AudioEffectDefinition* s_Offers[1] = {&s_Spatializer};

int OfferSpatializer(void*** out)
{
    *out = reinterpret_cast<void**>(s_Offers);
    return 1;
}

class AudioSpatializerTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        DestroyNativePluginTable();
        CreateNativePluginTable();
        s_Spatializer = {};
        s_Spatializer.structSize = kAudioEffectDefinitionSize;
        s_Spatializer.parameterStructSize = kAudioEffectParameterDefinitionSize;
        s_Spatializer.flags = kAudioEffectIsSpatializer;
        std::strcpy(s_Spatializer.name, "Binaural");
        s_Spatializer.process = &PassThrough;
        NativePluginRecord plugin;
        plugin.audioEffectDefinitions = &OfferSpatializer;
        RegisterNativePlugin(plugin);
        AudioSourceTest::SetUp();
        m_Manager->SetSpatializerPlugin("Binaural");
    }
    void TearDown() override
    {
        // The base fixture goes first, while the plug-in is still registered; the table is then
        // replaced by an empty one for later tests.
        AudioSourceTest::TearDown();
        DestroyNativePluginTable();
        CreateNativePluginTable();
    }
    static AudioKit::DSP* Head(AudioKit::ChannelGroup* group)
    {
        AudioKit::DSP* head = nullptr;
        group->getDSPHead(&head);
        return head;
    }
};
} // namespace

TEST_F(AudioSpatializerTest, TheSpatializerSitsBeforeOrAfterTheEffectsAndTakesTheAttenuationThroughTheVolume)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(0, 0, 4), 1.0f);
    source->SetSpatialize(true);
    PlayNow(source);
    ASSERT_NE(source->GetSpatializerDSP(), nullptr);
    EXPECT_EQ(Head(source->GetDryGroup()), source->GetSpatializerDSP()) << "before the effects";
    // The kit's callback answers 1: the source's volume carries the attenuation of 1/4.
    AudioKit::Channel* channel = source->GetMainChannel().GetInstance()->GetFMODChannel();
    EXPECT_EQ(AudioSource::AudioSourceRolloffCallback(channel, 4.0f), 1.0f);
    float panLevel = 1.0f;
    channel->get3DPanLevel(&panLevel);
    EXPECT_EQ(panLevel, 0.0f) << "the plug-in pans";
    const auto [left, right] = SteadyFrame();
    EXPECT_NEAR(left, m_Level * 0.25f, kTolerance);
    EXPECT_NEAR(right, m_Level * 0.25f, kTolerance);

    // Switched while the source is playing: the same DSP query now finds the spatializer at the
    // head of the wet group instead of the dry one.
    source->SetSpatializePostEffects(true);
    EXPECT_EQ(Head(source->GetWetGroup()), source->GetSpatializerDSP()) << "after the effects";
    source->SetSpatialize(false);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_LT(AudioSource::AudioSourceRolloffCallback(channel, 4.0f), 1.0f) << "without it the kit asks the source";
}

TEST_F(AudioSpatializerTest, AMissingSpatializerIsAWarningAndTheSourcePlaysWithoutIt)
{
    m_Manager->SetSpatializerPlugin("Elsewhere");
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    source->SetSpatialize(true);
    // Capture starts before playing, because the warning is expected from the play and not from
    // SetSpatialize.
    LogCapture log;
    PlayNow(source);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_GT(log.CountContaining("the associated plugin was not found"), 0u);
    // The full level, without attenuation, shows that the missing plug-in did not silence the
    // source.
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);
}
