#include <gtest/gtest.h>

#include <vector>

#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/Audio/SoundScriptFixture.h"

using namespace Support;
using Support::TweenTable::ShortForm;
namespace Api = TavixEngine;

namespace
{
class SoundTweens : public SoundScriptFrames
{
protected:
    void SetUp() override
    {
        SoundScriptFrames::SetUp();
        Tweener::PendingTables()->Clear();
    }
    static Tweener* TweenOn(Api::GameObject* host) { return host->GetComponentOfType<Tweener>(); }
    static System::Object* Box(float value) { return VortanBoxValue(value); }
};
} // namespace

// The sound kinds ease linearly unless told otherwise: equal volume and pitch steps per frame, and
// the end snapped exactly.
TEST_F(SoundTweens, ATweenToRampsVolumeAndPitchLinearlyAndEndsExactly)
{
    Api::AudioSource* source = Source();
    source->set_volume(1.0f);
    Tweener::TweenSoundTo(source->get_gameObject(), 0.5f, 2.0f, 1.0f);
    std::vector<float> volumes, pitches;
    for (int i = 0; i < 12; ++i)
    {
        Frame();
        volumes.push_back(source->get_volume());
        pitches.push_back(source->get_pitch());
    }
    for (size_t i = 2; i < 8; ++i)
    {
        EXPECT_NEAR(volumes[i] - volumes[i - 1], -0.5f * 0.125f, 1e-5f) << "frame " << i;
        EXPECT_NEAR(pitches[i] - pitches[i - 1], 0.125f, 1e-5f) << "frame " << i;
    }
    EXPECT_EQ(volumes.back(), 0.5f);
    EXPECT_EQ(pitches.back(), 2.0f);
    EXPECT_EQ(TweenOn(source->get_gameObject()), nullptr) << "disposed at the end";
}

// From: the source named in the table jumps to the given values at once and the tween brings it back
// to where it stood; a value the table leaves out stays.
TEST_F(SoundTweens, ATweenFromSetsTheNamedSourceAtOnceAndReturnsIt)
{
    Api::AudioSource* source = Source("Music");
    source->set_volume(0.8f);
    Api::GameObject* host = Host("Conductor");
    Tweener::TweenSoundFrom(host, ShortForm({{KeySoundSource, source}, {KeyVolume, Box(0.2f)}, {KeyDuration, Box(0.5f)}}));
    EXPECT_EQ(source->get_volume(), 0.2f);
    EXPECT_EQ(source->get_pitch(), 1.0f);
    Tweener* tween = TweenOn(host);
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->easeCurve, EaseCurve::Linear);
    Frames(8);
    EXPECT_EQ(source->get_volume(), 0.8f);
    EXPECT_EQ(source->get_pitch(), 1.0f);
}

// No source anywhere: the from creator logs and queues nothing; the to creator's setup logs and
// disposes of its tween without a faulting step.
TEST_F(SoundTweens, WithoutASourceTheCreatorsLogAndNothingRuns)
{
    Api::GameObject* bare = Host("Bare");
    LogCapture log;
    Tweener::TweenSoundFrom(bare, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(Tweener::PendingTables()->get_Count(), 0);
    EXPECT_EQ(TweenOn(bare), nullptr);
    Tweener::TweenSoundTo(bare, 0.5f, 1.0f, 1.0f);
    Frames(2);
    EXPECT_EQ(log.CountContaining("no audio source", kLogTypeError), 2u);
    EXPECT_EQ(log.CountContaining("Exception"), 0u);
    EXPECT_EQ(TweenOn(bare), nullptr);
    EXPECT_EQ(Tweener::PendingTables()->get_Count(), 0);
}

// A one-shot on a host without a source adds one (not playing on awake), takes the table's pitch and
// volume, lasts the clip's length over the pitch and plays the clip once.
TEST_F(SoundTweens, AOneShotAddsASourceAndLastsTheClipOverThePitch)
{
    Api::GameObject* host = Host("Shot");
    Tweener::TweenSoundShot(host, ShortForm({{KeySoundClip, Clip()}, {KeyPitch, Box(2.0f)}, {KeyVolume, Box(0.25f)}}));
    Frame();
    Api::AudioSource* added = host->GetComponentOfType<Api::AudioSource>();
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(Native(added)->GetPlayOnAwake());
    EXPECT_EQ(added->get_pitch(), 2.0f);
    EXPECT_EQ(added->get_volume(), 0.25f);
    ASSERT_NE(TweenOn(host), nullptr);
    EXPECT_EQ(TweenOn(host)->duration, 0.5f);
    EXPECT_GT(std::abs(SteadyFrame().first), 0.0f) << "the clip sounds";
    Frames(5);
    EXPECT_EQ(TweenOn(host), nullptr) << "gone after half a second";
}

// The short form's second value is a start delay; a one-shot without a clip logs and is disposed.
TEST_F(SoundTweens, TheShortOneShotDelaysAndAMissingClipIsRefused)
{
    Api::AudioSource* source = Source();
    Tweener::TweenSoundShot(source->get_gameObject(), Clip(), 0.25f);
    Tweener* tween = TweenOn(source->get_gameObject());
    ASSERT_NE(tween, nullptr);
    EXPECT_EQ(tween->startDelay, 0.25f);
    Frames(3);
    EXPECT_EQ(tween->duration, 1.0f);

    Api::GameObject* silent = Host("Silent");
    LogCapture log;
    Tweener::TweenSoundShot(silent, ShortForm({{KeyStartDelay, Box(0.0f)}}));
    Frames(2);
    EXPECT_EQ(log.CountContaining("names no clip", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining("Exception"), 0u);
    EXPECT_EQ(TweenOn(silent), nullptr);
}

// The smoothing moves volume and pitch part of the way per call and never past the target; without a
// source it logs and changes nothing.
TEST_F(SoundTweens, SmoothingApproachesTheTargetAndNeedsASource)
{
    Api::AudioSource* source = Source();
    source->set_volume(0.0f);
    Frame();
    float previous = 0.0f;
    for (int i = 0; i < 10; ++i)
    {
        Tweener::SmoothSoundTowards(source->get_gameObject(), 1.0f, 1.5f, 10.0f);
        EXPECT_GT(source->get_volume(), previous);
        EXPECT_LE(source->get_volume(), 1.0f);
        EXPECT_LE(source->get_pitch(), 1.5f);
        previous = source->get_volume();
    }
    EXPECT_GT(source->get_pitch(), 1.0f);
    LogCapture log;
    Tweener::SmoothSoundTowards(Host("Bare"), 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(log.CountContaining("no audio source", kLogTypeError), 1u);
}
