/*
 * Checks the kit's filters, echo, reverb and generator channels by their exact output samples,
 * mixed on request without a sound device. The fixture builds a stereo 48 kHz system for each
 * test; Play puts a Signal on a channel through a custom unit, and Mix pulls the next frames out
 * of the master group. Each Mix goes on from where the last one stopped, so tests discard a mix to
 * let time pass. The unit reads and advances the test's own Signal object while mixing, so that
 * object must stay alive as long as its channel sounds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Audio/AudioKitDSPTypes.h"
#include "Platform/Audio/AudioKitSystem.h"

using namespace AudioKit;

namespace
{
constexpr unsigned kBlock = 256;
constexpr int kRate = 48000;

// A sine or an impulse, written by a unit played on a channel into the master group.
struct Signal
{
    float frequency = 0.0f; // 0: one impulse at the first sample
    // Counts on across reads, so a sine runs through block borders without a jump and the impulse
    // fires once rather than once a block.
    uint64_t frame = 0;
};

// A pure generator: the input buffer is ignored and every output channel of a frame gets the same
// value.
int SignalRead(DSPState* state, float*, float* out, unsigned length, int, int channels)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    // Taken by reference, so the frame count advanced in the loop is still there at the next read.
    Signal& signal = *static_cast<Signal*>(data);
    for (unsigned k = 0; k < length; ++k, ++signal.frame)
    {
        const float value = signal.frequency > 0.0f
                                ? 0.5f * std::sin(6.2831853f * signal.frequency * static_cast<float>(signal.frame) / kRate)
                                : (signal.frame == 0 ? 1.0f : 0.0f);
        for (int c = 0; c < channels; ++c)
            out[k * channels + c] = value;
    }
    return kOK;
}

// Every test gets a new system, so units and channels left on the master group don't carry over
// into the next test.
class AudioKitDSPTypesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetDeviceOutputEnabled(false);
        SetNoSoundOutputMode(NoSoundOutputMode::kManual);
        ASSERT_EQ(SystemCreate(&m_System), kOK);
        ASSERT_EQ(m_System->setOutput(kOutputNoSound), kOK);
        // Two float channels: this is why Mix makes two floats per frame and the tests find frame
        // k at index 2 * k.
        ASSERT_EQ(m_System->setSoftwareFormat(kRate, kSoundFormatPCMFloat, 2, 0, 1), kOK);
        ASSERT_EQ(m_System->setDSPBufferSize(kBlock, 4), kOK);
        ASSERT_EQ(m_System->init(32, 0, nullptr), kOK);
        ASSERT_EQ(m_System->getMasterChannelGroup(&m_Master), kOK);
    }
    void TearDown() override { EXPECT_EQ(m_System->release(), kOK); }

    // Keeps only the pointer to the signal. The expectations here report a failure without
    // stopping the test.
    Channel* Play(Signal* signal)
    {
        DSPDescription description = {};
        std::strcpy(description.name, "signal");
        description.read = &SignalRead;
        description.userData = signal;
        DSP* dsp = nullptr;
        EXPECT_EQ(m_System->createDSP(&description, &dsp), kOK);
        Channel* channel = nullptr;
        EXPECT_EQ(m_System->playDSP(-1, dsp, false, &channel), kOK);
        return channel;
    }
    std::vector<float> Mix(unsigned frames)
    {
        std::vector<float> out(frames * 2);
        EXPECT_EQ(m_System->mixManual(out.data(), frames), kOK);
        return out;
    }
    // The start index counts floats, not frames: 2 skips one stereo frame. An empty range gives 0.
    static float Peak(const std::vector<float>& samples, size_t from = 0)
    {
        float peak = 0.0f;
        for (size_t i = from; i < samples.size(); ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        return peak;
    }

    System* m_System = nullptr;
    ChannelGroup* m_Master = nullptr;
};
} // namespace

TEST_F(AudioKitDSPTypesTest, FiltersPassTheirBandAndCutTheOther)
{
    struct Case
    {
        int type;
        float frequency;
        bool passes;
    };
    // The cutoff is 1000 Hz throughout and the tones lie at least ten times below or above it, so
    // the slope near the cutoff doesn't matter.
    const Case cases[] = {{kDSPTypeLowPass, 100.0f, true},   {kDSPTypeLowPass, 12000.0f, false},
                          {kDSPTypeHighPass, 12000.0f, true}, {kDSPTypeHighPass, 100.0f, false}};
    for (const Case& c : cases)
    {
        DSP* filter = nullptr;
        ASSERT_EQ(m_System->createDSPByType(c.type, &filter), kOK);
        ASSERT_EQ(filter->setParameter(kDSPFilterCutoff, 1000.0f), kOK);
        ASSERT_EQ(m_Master->addDSP(filter, nullptr), kOK);
        Signal signal;
        signal.frequency = c.frequency;
        Channel* channel = Play(&signal);
        // The first 1024 frames are thrown away so the filter's starting transient isn't measured.
        // The next 1024 hold about two cycles of the 100 Hz tone, enough to reach its peak.
        Mix(4 * kBlock);
        const float peak = Peak(Mix(4 * kBlock));
        // A passed tone keeps its 0.5 amplitude within 0.03; a cut one must fall below a tenth of
        // it, which is 20 dB down.
        if (c.passes)
            EXPECT_NEAR(peak, 0.5f, 0.03f) << c.type << " at " << c.frequency;
        else
            EXPECT_LT(peak, 0.05f) << c.type << " at " << c.frequency;
        // The channel stops before its signal leaves scope, and the filter goes so that the next
        // case isn't heard through two filters.
        channel->stop();
        filter->release();
    }
}

// A unit played on a channel passes through the channel's own gains: a start at an odd frame of the
// block leaves the frames before it silent, and a channel panned to one side keeps the other silent.
TEST_F(AudioKitDSPTypesTest, AGeneratorChannelStartsAtItsFrameAndKeepsItsPan)
{
    for (const float pan : {-1.0f, 1.0f})
    {
        Signal signal;
        signal.frequency = 440.0f;
        Channel* channel = Play(&signal);
        ASSERT_EQ(channel->setPan(pan), kOK);
        unsigned high = 0;
        unsigned low = 0;
        ASSERT_EQ(m_System->getDSPClock(&high, &low), kOK);
        constexpr unsigned kStartFrame = 3;
        ASSERT_EQ(channel->setDelay(kDelayTypeDSPClockStart, high, low + kStartFrame), kOK);
        const std::vector<float> mixed = Mix(kBlock);
        // Index of the side the pan leans to within a stereo frame: 0 is left, 1 is right.
        const size_t loud = pan < 0.0f ? 0 : 1;
        float gain = 0.0f;
        for (unsigned k = 0; k < kBlock; ++k)
        {
            // The tone is expected at frame k, not k - 3: the late start silences the first frames
            // but does not shift the wave.
            const float source = 0.5f * std::sin(6.2831853f * 440.0f * static_cast<float>(k) / kRate);
            if (k < kStartFrame)
            {
                EXPECT_EQ(mixed[2 * k + loud], 0.0f) << "frame " << k;
            }
            else if (std::fabs(source) > 0.05f)
            {
                // The gain isn't assumed but measured at the first frame loud enough to divide by,
                // here frame 3 with a source of about 0.086. Later frames must then match that
                // same gain.
                if (gain == 0.0f)
                    gain = mixed[2 * k + loud] / source;
                EXPECT_NEAR(mixed[2 * k + loud], gain * source, 1e-5f) << "frame " << k;
            }
            EXPECT_EQ(mixed[2 * k + (1 - loud)], 0.0f) << "frame " << k << " at pan " << pan;
        }
        // Needed because a silent channel would measure a gain of 0 and pass every comparison
        // above.
        EXPECT_GT(gain, 0.1f) << "the panned side sounds";
        ASSERT_EQ(channel->stop(), kOK);
        // Mixes one block off between the runs, so anything left from the stopped channel falls
        // outside the next comparison.
        Mix(kBlock);
    }
}

TEST_F(AudioKitDSPTypesTest, EchoRepeatsAfterItsDelayAndGainScales)
{
    DSP* echo = nullptr;
    ASSERT_EQ(m_System->createDSPByType(kDSPTypeEcho, &echo), kOK);
    ASSERT_EQ(echo->setParameter(kDSPEchoDelay, 10.0f), kOK); // 480 frames
    ASSERT_EQ(echo->setParameter(kDSPEchoDecay, 0.5f), kOK);
    ASSERT_EQ(echo->setParameter(kDSPEchoWetMix, 0.5f), kOK);
    ASSERT_EQ(m_Master->addDSP(echo, nullptr), kOK);
    Signal impulse;
    Play(&impulse);
    // 1024 frames reach past the repeats at 480 and 960 but end before a third at 1440.
    const std::vector<float> out = Mix(4 * kBlock);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // The impulse of 1.0 times the wet mix of 0.5 gives 0.5, and the decay of 0.5 halves that to
    // 0.25 one delay later.
    EXPECT_FLOAT_EQ(out[480 * 2], 0.5f) << "the first repeat at the wet mix";
    EXPECT_FLOAT_EQ(out[960 * 2], 0.25f) << "the second, decayed once";
    // The frame just before the repeat must be exactly silent, which pins the delay to the sample.
    EXPECT_EQ(out[479 * 2], 0.0f);

    DSP* gain = nullptr;
    ASSERT_EQ(m_System->createDSPByType(kDSPTypeGain, &gain), kOK);
    // A refused value must leave the unit usable: the valid one after it is accepted.
    EXPECT_EQ(gain->setParameter(kDSPGainParameter, 21.0f), kErrInvalidParam) << "above the range";
    EXPECT_EQ(gain->setParameter(kDSPGainParameter, -6.0206f), kOK);
}

TEST_F(AudioKitDSPTypesTest, UnknownTypeNumbersMakeNoUnit)
{
    for (int type : {0, -1, 7, 999, 1000})
    {
        // Starts as a non-null value that is never dereferenced, so the null check below proves
        // that the failed call itself cleared the pointer.
        DSP* dsp = reinterpret_cast<DSP*>(1);
        EXPECT_EQ(m_System->createDSPByType(type, &dsp), kErrUnsupported) << type;
        EXPECT_EQ(dsp, nullptr);
    }
}

TEST_F(AudioKitDSPTypesTest, AReverbRingsOnlyWhereTheListenerHearsIt)
{
    Reverb* reverb = nullptr;
    ASSERT_EQ(m_System->createReverb(&reverb), kOK);
    ReverbProperties properties = SilentReverbProperties();
    properties.room = 0;
    properties.decayTime = 2.0f;
    properties.reverb = 0;
    ASSERT_EQ(reverb->setProperties(&properties), kOK);
    // Only the decay time changes from the accepted set, so the error can come from nothing else.
    // The tail heard later relies on the earlier values staying in force.
    properties.decayTime = std::nanf("");
    EXPECT_EQ(reverb->setProperties(&properties), kErrInvalidFloat);
    const Vector at = {100.0f, 0.0f, 0.0f};
    ASSERT_EQ(reverb->set3DAttributes(&at, 10.0f, 20.0f), kOK);
    // An outer distance of 5 inside the inner one of 10 is refused.
    EXPECT_EQ(reverb->set3DAttributes(&at, 10.0f, 5.0f), kErrInvalidParam);
    reverb->setActive(true);

    struct Case
    {
        float listenerX;
        bool rings;
    };
    // The reverb sits at x = 100 with distances 10 and 20. A listener at 0 is 100 away, beyond the
    // outer one; at 95 it is 5 away, within the inner one.
    for (const Case& c : {Case{0.0f, false}, Case{95.0f, true}})
    {
        const Vector listener = {c.listenerX, 0.0f, 0.0f};
        m_System->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr);
        m_System->update();
        Signal impulse;
        Channel* channel = Play(&impulse);
        // The dry impulse is the first sample; what follows a few blocks later is the tail.
        const std::vector<float> out = Mix(16 * kBlock);
        // The offset of 2048 floats is frame 1024, about 21 ms after the impulse, so the dry sound
        // can't be taken for the tail.
        const float tail = Peak(out, 2 * 4 * kBlock);
        if (c.rings)
            EXPECT_GT(tail, 1e-4f) << c.listenerX;
        else
            EXPECT_EQ(tail, 0.0f) << c.listenerX;
        channel->stop();
        // Three seconds of mixing outlast the decay time of 2 seconds set above.
        Mix(kRate * 3); // the tail dies away
    }
    // A channel whose send is silent feeds nothing: only the last tail's remains (below -100 dB), where
    // an impulse that reaches the reverb rings at well above -60 dB.
    Signal impulse;
    // The listener still stands at 95, where the reverb is heard, so only the silent send can keep
    // this impulse out of it.
    Channel* channel = Play(&impulse);
    ReverbChannelProperties silentSend = {0, -10000, 0, nullptr};
    channel->setReverbProperties(&silentSend);
    // Skipping two floats leaves out the first frame, which is the dry impulse itself.
    EXPECT_LT(Peak(Mix(16 * kBlock), 2), 1e-5f);
    EXPECT_EQ(reverb->release(), kOK);
}
