/*
 * Plays sources through the mixer with a script filter attached and compares the mixed level with
 * and without the filter. The filter runs on the mixer thread and the tests on their own, so they
 * talk only through static atomics: a test sets the offset or the throw flag, takes a SteadyFrame,
 * then reads the level and what the filter stored. The statics outlive a test, so SetUp puts the
 * inputs and the call count back before any filter is added.
 */
#include <atomic>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"

namespace AudioFilterTests
{
// Halves every sample and adds an offset; may throw instead. Runs on the kit's mixer thread.
class HalvingFilter : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(HalvingFilter, TavixEngine::VortanBehaviour)

public:
    void OnAudioFilterRead(System::ArrayOf<float>* data, int32_t channels)
    {
        // Stored before the throw check, so a call that throws still counts and still reports its
        // block.
        s_Length.store(static_cast<int64_t>(data->m_Length));
        s_Channels.store(channels);
        s_Calls.fetch_add(1);
        if (s_Throw.load())
            VortanRaiseNullReference();
        // Read once per block, so a change from the test thread cannot split one block between two
        // offsets.
        const float offset = s_Offset.load();
        for (float& sample : *data)
            sample = sample * 0.5f + offset;
    }
    // Counts floats over all channels, not frames. Like s_Channels it is not reset by SetUp, so it
    // means something only after a filtered block in the same test.
    static inline std::atomic<int64_t> s_Length{0};
    static inline std::atomic<int32_t> s_Channels{0};
    static inline std::atomic<int> s_Calls{0};
    static inline std::atomic<bool> s_Throw{false};
    static inline std::atomic<float> s_Offset{0.0f};
};
} // namespace AudioFilterTests

// The method is registered as private, and the lookup behind GetAudioFilterReadMethod must still
// find it.
VORTAN_CLASS_BEGIN(AudioFilterTests::HalvingFilter, "TavixEngine.dll", "AudioTests", "HalvingFilter", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnAudioFilterRead, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using AudioFilterTests::HalvingFilter;

namespace
{
// Absolute, for mixed levels; the silence after a stop is compared exactly instead.
constexpr float kTolerance = 1e-4f;

class AudioFilterTest : public AudioSourceTest
{
protected:
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        StartAudioModule();
        HalvingFilter::s_Throw = false;
        HalvingFilter::s_Offset = 0.0f;
        HalvingFilter::s_Calls = 0;
    }
    void TearDown() override
    {
        // The base goes first here as in SetUp, so its cleanup runs while the audio module is
        // still up.
        AudioSourceTest::TearDown();
        ShutdownAudioModule();
    }
    VortanBehaviour* AddFilter(GameObject* gameObject)
    {
        // The cast is unchecked and holds only because the class id asked for is kVortanBehaviour.
        return static_cast<VortanBehaviour*>(
            AddComponentWithScriptClass(gameObject, ClassID::kVortanBehaviour, HalvingFilter::StaticClass(), nullptr));
    }
};
} // namespace

TEST_F(AudioFilterTest, AScriptFilterChangesTheMixedSamplesWhileEnabled)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    PlayNow(source);
    // The unfiltered level first: without it, a half level below could not be put down to the
    // filter.
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);
    VortanBehaviour* filter = AddFilter(source->GetGameObjectPtr());
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->GetAudioFilterReadMethod(), nullptr);
    ASSERT_NE(filter->GetAudioFilterDSP(), nullptr) << "the new component joined the playing source's wet group at once";
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.5f, kTolerance);
    EXPECT_EQ(HalvingFilter::s_Length.load(), static_cast<int64_t>(kSourceBlock) * 2) << "a stereo block: frames x 2";
    EXPECT_EQ(HalvingFilter::s_Channels.load(), 2);

    // A script that throws leaves its block as the kit gave it.
    HalvingFilter::s_Throw = true;
    {
        LogCapture log;
        // The filter throws before its loop writes a sample, so this covers an untouched block,
        // not a half-written one.
        EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);
    }
    HalvingFilter::s_Throw = false;
    // Disabled: bypassed, the samples pass untouched.
    filter->SetEnabled(false);
    // Read after the disable, so earlier blocks do not count. An equal count later shows that the
    // filter is not called at all, rather than called with its result dropped.
    const int calls = HalvingFilter::s_Calls.load();
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);
    EXPECT_EQ(HalvingFilter::s_Calls.load(), calls);
    filter->SetEnabled(true);
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.5f, kTolerance);
}

TEST_F(AudioFilterTest, ASourceWithoutClipPlaysItsScriptFilterAsAGenerator)
{
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f, false);
    AddFilter(source->GetGameObjectPtr());
    // Set before playing, so the first block already has it. With silence coming in, each sample
    // is 0 x 0.5 + 0.25 = 0.25 on both channels.
    HalvingFilter::s_Offset = 0.25f;
    PlayNow(source);
    ASSERT_NE(source->GetPlayingDSP(), nullptr);
    EXPECT_TRUE(source->IsPlaying());
    const auto [left, right] = SteadyFrame();
    EXPECT_NEAR(left, 0.25f, kTolerance);
    EXPECT_NEAR(right, 0.25f, kTolerance);
    source->Stop(true);
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    EXPECT_EQ(SteadyFrame().first, 0.0f);
}

TEST_F(AudioFilterTest, AListenerFilterProcessesEverySourceAndDestroyingAPlayedFilterStopsItsSource)
{
    AudioListener* listener = MakeListener(Vector3f(0, 0, 0));
    // The filter sits on the listener's object, so the source made later has none of its own and
    // is halved only through the listener.
    VortanBehaviour* listenerFilter = AddFilter(listener->GetGameObjectPtr());
    AudioCustomFilter* custom = listenerFilter->GetAudioCustomFilter();
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->GetPlayingListener(), listener);
    AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
    PlayNow(source);
    EXPECT_NEAR(SteadyFrame().first, m_Level * 0.5f, kTolerance) << "on FX_IgnoreVol, above the source's group";
    source->SetBypassListenerEffects(true);
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);

    AudioSource* generator = MakeSource(Vector3f(0, 0, 0), 0.0f, false);
    VortanBehaviour* played = AddFilter(generator->GetGameObjectPtr());
    PlayNow(generator);
    ASSERT_TRUE(generator->IsPlaying());
    // With no clip the filter is all this source plays, so destroying the component must end
    // playback without a call to Stop.
    DestroyObjectChecked(played, false);
    EXPECT_FALSE(generator->IsPlaying());
    EXPECT_EQ(generator->GetPlayingDSP(), nullptr);
}
