/*
 * Mixer assets are tested here from the outside: a small description is serialised into a
 * constant, a mixer object loads it, sources are routed to its groups, and the mixed output is
 * measured. The runtime behind a mixer is made when something first needs it and goes away when
 * the audio system closes, while the asset object stays. Mute flags and volumes go into the
 * description before it is serialised. Reverb zones share the fixture, since they too hold an
 * object that dies with the audio system.
 */
#include <cmath>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioMixerTestSupport.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"

using namespace MixerTestSupport;

namespace
{
// 20 log10(0.5) = -6.0206, so a group at this volume should halve the amplitude.
constexpr float kHalfGainDecibels = -6.0206f;

class AudioMixerAssetTest : public AudioSourceTest
{
protected:
    // The mixers and groups made by the helpers are destroyed in creation order, before the base
    // fixture takes down what they were running on.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyAndFreeObject(object);
        m_Objects.clear();
        AudioSourceTest::TearDown();
    }

    // The fixture keeps the mixer in m_Objects and destroys it, so a test must not free it. No
    // runtime is asked for here, which lets a test still set the output or swap the constant
    // first.
    AudioMixer* MakeMixer(const MixerDescription& description, const char* name = "Mixer")
    {
        AudioMixer* mixer = NewObject<AudioMixer>();
        mixer->SetName(name);
        const dynamic_array<uint8_t> bytes = BuildMixerConstant(description);
        mixer->SetMixerConstant(bytes.data(), bytes.size());
        m_Objects.push_back(mixer);
        return mixer;
    }
    // Just the guid is read from the description, so a different description with the same groups
    // works too: Inner is built at 0 dB below but looked up through the -6 dB one.
    AudioMixerGroup* GroupOf(AudioMixer* mixer, const MixerDescription& description, uint32_t index)
    {
        AudioMixerGroup* group = NewObject<AudioMixerGroup>();
        group->SetAudioMixer(mixer);
        group->SetGroupID(description.groups[index].guid);
        m_Objects.push_back(group);
        return group;
    }
    float Steady() { return std::fabs(SteadyFrame().first); }

    std::vector<Object*> m_Objects;
};

MixerDescription MasterAndMusic(float musicDecibels)
{
    MixerDescription description;
    description.groups.push_back(Group("Master", -1, 0));
    description.groups.push_back(Group("Music", 0, 1));
    description.snapshots.push_back(Snapshot(2));
    // A group takes two snapshot values, so those of group 1 start at index 2, and the first of
    // them is its volume in dB.
    description.snapshots[0].values[2] = musicDecibels;
    return description;
}
} // namespace

TEST_F(AudioMixerAssetTest, ASourceRoutedToAMixerGroupIsHeardAtTheGroupsVolume)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    PlayNow(source);
    // The unrouted level is taken first, so the later ratio cancels the source's own loudness. The
    // check that follows keeps the divisor well away from zero.
    const float direct = Steady();
    ASSERT_GT(direct, 0.1f);

    const MixerDescription description = MasterAndMusic(kHalfGainDecibels);
    AudioMixer* mixer = MakeMixer(description);
    // The source is given an instance ID and not a pointer, so the group object has to stay alive
    // while the source uses it; m_Objects sees to that. Nothing calls EnsureRuntime in this test:
    // the routing itself brings the runtime into being.
    source->SetOutputAudioMixerGroupID(GroupOf(mixer, description, 1)->GetInstanceID());
    ASSERT_NE(mixer->GetRuntime(), nullptr) << "made on first use";
    // These frames let the new routing and the fader's gain ramp settle before the level is read.
    Frame();
    SteadyFrame();
    EXPECT_NEAR(Steady() / direct, 0.5f, 0.003f);
    AudioKit::ChannelGroup* parent = nullptr;
    mixer->GetRuntime()->groups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume()) << "a mixer without an output plays into FX_UseVol";

    m_Manager->CloseFMOD();
    EXPECT_EQ(mixer->GetRuntime(), nullptr) << "released with the kit";
}

TEST_F(AudioMixerAssetTest, MuteAndSoloSilenceTheRightSubtrees)
{
    // 0 master, 1 and 2 under it, 3 under 1.
    struct Case
    {
        const char* what;
        bool mute[4];
        bool solo[4];
        bool silenced[4];
    };
    // With a solo anywhere, a group is heard if it or one of its ancestors is soloed, and mutes do
    // not count. Without one, it is silenced if it or an ancestor is muted. In the fourth row
    // group 1 is soloed, so 1 and 3 stay audible, while 0 and 2 are silenced for lying outside
    // that subtree.
    const Case cases[] = {
        {"nothing set", {}, {}, {false, false, false, false}},
        {"a muted group silences its subtree", {false, true, false, false}, {}, {false, true, false, true}},
        {"a solo silences everything outside its subtree, ancestors too", {}, {false, false, false, true}, {true, true, true, false}},
        {"mutes are ignored while anything is soloed", {false, false, true, false}, {false, true, false, false}, {true, false, true, false}},
        {"a soloed master keeps everything", {false, true, false, false}, {true, false, false, false}, {false, false, false, false}},
    };
    for (const Case& c : cases)
    {
        MixerDescription description;
        description.groups.push_back(Group("Master", -1, 0));
        description.groups.push_back(Group("A", 0, 1));
        description.groups.push_back(Group("B", 0, 2));
        description.groups.push_back(Group("A1", 1, 3));
        for (int g = 0; g < 4; ++g)
        {
            description.groups[g].mute = c.mute[g];
            description.groups[g].solo = c.solo[g];
        }
        description.snapshots.push_back(Snapshot(4));
        AudioMixer* mixer = MakeMixer(description);
        ASSERT_TRUE(mixer->EnsureRuntime());
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(mixer->GetRuntime()->silenced[g] != 0, c.silenced[g]) << c.what << ", group " << g;
    }
}

TEST_F(AudioMixerAssetTest, ASourceInAMutedGroupIsSilent)
{
    MixerDescription description = MasterAndMusic(0.0f);
    // The flag has to be set before MakeMixer, which serialises the description as it stands.
    description.groups[1].mute = true;
    AudioMixer* mixer = MakeMixer(description);
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    source->SetOutputAudioMixerGroupID(GroupOf(mixer, description, 1)->GetInstanceID());
    PlayNow(source);
    SteadyFrame();
    EXPECT_EQ(Steady(), 0.0f);
    // Silence must come from the routing and not from stopping the source, which still counts as
    // playing.
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioMixerAssetTest, AMixerPlaysIntoAnotherMixersGroupAndALoopingChainStopsWithAnError)
{
    const MixerDescription description = MasterAndMusic(kHalfGainDecibels);
    AudioMixer* outer = MakeMixer(description, "Outer");
    AudioMixer* inner = MakeMixer(MasterAndMusic(0.0f), "Inner");
    // The output is set before the runtime exists, so EnsureRuntime has to follow it. Outer's
    // runtime is read below without being asked for, so making Inner's runtime must make that one
    // as well.
    inner->SetOutputAudioMixerGroup(GroupOf(outer, description, 1));
    ASSERT_TRUE(inner->EnsureRuntime());
    AudioKit::ChannelGroup* parent = nullptr;
    inner->GetRuntime()->groups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, outer->GetRuntime()->groups[1]);

    // Capturing starts after the valid routing, so the count covers just the loop closed next:
    // Outer plays into Inner's music group, whose master already plays into Outer's music group.
    // The check is for at least one message, as the number of reports is not fixed.
    LogCapture log;
    outer->SetOutputAudioMixerGroup(GroupOf(inner, description, 1));
    outer->UpdateOutputChain();
    EXPECT_GE(log.CountContaining("leads back to the audio mixer"), 1u);
}

TEST_F(AudioMixerAssetTest, AnUnresolvedOutputGroupRoutesToTheDeviceWithAnError)
{
    const MixerDescription description = MasterAndMusic(0.0f);
    AudioMixer* other = MakeMixer(description, "Other");
    AudioMixerGroup* stale = GroupOf(other, description, 1);
    const uint32_t unknown[4] = {9, 9, 9, 9};
    // The group still points at a real mixer, but that mixer has no group with this guid, so the
    // lookup fails at the group and not at the mixer.
    stale->SetGroupID(unknown);
    AudioMixer* mixer = MakeMixer(description, "Routed");
    mixer->SetOutputAudioMixerGroup(stale);
    LogCapture log;
    ASSERT_TRUE(mixer->EnsureRuntime());
    EXPECT_EQ(log.CountContaining("Invalid AudioMixerGroup output for mixer: Routed, routing directly to device output."), 1u);
    AudioKit::ChannelGroup* parent = nullptr;
    mixer->GetRuntime()->groups[0]->getParentGroup(&parent);
    // The fallback is the same group that a mixer with no output at all plays into.
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
}

TEST_F(AudioMixerAssetTest, ABadConstantIsRefusedOnceAndTheMixerIsNotInitialized)
{
    AudioMixer* mixer = MakeMixer(MasterAndMusic(0.0f));
    const uint8_t junk[200] = {1, 0, 0, 0, 0, 0, 0, 0, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70};
    // This replaces the good constant from MakeMixer before a runtime was made from it, so the
    // junk is what gets validated.
    mixer->SetMixerConstant(junk, sizeof(junk));
    LogCapture log;
    EXPECT_FALSE(mixer->EnsureRuntime());
    // This is the second call that needs the runtime. The refusal must not be logged again, so the
    // two calls together leave one message about the constant and one about the uninitialized
    // mixer.
    EXPECT_EQ(mixer->GetGroupOutput(MasterAndMusic(0.0f).groups[0].guid), nullptr);
    EXPECT_EQ(log.CountContaining("has a bad mixer constant"), 1u);
    EXPECT_EQ(log.CountContaining("Mixer is not initialized"), 1u);
}

TEST_F(AudioMixerAssetTest, PlayingASourceWakesTheSuspendedMixer)
{
    const MixerDescription description = MasterAndMusic(0.0f);
    AudioMixer* mixer = MakeMixer(description);
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioKit::DSP* head = nullptr;
    mixer->GetRuntime()->groups[0]->getDSPHead(&head);
    bool active = true;
    head->getActive(&active);
    EXPECT_FALSE(active) << "idle at creation";
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    source->SetOutputAudioMixerGroupID(GroupOf(mixer, description, 1)->GetInstanceID());
    // No frame runs between Play and the next check, so the wake-up has to happen inside Play.
    // Waiting for the next update would lose the start of the sound.
    source->Play(0.0);
    head->getActive(&active);
    EXPECT_TRUE(active);
    Frame();
    SteadyFrame();
    EXPECT_GT(Steady(), 0.1f);
}

TEST_F(AudioMixerAssetTest, ReverbZonePresetsAndUserValues)
{
    GameObject* gameObject = MakeObject("Zone", {"Transform"}, Vector3f(0, 0, 0));
    auto* zone = static_cast<ReverbZone*>(AddComponentByName(gameObject, "ReverbZone", nullptr));
    ASSERT_NE(zone, nullptr);
    zone->SetReverbPreset(0);
    EXPECT_EQ(zone->GetReverbProperties().room, -10000);
    zone->SetReverbPreset(26);
    EXPECT_EQ(zone->GetReverbProperties().environment, 25);
    EXPECT_FLOAT_EQ(zone->GetReverbProperties().decayTime, 7.56f);
    // 27 and numbers outside the table behave alike: room and decay time come from the user
    // values, while fields that were not set, such as the environment, keep those of the silent
    // row.
    for (int preset : {27, 1000, -1})
    {
        zone->SetReverbPreset(preset);
        zone->GetUserValues().room = -123;
        zone->GetUserValues().decayTime = 3.5f;
        const AudioKit::ReverbProperties p = zone->GetReverbProperties();
        EXPECT_EQ(p.room, -123) << preset;
        EXPECT_EQ(p.decayTime, 3.5f) << preset;
        EXPECT_EQ(p.environment, -1) << "over the silent row";
        EXPECT_EQ(p.flags, 0x33Fu);
        EXPECT_EQ(p.decayLFRatio, 1.0f);
    }
    AudioKit::Reverb* first = zone->GetKitReverb();
    ASSERT_NE(first, nullptr) << "made when the zone was enabled";
    zone->CreateKitReverb();
    EXPECT_EQ(zone->GetKitReverb(), first) << "creating twice keeps the first";
    // Closing the audio system also clears the zone's pointer, so it cannot be left dangling.
    m_Manager->CloseFMOD();
    EXPECT_EQ(zone->GetKitReverb(), nullptr);
}

TEST_F(AudioMixerAssetTest, AReverbZoneAddsATailAfterTheSoundStops)
{
    MakeListener(Vector3f(0, 0, 0));
    // Preset 0 is the control: it runs the same steps, so the energy measured for preset 10 can be
    // put down to the reverb and not to leftovers of the source.
    for (int preset : {0, 10})
    {
        SCOPED_TRACE(preset);
        GameObject* gameObject = MakeObject("Zone", {"Transform"}, Vector3f(0, 0, 0));
        auto* zone = static_cast<ReverbZone*>(AddComponentByName(gameObject, "ReverbZone", nullptr));
        zone->SetReverbPreset(preset);
        AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
        PlayNow(source);
        MixFrames(kSourceRate / 10);
        source->Stop(true);
        Frame();
        // This block is thrown away, so the end of the source's own signal does not count as tail.
        // Without it the exact zero expected for preset 0 could fail.
        MixFrames(kSourceBlock);
        const std::vector<float> tail = MixFrames(kSourceRate / 10);
        float energy = 0.0f;
        for (float sample : tail)
            energy += sample * sample;
        if (preset == 0)
            EXPECT_EQ(energy, 0.0f) << "the silent row adds nothing";
        else
            EXPECT_GT(energy, 1e-3f) << "the hangar rings on";
        // The zone has to go before the next pass, or two zones would act on the listener at once.
        DestroyObjectChecked(gameObject, true);
        Frame();
    }
}
