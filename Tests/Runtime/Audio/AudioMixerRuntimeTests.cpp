/*
 * The mixer runtime and its parts are tested here below the asset level: the fast math, the
 * constant's validation, the group and effect graph, and the built-in effects. Most fixture tests
 * build a description, turn it into a blob, create a runtime from it, then alternate between
 * Update, which applies snapshot values to the graph, and Mix, which renders audio with them. The
 * runtime keeps reading the blob, so tests change a parameter by writing into the blob and calling
 * Update. Constant signals are played, so that an output sample can be read directly as a gain.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioMixerTestSupport.h"

using namespace AudioKit;
using namespace MixerTestSupport;

namespace
{
constexpr float kHalfGainDecibels = -6.0206f; // 20 log10(0.5)

// Three groups: master (0), music (1), effects (2).
MixerDescription ThreeGroups()
{
    MixerDescription description;
    description.groups.push_back(Group("Master", -1, 0));
    description.groups.push_back(Group("Music", 0, 1));
    description.groups.push_back(Group("Effects", 0, 2));
    // Three groups use values 0 to 5, two for each group, so the music volume is value 2. Values
    // that a test adds for effects start at 6, which is also the first invalid index when none are
    // added.
    description.snapshots.push_back(Snapshot(3));
    return description;
}

// Holds one runtime and the blob it reads. The blob has to outlive the runtime, as Update and
// Destroy are both handed its constant.
class AudioMixerRuntimeTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->OnAfterLoad(0);
        // A fatal failure here makes the framework skip the test body but still run TearDown,
        // which is why TearDown copes with a null runtime.
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override
    {
        // The order matters: the runtime is destroyed while its constant and the audio system
        // still exist, then the blob goes, then the base fixture.
        if (m_Runtime != nullptr)
            MixerRuntime::Destroy(m_Runtime, m_Blob->Constant(), System(), HeapAllocator());
        m_Runtime = nullptr;
        m_Blob.reset();
        AudioManagerTest::TearDown();
    }
    AudioKit::System* System() const { return m_Manager->GetFMODSystem(); }

    // Replaces the blob and overwrites m_Runtime without destroying the old runtime. A test that
    // calls this in a loop must first destroy the runtime itself and set m_Runtime to null. The
    // checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    MixerRuntime& Make(const MixerDescription& description, bool autoSuspend = false)
    {
        m_Blob = std::make_unique<ConstantBlob>(description);
        EXPECT_EQ(ValidateMixerConstant(m_Blob->storage.data(), m_Blob->size), nullptr);
        m_Runtime = MixerRuntime::Create(m_Blob->Constant(), System(), HeapAllocator(), 0, autoSuspend);
        EXPECT_NE(m_Runtime, nullptr);
        MixerRuntime::SetOutput(m_Blob->Constant(), *m_Runtime, m_Manager->GetChannelGroup_FX_UseVolume());
        return *m_Runtime;
    }
    // The last argument is the suspend threshold as a power. It matters to a runtime made with
    // autoSuspend, whose test passes thresholds of its own.
    void Update(float dt = 0.02f) { MixerRuntime::Update(m_Blob->Constant(), *m_Runtime, System(), dt, 0.0f); }
    // Sets parameter i's value in snapshot 0 of the live blob (the runtime reads it every update).
    void SetSnapshotValue(uint32_t i, float value)
    {
        // The snapshot stores an offset and not a pointer, so MixerOffset has to resolve it. The
        // new value is heard after the next Update, not at once.
        float* values = const_cast<float*>(MixerOffset<float>(MixerSnapshots(m_Blob->Constant())[0].values));
        values[i] = value;
    }
    // Returns the very last sample of the last block; the blocks before it give gain ramps time to
    // finish. At least one block is needed, since back() requires a non-empty vector.
    float LastSample(unsigned blocks = 3)
    {
        std::vector<float> out;
        for (unsigned b = 0; b < blocks; ++b)
            out = Mix(1024);
        return out.back();
    }

    std::unique_ptr<ConstantBlob> m_Blob;
    MixerRuntime* m_Runtime = nullptr;
};
} // namespace

TEST(AudioMixerMath, FastApproximationsAreExactWhereTheFormulaIsAndCloseElsewhere)
{
    // Integer exponents: the polynomial is 1 and the result is the exponent bits alone.
    EXPECT_EQ(mixer::FastPow2(3.0f), 8.0f);
    EXPECT_EQ(mixer::FastPow2(-2.0f), 0.25f);
    EXPECT_EQ(mixer::FastPow2(-127.0f), 0.0f) << "2^-127 falls in the zero exponent";
    EXPECT_EQ(mixer::FastPow2(-1000.0f), 0.0f);
    EXPECT_EQ(mixer::FastPow2(std::numeric_limits<float>::quiet_NaN()), 0.0f) << "NaN takes the lowest exponent";
    EXPECT_TRUE(std::isinf(mixer::FastPow2(1000.0f)));
    EXPECT_EQ(mixer::FastLog2(8.0f), 3.0f);
    EXPECT_EQ(mixer::FastLog2(0.25f), -2.0f);
    // The polynomial meets the next power of two: 1 + 0.6822701 + 0.31772992 is 1 within a float step.
    EXPECT_NEAR(mixer::FastPow2(0.99999f), 2.0f, 1e-4f);
    // The ratio checks the relative error, which is what matters over six decades, from 1e-4 to
    // 1e2. The logarithm below is checked by absolute error instead, with x growing by a factor so
    // that small and large values are both sampled.
    for (float x = -4.0f; x <= 2.0f; x += 0.037f)
        EXPECT_NEAR(mixer::FastPow10(x) / std::pow(10.0f, x), 1.0f, 0.01f) << x;
    for (float x = 0.01f; x < 100.0f; x *= 1.7f)
        EXPECT_NEAR(mixer::FastLog2(x), std::log2(x), 0.01f) << x;
    // The function approximates 1 - x^(1/n): for x = 0.5 and n = 2 that is 1 - 0.7071 = 0.2929. A
    // root of zero or less gives 1 instead of dividing by zero.
    EXPECT_NEAR(mixer::FastOneMinusRoot(0.5f, 2.0f), 1.0f - std::sqrt(0.5f), 0.005f);
    EXPECT_EQ(mixer::FastOneMinusRoot(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(mixer::FastOneMinusRoot(0.5f, -3.0f), 1.0f);
    EXPECT_NEAR(mixer::FastPow10(-80.0f / 10.0f), 1e-8f, 1e-10f) << "a -80 dB suspend threshold as power";
}

TEST(AudioMixerMath, FaderCoefficientsFollowTheSampleRate)
{
    FaderState fader{};
    InitializeFader(fader, 48000.0f);
    // The fast logarithm is coarse this close to 1: within 10% of the exact coefficient.
    EXPECT_NEAR(fader.smoothing / (1.0f - std::pow(0.01f, 1.0f / (0.3f * 48000.0f))), 1.0f, 0.1f);
    // Multiplying by this once per sample for 1.7 s, or 81600 samples, brings a value down to a
    // tenth. The release coefficient on the next line gives 10^-0.5, about 0.316, after one
    // second, and the hold length is two seconds of samples.
    EXPECT_NEAR(fader.meterDecay, std::pow(0.1f, 1.0f / (1.7f * 48000.0f)), 1e-5f);
    EXPECT_NEAR(fader.meterRelease, std::pow(10.0f, -0.5f / 48000.0f), 1e-5f);
    EXPECT_EQ(fader.holdLength, 96000);
    // With no sample rate the time constants shrink to nothing, and the coefficients take their
    // limits: 1 - 0.01^(1/0) tends to 1, and 0.1^(1/0) tends to 0.
    InitializeFader(fader, 0.0f);
    EXPECT_EQ(fader.smoothing, 1.0f);
    EXPECT_EQ(fader.meterDecay, 0.0f);
}

TEST(AudioMixerConstant, ValidationRefusesEveryReferenceOutsideItsBounds)
{
    // A fresh valid description for each case, so that a refusal can be put down to the one change
    // made. It has 3 groups, 6 parameters and 2 effects, with the send pointing at the duck by its
    // index in the effect list.
    auto good = [] {
        MixerDescription description = ThreeGroups();
        description.effects.push_back(Effect(kMixerEffectDuckVolume, 1));
        MixerDescription::Effect send = Effect(kMixerEffectSend, 2);
        send.sendTarget = 0;
        description.effects.push_back(send);
        description.exposedParameters.push_back(2);
        return description;
    };
    {
        ConstantBlob blob(good());
        EXPECT_EQ(ValidateMixerConstant(blob.storage.data(), blob.size), nullptr);
        // One byte less than the header: the size has to be checked before any header field is
        // read.
        EXPECT_NE(ValidateMixerConstant(blob.storage.data(), sizeof(MixerConstant) - 1), nullptr);
        EXPECT_NE(ValidateMixerConstant(blob.storage.data(), blob.size - 1), nullptr) << "the last name runs off the end";
        EXPECT_NE(ValidateMixerConstant(blob.Bytes() + 4, blob.size - 8), nullptr) << "misaligned";
    }
    struct Case
    {
        const char* what;
        std::function<void(MixerDescription&)> change;
    };
    // The bad indices are mostly the first one past the end: parameter 6 of 0 to 5, group 3 of 0
    // to 2, effect 2 of 0 to 1. Parents must come before their children, and just group 0 goes
    // without one. Duck and receive need a buffer each, so a count of 1 is too few. Type 1000
    // stands for the first entry of the effect names, which is empty here. The case without groups
    // clears the effects as well, so that they are not what gets refused.
    const Case cases[] = {
        {"a parent after its child", [](MixerDescription& d) { d.groups[1].parent = 2; }},
        {"a master with a parent", [](MixerDescription& d) { d.groups[0].parent = 1; }},
        {"a volume past the parameters", [](MixerDescription& d) { d.groups[2].volumeParameter = 6; }},
        {"an effect in no group", [](MixerDescription& d) { d.effects[0].group = 3; }},
        {"a send to no effect", [](MixerDescription& d) { d.effects[1].sendTarget = 2; }},
        {"a wet level past the parameters", [](MixerDescription& d) { d.effects[1].wetParameter = 6; }},
        {"an effect parameter past the parameters", [](MixerDescription& d) { d.effects[0].parameters.push_back(6); }},
        {"type 0", [](MixerDescription& d) { d.effects[0].type = 0; }},
        {"a native effect without a name", [](MixerDescription& d) { d.effects[0].type = 1000; }},
        {"too few side-chain buffers", [](MixerDescription& d) { d.effects.push_back(Effect(kMixerEffectReceive, 0)); d.sideChainBufferCount = 1; }},
        {"more buffers than effects", [](MixerDescription& d) { d.sideChainBufferCount = 9; }},
        {"an exposed parameter past the parameters", [](MixerDescription& d) { d.exposedParameters.push_back(6); }},
        {"no snapshot", [](MixerDescription& d) { d.snapshots.clear(); }},
        {"no group", [](MixerDescription& d) { d.groups.clear(); d.effects.clear(); }},
        {"an override past the parameters", [](MixerDescription& d) { d.snapshots[0].overrideTypes.push_back(0); d.snapshots[0].overrideParameters.push_back(6); }},
    };
    for (const Case& c : cases)
    {
        MixerDescription description = good();
        c.change(description);
        ConstantBlob blob(description);
        EXPECT_NE(ValidateMixerConstant(blob.storage.data(), blob.size), nullptr) << c.what;
    }
    // An offset that points outside the blob, either way.
    for (int64_t offset : {int64_t{-1000000}, int64_t{1} << 40, int64_t{-8}})
    {
        ConstantBlob blob(good());
        MixerConstant& constant = *reinterpret_cast<MixerConstant*>(blob.Bytes());
        // Written straight into the blob, because a description has no field for offsets. All
        // three values are multiples of 8, so alignment cannot be what refuses them. 2^40 would
        // become 0 if it were cut to 32 bits, so the bounds check has to work on the full width.
        constant.effects = offset;
        EXPECT_NE(ValidateMixerConstant(blob.storage.data(), blob.size), nullptr) << offset;
    }
}

TEST_F(AudioMixerRuntimeTest, BuildsTheGroupTreeUnderMuteGroupAndRoutesItsOutput)
{
    MixerRuntime& runtime = Make(ThreeGroups());
    char name[64] = {};
    runtime.groups[1]->getName(name, sizeof(name));
    EXPECT_STREQ(name, "Music");
    ChannelGroup* parent = nullptr;
    runtime.groups[2]->getParentGroup(&parent);
    EXPECT_EQ(parent, runtime.groups[0]);
    runtime.groups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Manager->GetChannelGroup_FX_UseVolume()) << "SetOutput moved the master group";
    runtime.muteGroup->getName(name, sizeof(name));
    EXPECT_STREQ(name, "MuteGroup");
    for (uint32_t g = 0; g < 3; ++g)
        EXPECT_NE(runtime.vuFaderUnits[g], nullptr) << "no embedded fader: every group has a VU fader";
    // An unknown guid gives null and not the master group, so a caller has to handle that case
    // itself.
    const uint32_t unknown[4] = {1, 2, 3, 4};
    EXPECT_EQ(MixerRuntime::GetGroupOutput(m_Blob->Constant(), runtime, unknown), nullptr);
    EXPECT_EQ(MixerRuntime::GetGroupOutput(m_Blob->Constant(), runtime, MixerGroupGUID(m_Blob->Constant(), 1)), runtime.groups[1]);
}

TEST_F(AudioMixerRuntimeTest, AGroupIsHeardAtItsVolumeThroughEitherFader)
{
    for (bool embedded : {false, true})
    {
        SCOPED_TRACE(embedded ? "embedded fader" : "VU fader");
        MixerDescription description = ThreeGroups();
        // The fader is an ordinary entry in the effect list, and its group index decides which
        // group loses its VU fader.
        if (embedded)
            description.effects.push_back(Effect(kMixerEffectEmbeddedFader, 1));
        MixerRuntime& runtime = Make(description);
        EXPECT_EQ(runtime.vuFaderUnits[1] == nullptr, embedded) << "an embedded fader replaces the group's VU fader";
        // With a constant 1 as input, the output sample is the gain itself.
        const float one = 1.0f;
        Channel* channel = PlayConstant(System(), runtime.groups[1], &one);
        ASSERT_NE(channel, nullptr);
        Update();
        EXPECT_NEAR(LastSample(), 1.0f, 1e-6f);
        SetSnapshotValue(2, kHalfGainDecibels);
        Update();
        EXPECT_NEAR(LastSample(), 0.5f, 0.002f) << "the fast power of ten is within a few parts in a thousand";
        // By the formula -80 dB would still be a gain of 0.0001. The test asks for exactly 0, so
        // the cut-off has to be applied explicitly.
        SetSnapshotValue(2, -80.0f);
        Update();
        EXPECT_EQ(LastSample(), 0.0f) << "-80 dB and below is silence";
        channel->stop();
        // Make would overwrite the pointer on the next pass, so the runtime is destroyed here.
        // Setting it to null keeps TearDown from destroying the last one twice.
        MixerRuntime::Destroy(m_Runtime, m_Blob->Constant(), System(), HeapAllocator());
        m_Runtime = nullptr;
    }
}

TEST_F(AudioMixerRuntimeTest, AFaderNearUnitGainPassesTheBlockAndKeepsItsGainForTheNextRamp)
{
    FaderState fader{};
    fader.flags = kFaderApplyGain;
    fader.currentGain = 0.5f;
    // So close to 1 that the block is copied unchanged. The ramp from 0.5 is skipped and
    // currentGain is left alone, which the second call below relies on.
    fader.targetGain = 1.0005f;
    AudioEffectState state{};
    state.effectData = &fader;
    float in[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    float out[8] = {};
    VUFaderDefinition().process(&state, in, out, 4, 2, 2);
    for (float sample : out)
        EXPECT_EQ(sample, 1.0f);
    EXPECT_EQ(fader.currentGain.load(), 0.5f);
    fader.targetGain = 0.0f;
    VUFaderDefinition().process(&state, in, out, 4, 2, 2);
    // Over 4 frames the step is (0 - 0.5) / 4 = -0.125, added after each frame is written. The
    // first frame therefore still has the old gain, and the target is reached just after the last
    // one.
    const float expected[4] = {0.5f, 0.375f, 0.25f, 0.125f}; // the ramp starts from the old 0.5
    for (int k = 0; k < 4; ++k)
    {
        // Samples are interleaved, so both channels of frame k share one gain; stepping per sample
        // would pull the channels apart.
        EXPECT_FLOAT_EQ(out[2 * k], expected[k]);
        EXPECT_FLOAT_EQ(out[2 * k + 1], expected[k]);
    }
    EXPECT_NEAR(fader.currentGain.load(), 0.0f, 1e-6f);
}

TEST_F(AudioMixerRuntimeTest, DuckVolumeLowersMusicWhileTheSideChainedGroupPlays)
{
    MixerDescription description = ThreeGroups();
    // Duck in music with its attack at 0 (parameters 6..12 in table order), a send from effects to it.
    MixerDescription::Effect duck = Effect(kMixerEffectDuckVolume, 1);
    // Maps the duck's parameter j to snapshot value 6 + j, right after the six group values. The
    // list given to Snapshot below must therefore follow the order of the duck's parameter table.
    for (uint32_t j = 0; j < kDuckParameterCount; ++j)
        duck.parameters.push_back(6 + j);
    description.effects.push_back(duck);
    MixerDescription::Effect send = Effect(kMixerEffectSend, 2);
    // An index into the effect list, so the duck has to be added first to be number 0.
    send.sendTarget = 0;
    description.effects.push_back(send);
    description.snapshots[0] = Snapshot(3, {-30.0f, 4.0f, 0.0f, 0.05f, 0.0f, 0.0f, 1.0f});
    MixerRuntime& runtime = Make(description);
    const float music = 0.25f;
    Channel* musicChannel = PlayConstant(System(), runtime.groups[1], &music);
    ASSERT_NE(musicChannel, nullptr);
    Update();
    EXPECT_NEAR(LastSample(), music, 1e-6f) << "nothing on the side chain: below the threshold, make-up 0 dB";

    const float effects = 0.5f;
    Channel* effectChannel = PlayConstant(System(), runtime.groups[2], &effects);
    Update();
    // The effects group is itself part of the output, so its 0.5 is taken off to leave the music.
    // Four blocks give the detector time to react.
    const float ducked = LastSample(4) - effects;
    EXPECT_LT(ducked, music * 0.5f) << "the side chain sits far above -30 dB";
    EXPECT_GT(ducked, 0.0f);
    // The duck's data reports the detector and the gain it applies.
    void* userData = nullptr;
    // The unit's user data is the effect state, the same pointer that the definition's callbacks
    // take.
    runtime.effects[0].dsp->getUserData(&userData);
    auto* state = static_cast<AudioEffectState*>(userData);
    float meters[2] = {};
    DuckVolumeDefinition().getFloatBuffer(state, "", meters, 2);
    // meters[1] is a gain in dB. Converted back and applied to the 0.25 input, it has to match
    // what was heard, so it must be read before another block is mixed.
    EXPECT_NEAR(std::pow(10.0f, meters[1] / 20.0f) * music, ducked, 1e-4f);

    effectChannel->stop();
    Update();
    // Many more blocks than above, because the gain recovers gradually after the side chain falls
    // silent.
    EXPECT_NEAR(LastSample(20), music, 0.01f) << "released: the music comes back";
    musicChannel->stop();
}

TEST_F(AudioMixerRuntimeTest, DuckVolumeParametersOutsideTheirRangeAreClampedAndNonFiniteOnesIgnored)
{
    // The definition's callbacks are called directly, without a mixer: create fills in effectData,
    // and release has to clear it again.
    AudioEffectState state{};
    const AudioEffectDefinition& duck = DuckVolumeDefinition();
    duck.create(&state);
    auto* data = static_cast<DuckVolumeData*>(state.effectData);
    EXPECT_EQ(data->parameters[kDuckRatio], 2.0f) << "a new duck runs on the table's defaults, not a ratio of 0";
    EXPECT_EQ(data->parameters[kDuckThreshold], -10.0f);
    // 3 differs from the default of 2, so this shows that NaN keeps the last value and does not
    // restore the default.
    duck.setFloatParameter(&state, kDuckRatio, 3.0f);
    duck.setFloatParameter(&state, kDuckRatio, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(data->parameters[kDuckRatio], 3.0f);
    duck.setFloatParameter(&state, kDuckRatio, 2.0f);
    duck.setFloatParameter(&state, kDuckRatio, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(data->parameters[kDuckRatio], 2.0f);
    duck.setFloatParameter(&state, kDuckRatio, 0.0f);
    EXPECT_EQ(data->parameters[kDuckRatio], 0.2f) << "a ratio of 0 would divide by zero";
    duck.setFloatParameter(&state, kDuckThreshold, std::numeric_limits<float>::infinity());
    // A finite value that is too large is clamped to the top of the range, while infinity, on the
    // line before, is dropped. Clamping it too would have moved the threshold away from -10.
    duck.setFloatParameter(&state, kDuckMakeUpGain, 1000.0f);
    EXPECT_EQ(data->parameters[kDuckThreshold], -10.0f) << "infinity is ignored";
    EXPECT_EQ(data->parameters[kDuckMakeUpGain], 40.0f);
    duck.setFloatParameter(&state, 7, 1.0f); // past the table: ignored
    duck.release(&state);
    EXPECT_EQ(state.effectData, nullptr);
}

TEST_F(AudioMixerRuntimeTest, SendAndReceiveMoveSignalBetweenGroups)
{
    MixerDescription description = ThreeGroups();
    description.effects.push_back(Effect(kMixerEffectReceive, 1));
    MixerDescription::Effect send = Effect(kMixerEffectSend, 2);
    send.sendTarget = 0;
    send.wetParameter = 6; // the send level in dB
    description.effects.push_back(send);
    // Value 6, the first after the group values, puts the send at 0 dB, which is full level.
    description.snapshots[0] = Snapshot(3, {0.0f});
    MixerRuntime& runtime = Make(description);
    EXPECT_NE(runtime.effects[1].dsp, nullptr);
    Update();
    EXPECT_EQ(LastSample(), 0.0f) << "a receive with no active send adds silence";
    const float effects = 0.5f;
    Channel* channel = PlayConstant(System(), runtime.groups[2], &effects);
    Update();
    // 0.5 directly from the effects group plus 0.5 received in music gives 1.0.
    EXPECT_NEAR(LastSample(4), 2.0f * effects, 1e-4f) << "the effects group, and its copy through music";
    SetSnapshotValue(6, -80.0f);
    Update();
    LastSample(1); // the send ramps down over a block
    EXPECT_NEAR(LastSample(2), effects, 1e-4f);
    bool bypassed = false;
    runtime.effects[1].dsp->getBypass(&bypassed);
    EXPECT_TRUE(bypassed) << "a send at level 0 is bypassed";
    channel->stop();
}

TEST_F(AudioMixerRuntimeTest, ASendWhoseTargetHasNoBufferGetsNoUnitAndNoMessage)
{
    MixerDescription description = ThreeGroups();
    // An embedded fader takes no side-chain buffer, so a send to it has nowhere to write. The
    // constant still passes validation, since the target index is in range; code that walks
    // runtime.effects must therefore accept a null dsp.
    description.effects.push_back(Effect(kMixerEffectEmbeddedFader, 1));
    MixerDescription::Effect send = Effect(kMixerEffectSend, 2);
    send.sendTarget = 0;
    description.effects.push_back(send);
    LogCapture log;
    MixerRuntime& runtime = Make(description);
    EXPECT_EQ(runtime.effects[1].dsp, nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST_F(AudioMixerRuntimeTest, KitTypesAreMadeByNumberAndUnknownEffectsAreReported)
{
    MixerDescription description = ThreeGroups();
    description.effects.push_back(Effect(kDSPTypeLowPass, 1));
    description.effects.push_back(Effect(-9, 1)); // another negative: type 1
    description.effects.push_back(Effect(777, 1));
    description.effects.push_back(Effect(1000, 2));
    description.effectNames.push_back("No Such Effect");
    LogCapture log;
    // An effect that cannot be made leaves a null unit in its slot and does not stop the rest of
    // the mixer from being built, so later effects keep their indices.
    MixerRuntime& runtime = Make(description);
    EXPECT_NE(runtime.effects[0].dsp, nullptr);
    EXPECT_NE(runtime.effects[1].dsp, nullptr);
    EXPECT_EQ(runtime.effects[2].dsp, nullptr);
    EXPECT_EQ(runtime.effects[3].dsp, nullptr);
    EXPECT_EQ(log.CountContaining("Could not initialise internal audio effect"), 1u);
    EXPECT_EQ(log.CountContaining("AudioMixer: Instantiation of DSP effect of type 777 failed."), 1u);
    EXPECT_EQ(log.CountContaining("Audio effect No Such Effect could not be found."), 1u);
    EXPECT_EQ(log.CountContaining("Instantiation of DSP effect of type 0"), 0u) << "a missing native effect says so once";
}

TEST_F(AudioMixerRuntimeTest, AWetLevelOfSilenceBypassesAKitEffectAndTheDryPathCarriesTheSignal)
{
    MixerDescription description = ThreeGroups();
    MixerDescription::Effect gain = Effect(kDSPTypeGain, 1);
    // Value 6 is the wet level and value 7 the unit's own gain, both in dB, matching the two extra
    // values in the snapshot.
    gain.wetParameter = 6;
    gain.parameters.push_back(7);
    description.effects.push_back(gain);
    description.snapshots[0] = Snapshot(3, {0.0f, kHalfGainDecibels});
    MixerRuntime& runtime = Make(description);
    const float one = 1.0f;
    Channel* channel = PlayConstant(System(), runtime.groups[1], &one);
    Update();
    EXPECT_NEAR(LastSample(), 0.5f, 1e-4f) << "wet only: the gain unit's -6 dB";
    SetSnapshotValue(6, kHalfGainDecibels);
    Update();
    // A wet level w mixes w times the processed signal with 1 - w times the input: 0.25 + 0.5 =
    // 0.75.
    EXPECT_NEAR(LastSample(), 0.5f * 0.5f + 0.5f * 1.0f, 0.003f) << "half wet, half dry";
    // Below -80 dB the wet level counts as 0, so the unit can be bypassed and the dry share
    // becomes 1.
    SetSnapshotValue(6, -90.0f);
    Update();
    bool bypassed = false;
    runtime.effects[0].dsp->getBypass(&bypassed);
    EXPECT_TRUE(bypassed);
    EXPECT_NEAR(LastSample(), 1.0f, 1e-4f) << "all dry";
    channel->stop();
}

TEST_F(AudioMixerRuntimeTest, ASilencedGroupSendsItsSourcesToMuteGroupAndMarksItsEffects)
{
    MixerDescription description = ThreeGroups();
    description.effects.push_back(Effect(kDSPTypeGain, 1));
    MixerRuntime& runtime = Make(description);
    const MixerConstant& constant = m_Blob->Constant();
    MixerRuntime::SetGroupSilenced(constant, runtime, 1, true);
    // The answer depends on the silenced state at the time of the call, so it is asked for again
    // after each change and not kept.
    ChannelGroup* output = MixerRuntime::GetGroupOutput(constant, runtime, MixerGroupGUID(constant, 1));
    EXPECT_EQ(output, runtime.muteGroup);
    const float one = 1.0f;
    Channel* channel = PlayConstant(System(), output, &one);
    Update();
    EXPECT_EQ(LastSample(), 0.0f);
    MixerRuntime::SetGroupSilenced(constant, runtime, 1, false);
    EXPECT_EQ(MixerRuntime::GetGroupOutput(constant, runtime, MixerGroupGUID(constant, 1)), runtime.groups[1]);
    channel->stop();
}

TEST_F(AudioMixerRuntimeTest, AutoSuspendStopsAnIdleMixerAtOnceAndAPlayingChannelWakesIt)
{
    MixerRuntime& runtime = Make(ThreeGroups(), true);
    DSP* head = nullptr;
    runtime.groups[0]->getDSPHead(&head);
    bool active = true;
    head->getActive(&active);
    EXPECT_FALSE(active) << "nothing plays, threshold 10000, hold-off 0: suspended at creation";
    // -1 means that no hold-off is running, as opposed to 0, which would be one that has run out.
    EXPECT_EQ(runtime.vuFaders[0].holdOff.load(), -1);

    const float one = 1.0f;
    Channel* channel = PlayConstant(System(), runtime.groups[1], &one);
    // The first update with a playing channel wakes the mixer; the second one below starts the
    // hold-off at Rate(), one second of samples.
    Update();
    head->getActive(&active);
    EXPECT_TRUE(active);
    EXPECT_EQ(runtime.vuFaders[0].holdOff.load(), -1) << "the hold-off starts on the next frame that still plays";
    Update();
    EXPECT_EQ(runtime.vuFaders[0].holdOff.load(), Rate());
    Mix(1024);
    EXPECT_EQ(runtime.vuFaders[0].holdOff.load(), Rate() - 1024) << "the VU fader counts it down";

    channel->stop();
    Update();
    head->getActive(&active);
    EXPECT_TRUE(active) << "a second of hold-off first";
    // The division rounds down, so one more block makes sure the whole second has passed. At a
    // rate of 48000, say, 46 + 1 blocks are 48128 samples.
    for (int b = 0; b < Rate() / 1024 + 1; ++b)
        Mix(1024);
    // The level falls to 1% every 0.3 s: after a second it is near 2e-7, under a -60 dB threshold.
    MixerRuntime::Update(m_Blob->Constant(), runtime, System(), 0.02f, 1e-8f);
    head->getActive(&active);
    EXPECT_TRUE(active) << "still above -80 dB";
    MixerRuntime::Update(m_Blob->Constant(), runtime, System(), 0.02f, 1e-6f);
    head->getActive(&active);
    EXPECT_FALSE(active);
}

TEST_F(AudioMixerRuntimeTest, SnapshotTransitionTypesShapeTheWayToTheTarget)
{
    struct Case
    {
        int32_t type;
        float expectedAtQuarter;
    };
    // From 0 to 4 at t = 0.25.
    const Case cases[] = {{0, 1.0f}, {1, 4.0f * (3 * 0.0625f - 2 * 0.015625f)}, {2, 0.25f}, {3, 2.0f}, {4, 4.0f}, {5, 0.0f}, {9, 0.0f}};
    for (const Case& c : cases)
    {
        MixerDescription description = ThreeGroups();
        description.snapshots[0] = Snapshot(3, {0.0f});
        MixerDescription::Snapshot target = Snapshot(3, {4.0f});
        target.transitionType = c.type;
        description.snapshots.push_back(target);
        MixerRuntime& runtime = Make(description);
        // The transition is started by setting the fields by hand. With a duration of 1, an update
        // of 0.25 moves the progress to exactly 0.25.
        runtime.targetSnapshot = 1;
        runtime.transitionProgress = 0.0f;
        runtime.transitionDuration = 1.0f;
        Update(0.25f);
        EXPECT_NEAR(runtime.currentValues[6], c.expectedAtQuarter, 1e-5f) << c.type;
        // Needed before the next Make, which frees the blob that this runtime still reads.
        MixerRuntime::Destroy(m_Runtime, m_Blob->Constant(), System(), HeapAllocator());
        m_Runtime = nullptr;
    }
}
