/*
 * Plays a constant clip through AudioSource objects and compares the mixed samples, or the state
 * of the kit's channels, with values worked out by hand. The clip has one level throughout, so a
 * mixed sample divided by m_Level is the product of the volume, pan and distance gains. Control
 * runs in a fixed order: a test sets the source up, PlayNow starts it and runs two updates, then
 * SteadyFrame or MixFrames pulls samples. A moved transform is followed by another update before
 * its effect is checked, while volume and mute are checked without one. The test itself asks for
 * the output, so timings can be checked in frames.
 */
#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"

// Declared by hand here, so the definition must keep external linkage and this parameter type. A
// mismatch shows up when linking, not when compiling.
int ReverbRoomFromZoneMix(float mix);

namespace
{
// The clip is 16-bit, where one step is 1/32768 or about 3e-5, so this allows roughly three steps
// of rounding.
constexpr float kTolerance = 1e-4f;
}

// Each row's expected gain is the distance attenuation times the share of that ear. At (2, 0, 0)
// the attenuation is 1 / 2 and the right ear takes all of it, which gives 0.0 left and 0.5 right.
TEST_F(AudioSourceTest, DistanceAttenuationAndThreeDPanningShapeTheMixedSamples)
{
    MakeListener(Vector3f(0, 0, 0));
    struct Case
    {
        Vector3f position;
        int rolloffMode;
        float left;
        float right;
    } cases[] = {
        // Logarithmic: MinDistance 1 / distance 4; straight ahead both ears alike.
        {Vector3f(0, 0, 4), AudioSource::kRolloffLogarithmic, 0.25f, 0.25f},
        // Closer than MinDistance: clamped to 1.
        {Vector3f(0, 0, 0.5f), AudioSource::kRolloffLogarithmic, 1.0f, 1.0f},
        // Linear over 1..11: at 6, half way.
        {Vector3f(0, 0, 6), AudioSource::kRolloffLinear, 0.5f, 0.5f},
        // To the listener's right: the left ear hears nothing of the 3D part.
        {Vector3f(2, 0, 0), AudioSource::kRolloffLogarithmic, 0.0f, 0.5f},
        {Vector3f(-2, 0, 0), AudioSource::kRolloffLogarithmic, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        AudioSource* source = MakeSource(c.position, 1.0f);
        source->SetRolloffMode(c.rolloffMode);
        // The maximum shapes the linear row: (11 - 6) / (11 - 1) = 0.5. The logarithmic rows get
        // their values from MinDistance alone.
        source->SetMaxDistance(11.0f);
        PlayNow(source);
        const auto [left, right] = SteadyFrame();
        EXPECT_NEAR(left, m_Level * c.left, kTolerance) << c.position.x << "," << c.position.z << " mode " << c.rolloffMode;
        EXPECT_NEAR(right, m_Level * c.right, kTolerance) << c.position.x << "," << c.position.z;
        // Sources live until TearDown, so one left playing would add its samples to the next row's
        // mix.
        source->Stop(true);
    }
}

// Frame after frame the mix follows what moved: the source, then the listener, then the rolloff alone.
TEST_F(AudioSourceTest, EachFrameAttenuatesAtTheDistanceOfThatFrame)
{
    AudioListener* listener = MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(0, 0, 4), 1.0f);
    PlayNow(source);
    // MinDistance 1 over distance 4.
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.25f, kTolerance);
    source->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(0, 0, 8));
    // SteadyFrame only mixes and runs no update, so Frame() stands between each change and its
    // check.
    Frame();
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.125f, kTolerance) << "the source moved";
    listener->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(0, 0, 6));
    Frame();
    // The source is still at 8 and the listener is now at 6, so the distance is 2 and the gain 1 /
    // 2.
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.5f, kTolerance) << "the listener moved";
    source->SetMinDistance(2.0f);
    Frame();
    // The distance is still 2, which no longer lies beyond MinDistance, so the gain is clamped to
    // 1.
    EXPECT_NEAR(SteadyFrame().first, m_Level * 1.0f, kTolerance) << "only the rolloff changed";
    source->Stop(true);
}

// Asks the source for its attenuation at given distances directly, so neither a listener nor
// playback is needed. The settings build on each other from one check to the next, so the order of
// the lines matters.
TEST_F(AudioSourceTest, TheRolloffModesGiveTheirAttenuation)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 1.0f);
    source->SetMinDistance(2.0f);
    source->SetMaxDistance(10.0f);
    source->SetRolloffMode(AudioSource::kRolloffLogarithmic);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(1.0f), 1.0f);
    // Beyond MinDistance the gain is MinDistance / distance, here 2 / 8.
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(8.0f), 0.25f);
    m_Manager->SetRolloffScale(2.0f);
    // Only the part beyond MinDistance is scaled: 2 / (2 + 2 * (8 - 2)) = 2 / 14. The scale stays
    // at 2 for the rest of the test, and the linear results below do not depend on it.
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(8.0f), 2.0f / 14.0f) << "the rolloff scale stretches beyond MinDistance";
    source->SetRolloffMode(AudioSource::kRolloffLinear);
    // Half way through the range 2..10: (10 - 6) / (10 - 2) = 0.5. Past the maximum the gain stays
    // at 0 instead of going negative.
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(6.0f), 0.5f);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(20.0f), 0.0f);
    source->SetRolloffMode(AudioSource::kRolloffCustom);
    // This is a reference to the source's own curve, so the edits below take effect without
    // setting it back. The existing keys have to go first, or they would bend the line between the
    // two new ones.
    AnimationCurve& curve = source->GetCustomRolloffCurve();
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(0.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 0.0f));
    curve.MakeLinear();
    // The curve is read at distance / MaxDistance, so 2.5 / 10 = 0.25, and the straight line from
    // 1 to 0 gives 0.75 there.
    EXPECT_NEAR(source->GetRolloffAttenuation(2.5f), 0.75f, 1e-5f);
    source->SetRolloffMode(7);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(100.0f), 1.0f) << "an unknown mode attenuates nothing";

    // Logarithmic at distance 0 with MinDistance 0 is silence; linear with equal distances is 1.
    source->SetRolloffMode(AudioSource::kRolloffLogarithmic);
    // Distance 0 is not beyond MinDistance 0 either, yet the near clamp to 1 does not apply here.
    source->SetMinDistance(0.0f);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(0.0f), 0.0f);
    source->SetRolloffMode(AudioSource::kRolloffLinear);
    // The minimum now equals the maximum of 10, so the linear range has no width and (max -
    // distance) / (max - min) would divide by zero. The answer is 1 on both sides of 10, at 3 as
    // well as at 30.
    source->SetMinDistance(10.0f);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(3.0f), 1.0f);
    EXPECT_FLOAT_EQ(source->GetRolloffAttenuation(30.0f), 1.0f);
}

// The source sits 50 units to the right with a spatial blend of 0. Any distance or side gain
// leaking into the 2D path would quieten the left ear or sound in the right one.
TEST_F(AudioSourceTest, StereoPanVolumeAndMuteOfATwoDSource)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(50, 0, 0), 0.0f);
    source->SetPanStereo(-1.0f);
    source->SetVolume(0.5f);
    PlayNow(source);
    auto [left, right] = SteadyFrame();
    // Full left pan keeps the left gain at 1, so only the volume counts: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(left, m_Level * 0.5f, kTolerance) << "a 2D source is not attenuated by distance";
    EXPECT_NEAR(right, 0.0f, kTolerance);
    // NaN compares false with every bound, so a clamp written as two plain comparisons could let
    // it through to the mixer.
    source->SetVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->GetVolume(), 0.0f) << "NaN clamps to the low end";
    source->SetVolume(2.0f);
    source->SetMute(true);
    // No Frame() runs between these setters and the mix, so mute has to reach the playing channel
    // from the setter itself.
    std::tie(left, right) = SteadyFrame();
    EXPECT_EQ(left, 0.0f);
    source->SetMute(false);
    std::tie(left, right) = SteadyFrame();
    EXPECT_NEAR(left, m_Level, kTolerance) << "volume clamps to 1";
}

// Measures the playing time by counting the frames that are not silent. This works because the
// clip has no zero samples of its own.
TEST_F(AudioSourceTest, PitchChangesHowLongTheClipLasts)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    source->SetPitch(2.0f);
    PlayNow(source);
    // One second of clip at pitch 2 lasts half a second of output.
    const std::vector<float> out = MixFrames(kSourceRate);
    // The output is interleaved stereo, so steps of two look at the left channel and count frames
    // rather than samples.
    size_t sounding = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        sounding += out[i] != 0.0f ? 1 : 0;
    // 24000 clip frames at double speed take 12000 output frames, give or take one block of 240.
    EXPECT_NEAR(static_cast<double>(sounding), kSourceRate / 2.0, kSourceBlock);

    LogCapture log;
    source->SetPitch(std::numeric_limits<float>::infinity());
    source->SetPitchFromScript(std::numeric_limits<float>::quiet_NaN());
    // Both refused values leave the earlier pitch of 2 in place; nothing is clamped.
    EXPECT_EQ(source->GetPitch(), 2.0f);
    EXPECT_TRUE(log.CountContaining("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!") > 0);
    EXPECT_TRUE(log.CountContaining("Attempt to set pitch to NaN value from script ignored!") > 0);
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), -1.0f) << "a PCM clip accepts a negative pitch";
    // The same clip is now described as Vorbis kept compressed in memory, and for such a clip a
    // negative pitch is refused. The pitch therefore stays at the -1 that was accepted while the
    // clip was PCM.
    m_Clip->SetFormat(kSourceRate, 1, 16, 1.0f, SampleClip::kCompressionVorbis);
    m_Clip->SetLoadType(SampleClip::kCompressedInMemory);
    source->SetPitch(-2.0f);
    EXPECT_EQ(source->GetPitch(), -1.0f);
    EXPECT_TRUE(log.CountContaining("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!") > 0);
}

// A negative pitch plays an uncompressed clip backwards, from its end, for as long as it lasts
// forwards at that speed; no kit call fails on the way.
TEST_F(AudioSourceTest, ANegativePitchPlaysAnUncompressedClipBackwards)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    LogCapture log;
    source->SetPitch(-2.0f);
    PlayNow(source);
    // A full second is mixed although the clip lasts half of it at this speed, so the end of
    // playback falls inside the mix.
    const std::vector<float> out = MixFrames(kSourceRate);
    Frame();
    size_t sounding = 0;
    // Counts only samples at the clip's level, so wrong data read on the way back would lower the
    // count instead of passing as sound.
    for (size_t i = 0; i < out.size(); i += 2)
        sounding += std::fabs(out[i] - m_Level) < kTolerance ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(sounding), kSourceRate / 2.0, kSourceBlock);
    // Failed kit calls are logged with this text, so a count of zero means that none was reported.
    EXPECT_EQ(log.CountContaining("Error executing"), 0u);
    EXPECT_FALSE(source->IsPlaying()) << "it ended at the clip's first frame";
}

// Follows the main channel through pause, resume and restart, with a one-shot beside it to show
// which calls leave one-shots alone.
TEST_F(AudioSourceTest, PauseResumesWhereItWasAndPlayRestartsAPlayingSource)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    PlayNow(source);
    // Moves a quarter of a second into the clip, so that resuming there and restarting from 0 give
    // clearly different times.
    MixFrames(kSourceRate / 4);
    SoundChannelInstance* first = source->GetMainChannel().GetInstance();
    // The restarted channel's instance may take the freed one's address: its handle tells them apart.
    const SoundChannel firstHandle = source->GetMainChannel();
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(SteadyFrame().first, 0.0f) << "paused: silence";
    const float pausedAt = source->GetTime();
    source->Play();
    EXPECT_EQ(source->GetMainChannel().GetInstance(), first) << "resumed, not restarted";
    // 0.002 s is 48 frames, less than one block of 240, so even a single block played during the
    // pause would fail this.
    EXPECT_NEAR(source->GetTime(), pausedAt, 0.002f);
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);

    source->PlayOneShot(m_Clip, 0.5f);
    // The source is playing this time, not paused, so the same call that resumed above now starts
    // the clip afresh.
    source->Play();
    Frame();
    EXPECT_FALSE(firstHandle.IsValid()) << "a playing source restarts its main channel";
    EXPECT_TRUE(source->GetMainChannel().IsValid());
    EXPECT_EQ(source->GetOneShotCount(), 1u) << "one-shots go on";
    // The restarted main channel at full volume and the one-shot at half volume add up: 0.5 * (1 +
    // 0.5) = 0.75.
    EXPECT_NEAR(SteadyFrame().first, m_Level * 1.5f, kTolerance);
    // With false only the main channel ends; with true, below, the one-shots end as well.
    source->Stop(false);
    EXPECT_EQ(source->GetOneShotCount(), 1u);
    EXPECT_TRUE(source->IsInActiveList()) << "a one-shot keeps the source listed";
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.5f, kTolerance);
    source->Stop(true);
    EXPECT_EQ(source->GetOneShotCount(), 0u);
    EXPECT_FALSE(source->IsInActiveList());
    EXPECT_EQ(SteadyFrame().first, 0.0f);
}

// Finds the first frame that is not silent and compares its place on the DSP clock with the
// computed start, to the exact sample.
TEST_F(AudioSourceTest, ScheduledStartsBeginAtTheirDSPClockAndMoveWithAGlobalPause)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    source->Play(-0.05); // 1200 samples after the clock read at the next update
    EXPECT_TRUE(source->IsPlaying()) << "playing as soon as it is scheduled";
    // Read before Frame(), because the delay counts from the clock as the next update sees it.
    // Nothing is mixed in between, so both read the same value.
    const uint64_t clockAtUpdate = m_Manager->GetDSPClock();
    Frame();
    EXPECT_TRUE(source->IsStartPending());
    // A global pause of 480 samples before the start moves it later by as much.
    m_Manager->SetPause(true);
    MixFrames(2 * kSourceBlock);
    m_Manager->SetPause(false);
    Frame();
    // 9600 frames are mixed and the start is due 1200 frames in, so the first sound falls well
    // inside this buffer.
    const std::vector<float> out = MixFrames(4 * kSourceRate / 10);
    // Starts out of range: if no sample sounds, the comparison at the end fails instead of
    // pointing at frame 0.
    size_t first = out.size();
    for (size_t i = 0; i < out.size(); i += 2)
    {
        if (out[i] != 0.0f)
        {
            first = i / 2;
            break;
        }
    }
    // With the clock at 0 on the update this is 0 + 1200 + 480 = 1680.
    const uint64_t expected = clockAtUpdate + 1200 + 2 * kSourceBlock;
    // m_Mixed less this buffer's frames is the clock at the buffer's start. In the same example
    // that is 480, and the first sound at index 1200 gives 1680. The sum holds only if all mixing
    // goes through MixFrames.
    EXPECT_EQ(m_Mixed - out.size() / 2 + first, expected);
}

TEST_F(AudioSourceTest, OneShotsScaleTheirVolumeAndANonFiniteScaleNeverReachesTheBus)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    source->PlayOneShot(m_Clip, 0.25f);
    Frame();
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.25f, kTolerance);
    // No main channel was started, so a one-shot alone is enough to count as playing.
    EXPECT_TRUE(source->IsPlaying());
    source->PlayOneShot(m_Clip, std::numeric_limits<float>::infinity());
    Frame();
    // Only finiteness is checked here, not the level: the one-shot with the infinite scale must
    // not spoil the samples of the one already playing.
    const auto [left, right] = SteadyFrame();
    EXPECT_TRUE(std::isfinite(left) && std::isfinite(right));
    EXPECT_EQ(m_Manager->GetFMODSystem()->getSilencedBlockCount(), 0u) << "refused by the kit, not silenced by the mixer";
    source->PlayOneShot(nullptr, 1.0f);
    // The null clip adds nothing, while the one-shot with the refused volume still counts beside
    // the first.
    EXPECT_EQ(source->GetOneShotCount(), 2u);
}

// The stored start is a sample index from 0 to kClipFrames - 1. Seconds are multiplied by the
// rate, so 0.5 s gives 12000, and anything past the end gives 23999.
TEST_F(AudioSourceTest, SetTimeClampsIntoTheClip)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    struct Case
    {
        float seconds;
        uint32_t sample;
    } cases[] = {{0.5f, kClipFrames / 2},
                 {-3.0f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), kClipFrames - 1},
                 {1e30f, kClipFrames - 1}};
    for (const Case& c : cases)
    {
        // Infinity and 1e30 do not fit a 32-bit index, and converting such a float is undefined in
        // C++, so the bounds have to be applied before the conversion.
        source->SetTime(c.seconds);
        EXPECT_EQ(source->GetStartSample(), c.sample) << c.seconds;
    }
    source->SetTime(0.75f);
    PlayNow(source);
    // The time is set before playing starts, so it is taken from the stored sample. The tolerance
    // of 0.01 s is one block.
    EXPECT_NEAR(source->GetTime(), 0.75f, 0.01f) << "the next main channel starts at the stored time";
    source->SetClip(nullptr);
    // Without a clip there is no length to clamp against, and the position is stored as 0 whatever
    // is asked.
    source->SetTime(0.5f);
    EXPECT_EQ(source->GetStartSample(), 0u);
    EXPECT_EQ(source->GetTime(), 0.0f);
}

TEST_F(AudioSourceTest, ResetConsistencyAndDistanceSetters)
{
    // Made without a game object, so the fixture does not know it and the test frees it at the
    // end.
    AudioSource* source = NewObject<AudioSource>();
    EXPECT_EQ(source->GetSpatialBlendCurve().GetKey(0).value, 1.0f) << "constructed: 3D";
    source->Reset();
    EXPECT_EQ(source->GetSpatialBlendCurve().GetKey(0).value, 0.0f) << "reset: 2D";
    EXPECT_EQ(source->GetCustomRolloffCurve().GetKeyCount(), 2);
    source->SetMinDistance(5.0f);
    source->SetMaxDistance(2.0f);
    // A maximum below the minimum is raised to the minimum. The setter lets the two be equal, and
    // CheckConsistency then moves the maximum just above.
    EXPECT_EQ(source->GetMaxDistance(), 5.0f);
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->GetMaxDistance(), 5.0f + 0.000001f);
    source->SetMinDistance(-1.0f);
    EXPECT_EQ(source->GetMinDistance(), 0.0f);
    source->SetPriority(400);
    source->SetDopplerLevel(9.0f);
    EXPECT_EQ(source->GetPriority(), 256);
    EXPECT_EQ(source->GetDopplerLevel(), 5.0f);
    // Writing into the key array goes past the source's setters, so only CheckConsistency can
    // bring these values back into range: 3 comes down to 1.1 and -2 up to 0.
    source->GetReverbZoneMixCurve().GetKeyArray()[0].value = 3.0f;
    source->GetSpreadCurve().GetKeyArray()[0].value = -2.0f;
    source->CheckConsistency();
    EXPECT_FLOAT_EQ(source->GetReverbZoneMixCurve().GetKey(0).value, 1.1f);
    EXPECT_FLOAT_EQ(source->GetSpreadCurve().GetKey(0).value, 0.0f);
    DestroyAndFreeObject(source);
}

// Checks the mapping from zone mix to room level by itself first, then that a playing channel
// receives the mapped value.
TEST_F(AudioSourceTest, ReverbSendFollowsTheZoneMixCurve)
{
    struct Case
    {
        float mix;
        int room;
    } cases[] = {{1.0f, 0}, {0.5f, -602}, {0.25f, -1204}, {1.05f, 499}, {2.0f, 1000}, {0.0f, -10000}};
    // Up to 1 the rows fit 2000 * log10(mix) cut to an integer: 0.5 gives -602.06, so -602. Above
    // 1 they fit 10000 per unit with a ceiling of 1000. The float nearest to 1.05 lies slightly
    // below it, so 499.9995 is cut to 499.
    for (const Case& c : cases)
        EXPECT_EQ(ReverbRoomFromZoneMix(c.mix), c.room) << c.mix;

    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 1.0f);
    AnimationCurve& mix = source->GetReverbZoneMixCurve();
    mix.GetKeyArray()[0].value = 0.5f;
    // The key was changed in place, which the curve cannot notice, so its cached values are
    // dropped by hand before it is evaluated.
    mix.InvalidateCache();
    PlayNow(source);
    AudioKit::ReverbChannelProperties props = {};
    source->GetMainChannel().GetInstance()->GetFMODChannel()->getReverbProperties(&props);
    EXPECT_EQ(props.room, -602);
    source->SetBypassReverbZones(true);
    // Sends the new flag to the kit without a whole manager frame. Bypassing gives the same -10000
    // as a mix of 0.
    source->UpdateChannels();
    source->GetMainChannel().GetInstance()->GetFMODChannel()->getReverbProperties(&props);
    EXPECT_EQ(props.room, -10000);

    // A step that fails is reported; the steps after it still reach the kit.
    source->SetBypassReverbZones(false);
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN coordinate makes the kit refuse the 3D position, which is the failing step this part
    // needs.
    source->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(nan, 0.0f, 0.0f));
    source->UpdateChannels();
    SoundChannelInstance* instance = source->GetMainChannel().GetInstance();
    // Cleared so that the -602 below can only come from this read.
    props.room = 0;
    instance->GetFMODChannel()->getReverbProperties(&props);
    EXPECT_EQ(props.room, -602) << "the one-key mix curve does not depend on the distance";
    EXPECT_EQ(instance->GetBuffer().reverbproperties.room, -602);
    // The position step is reported once and the later pan level step not at all, so one failure
    // neither stops nor spoils the steps that follow.
    EXPECT_EQ(log.CountContaining("m_FMODChannel->set3DAttributes(pos, vel)"), 1u);
    EXPECT_EQ(log.CountContaining("set3DPanLevel"), 0u);
}

// The dry group normally feeds the wet group, which feeds the manager's FX group. Each bypass flag
// moves one of these links, and the parents are read back from the kit.
TEST_F(AudioSourceTest, RoutingFollowsTheBypassFlags)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    PlayNow(source);
    AudioKit::ChannelGroup* parent = nullptr;
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume());
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, source->GetWetGroup());
    source->SetBypassListenerEffects(true);
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_NoFX_UseVolume());
    // The dry group now leaves the wet group out and joins the manager's NoFX group directly.
    source->SetBypassEffects(true);
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_NoFX_UseVolume());
    // The sound still arrives at full level, so moving the groups has not cut off the channel that
    // is playing.
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);
    // The manager's volume scales the groups the source uses.
    m_Manager->SetVolume(0.5f);
    m_Manager->OnAfterLoad(0);
    // The source keeps playing through the manager's NoFX group, so the level is 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.5f, kTolerance);
}

TEST_F(AudioSourceTest, DisabledSourcesRefuseToPlayAndDisablingReleasesTheGroups)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    PlayNow(source);
    // Makes sure the group exists while the source is enabled; otherwise the null check after
    // disabling would prove nothing.
    ASSERT_NE(source->GetDryGroup(), nullptr);
    source->SetEnabled(false);
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_FALSE(source->IsPlaying());
    LogCapture log;
    source->Play();
    EXPECT_TRUE(log.CountContaining("Can not play a disabled audio source") > 0);
    EXPECT_EQ(SteadyFrame().first, 0.0f);
    // Without clip or filter a source refuses silently.
    AudioSource* empty = MakeSource(Vector3f(0, 0, 0), 0.0f, false);
    // A capture of its own starts empty, so the message about the disabled source above does not
    // count here.
    LogCapture quiet;
    empty->Play();
    EXPECT_FALSE(empty->IsPlaying());
    EXPECT_EQ(quiet.Count(), 0u);
}

TEST_F(AudioSourceTest, ListenerVelocityOrientationAndTheLastRegisteredListener)
{
    AudioListener* far = MakeListener(Vector3f(1000, 0, 0));
    // A velocity taken from an assumed start at the origin would be huge here, since the listener
    // begins 1000 units away.
    far->Update3DAttributes();
    EXPECT_EQ(Magnitude(far->GetVelocity()), 0.0f) << "the first update of a far listener has no velocity";
    AudioListener* near = MakeListener(Vector3f(0, 0, 0));
    EXPECT_EQ(static_cast<AudioListener*>(m_Manager->GetAudioListener()), near) << "registered last";
    // Facing the other way swaps the ears.
    near->GetGameObjectPtr()->FindTransform()->SetRotation(Quaternionf(0, 1, 0, 0));
    // The quaternion (0, 1, 0, 0) is a half turn about the y axis, so a source at x = 2 is now on
    // the listener's left, at gain 1 / 2.
    near->Update3DAttributes();
    AudioSource* source = MakeSource(Vector3f(2, 0, 0), 1.0f);
    PlayNow(source);
    const auto [left, right] = SteadyFrame();
    EXPECT_NEAR(left, m_Level * 0.5f, kTolerance);
    EXPECT_NEAR(right, 0.0f, kTolerance);
    // An up axis scaled to zero gives no up vector instead of a division by zero.
    near->GetGameObjectPtr()->FindTransform()->SetLocalScale(Vector3f(1, 0, 1));
    near->Update3DAttributes();
    // Starts at ones, so the zeros checked below must have been written by the kit.
    AudioKit::Vector up = {1, 1, 1};
    m_Manager->GetFMODSystem()->get3DListenerAttributes(0, nullptr, nullptr, nullptr, &up);
    EXPECT_EQ(up.x, 0.0f);
    EXPECT_EQ(up.y, 0.0f);
    EXPECT_EQ(up.z, 0.0f);
}

// Covers the cases in which the frequency must stay as it was: a jump with no time step to divide
// by, and a spatial blend of 0.
TEST_F(AudioSourceTest, ASourceMovingAwaySoundsLowerAndAZeroBlendKeepsThePitch)
{
    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(0, 0, 10), 1.0f);
    PlayNow(source);
    AudioKit::Channel* channel = source->GetMainChannel().GetInstance()->GetFMODChannel();
    ASSERT_NE(channel, nullptr);
    float still = 0.0f;
    channel->getFrequency(&still);
    // Without a time step the velocity is unusable: it counts as 0.
    source->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(0, 0, 44));
    source->UpdateChannels();
    float frequency = 0.0f;
    channel->getFrequency(&frequency);
    EXPECT_EQ(frequency, still);
    // With no Rigidbody above the source the mode settles on the dynamic step.
    EXPECT_EQ(source->GetVelocityUpdateMode(), AudioSource::kVelocityDynamic);
    source->SetSpatialBlend(0.0f);
    channel->getFrequency(&frequency);
    EXPECT_EQ(frequency, still);
}

// Puts a real TimeManager in its slot so that moving the source gives a usable velocity, then
// reads the Doppler shift from the kit channel's frequency.
TEST_F(AudioSourceTest, DopplerFollowsTheRelativeVelocityAndARigidbodyParentPicksTheFixedStep)
{
    TimeManager* time = NewObject<TimeManager>();
    time->Reset();
    time->ResetTime(true);
    SetManagerBySlot(kTimeManagerSlot, time);
    // Moving one unit per step is a speed of 1 / delta time, so this number is also the source's
    // speed below.
    const float inverse = time->GetInvDeltaTime();
    // A speed of 0 would make the expected ratio 1, and the test would pass without any Doppler
    // shift.
    ASSERT_GT(inverse, 0.0f);

    MakeListener(Vector3f(0, 0, 0));
    AudioSource* source = MakeSource(Vector3f(0, 0, 10), 1.0f);
    PlayNow(source);
    AudioKit::Channel* channel = source->GetMainChannel().GetInstance()->GetFMODChannel();
    ASSERT_NE(channel, nullptr);
    float still = 0.0f;
    channel->getFrequency(&still);
    // Moving away by one unit in one step: (340 - speed) / 340.
    source->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(0, 0, 11));
    source->Update();
    float away = 0.0f;
    channel->getFrequency(&away);
    // At 50 steps a second, for example, this would be (340 - 50) / 340, or about 0.853.
    EXPECT_NEAR(away / still, (340.0f - inverse) / 340.0f, 1e-4f);
    // Half 3D: half the shift.
    source->SetSpatialBlend(0.5f);
    // Another single unit, so the speed is the same as in the step before and only the blend
    // differs.
    source->GetGameObjectPtr()->FindTransform()->SetPosition(Vector3f(0, 0, 12));
    source->Update();
    channel->getFrequency(&away);
    EXPECT_NEAR(away / still, 0.5f + 0.5f * (340.0f - inverse) / 340.0f, 1e-4f);

    // A Rigidbody up the hierarchy moves the update to the fixed step, decided once.
    GameObject* body = MakeObject("Body", {"Transform", "Rigidbody"}, Vector3f(0, 0, 0));
    AudioSource* carried = MakeSource(Vector3f(0, 0, 0), 1.0f);
    // The parent has to be set before the first update, because the choice of step is not made
    // again later.
    carried->GetGameObjectPtr()->FindTransform()->SetParent(body->FindTransform());
    carried->Update();
    EXPECT_EQ(carried->GetVelocityUpdateMode(), AudioSource::kVelocityFixed);

    // The slot is emptied before the object goes, so that nothing can reach a freed manager
    // through it.
    SetManagerBySlot(kTimeManagerSlot, nullptr);
    DestroyAndFreeObject(time);
}
