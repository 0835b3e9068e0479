/*
 * Drives the script-side audio classes and checks the effect in the native source, the mixed
 * output, the log or the exception raised. The fixture hands out script objects for native sources
 * and clips; playback tests start a sound through them, run Frame() and then mix to measure the
 * result. For samples made by a script, a helper calls the clip's native callbacks on a second
 * thread, and these reach Generator through the handlers set on the script clip. Generator keeps
 * what it saw in static members shared between tests, so a test resets the ones it depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Vortan/InternalCalls/AudioBindings.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Audio.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

namespace Api = TavixEngine;
using EngineApiTests::Raised;

namespace AudioApiTests
{
// A script's sample generator: fills every sample with kSample and notes the thread and position.
class Generator : public System::Object
{
    VORTAN_CLASS(Generator, System::Object)

public:
    static constexpr float kSample = 0.375f;

    // Writes into the caller's array in place, so the samples reach whoever passed it without a
    // return value.
    void Fill(System::ArrayOf<float>* data)
    {
        s_ReadThread = std::this_thread::get_id();
        for (float& sample : *data)
            sample = kSample;
    }
    void Seek(int32_t position) { s_Position = position; }
    // Appends instead of overwriting, so a test can check both the values and the number of calls.
    void Changed(bool deviceWasChanged) { s_DeviceChanges.push_back(deviceWasChanged); }

    static inline std::thread::id s_ReadThread;
    // The value -1 means no seek has arrived; the tests seek to 7 and 123, so neither can be
    // mistaken for it.
    static inline int32_t s_Position = -1;
    static inline std::vector<bool> s_DeviceChanges;
};
} // namespace AudioApiTests

// The method names listed here are the ones the tests pass to VortanApiClassGetMethodFromName when
// they build delegates, so a renamed method has to change in both places.
VORTAN_CLASS_BEGIN(AudioApiTests::Generator, "TavixEngine.dll", "AudioApiTests", "Generator", kVortanTypeAttrPublic)
    VORTAN_METHOD(Fill, kVortanMethodAttrPublic);
    VORTAN_METHOD(Seek, kVortanMethodAttrPublic);
    VORTAN_METHOD(Changed, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using AudioApiTests::Generator;

namespace
{
constexpr const char* kReceiverGone = "System.NullReferenceException: ";
constexpr float kTolerance = 1e-4f;

// The fixture's sources and clips through their script objects.
class AudioApi : public AudioSourceTest
{
protected:
    template <class T>
    static T* ScriptOf(Object* native)
    {
        // The cast is unchecked: T has to be the script class that matches the native object's
        // type.
        return static_cast<T*>(GetScriptingObjectForNative(native));
    }
    Api::AudioSource* ScriptSource() { return ScriptOf<Api::AudioSource>(MakeSource(Vector3f(0, 0, 0), 0.0f)); }
    Api::AudioClip* ScriptClip() { return ScriptOf<Api::AudioClip>(m_Clip); }

    // The output frame (on the manager's clock) of the first sound in the next frames mixed.
    uint64_t FirstSoundingFrame(unsigned frames)
    {
        // Mixing moves m_Mixed past the new frames, so the first of them is m_Mixed minus the
        // frames just returned. The output holds two samples per frame. With m_Mixed at 1000 after
        // mixing 400 frames, a first sound at i = 50 is frame 1000 - 400 + 25 = 625. Only the
        // first sample of each pair is examined.
        const std::vector<float> out = MixFrames(frames);
        for (size_t i = 0; i < out.size(); i += 2)
        {
            if (out[i] != 0.0f)
                return m_Mixed - out.size() / 2 + i / 2;
        }
        // Silence gives a value that no expected clock position equals, so a test waiting for
        // sound fails instead of matching by chance.
        return UINT64_MAX;
    }
    // A source gone from the engine while its script object remains.
    Api::AudioSource* DestroyedSource()
    {
        AudioSource* source = MakeSource(Vector3f(0, 0, 0), 0.0f);
        // The script object has to be fetched while the source still exists; afterwards there is
        // no native object to look it up from.
        Api::AudioSource* script = ScriptOf<Api::AudioSource>(source);
        DestroyObjectChecked(source->GetGameObjectPtr(), true);
        return script;
    }
    // A clip whose samples the script makes, one second of mono at the output rate.
    AudioClip* ScriptFedClip()
    {
        AudioClip* clip = NewObject<AudioClip>();
        // Recorded at once so that TearDown frees the clip even when a later assertion ends the
        // test early.
        m_ScriptClips.push_back(clip);
        // The two callbacks come from the scripting class cache, the same entries that
        // TheAudioCacheFindsTheScriptEntries compares with a lookup by name.
        const AudioScriptingClasses& audio = GetAudioScriptingClasses();
        EXPECT_TRUE(clip->InitScriptSource(kSourceRate, 1, kSourceRate, true, audio.audioClipInvokePCMReaderCallbackInternal,
                                           audio.audioClipInvokePCMSetPositionCallbackInternal));
        GetScriptingObjectForNative(clip);
        return clip;
    }
    void TearDown() override
    {
        // These clips are made by the tests themselves, so they are freed here, before the base
        // fixture takes down what it set up.
        for (AudioClip* clip : m_ScriptClips)
            DestroyAndFreeObject(clip);
        AudioSourceTest::TearDown();
    }

    std::vector<AudioClip*> m_ScriptClips;
};

// The first sample the kit gets from a script-fed clip when it reads bytes on a thread of its own.
float ReadOnKitThread(AudioClip* clip, unsigned bytes, std::thread::id* readOn)
{
    AudioKit::Sound* sound = clip->GetSoundHandle().GetInstance()->m_Sound;
    // The buffer starts at -1, which neither silence nor Generator produces, so the returned
    // sample shows whether the callback wrote anything. The size is given in bytes: 256 bytes make
    // 64 floats. It has to cover at least one float, because the first element is returned.
    std::vector<float> buffer(bytes / sizeof(float), -1.0f);
    std::thread kit([&] {
        *readOn = std::this_thread::get_id();
        AudioClip::ScriptPCMReadCallback(sound, buffer.data(), bytes);
        // The seek follows the read on the same thread; 123 is the position the test later looks
        // for in Generator::s_Position.
        AudioClip::ScriptPCMSetPositionCallback(sound, 0, 123, 0);
    });
    // Joining before the buffer and the thread id are read is what makes sharing them without a
    // lock correct. The lambda also refers to locals of this function, so the thread must end
    // before it returns.
    kit.join();
    return buffer.front();
}
} // namespace

TEST_F(AudioApi, TheSourcesParametersReachTheEngine)
{
    AudioSource* native = MakeSource(Vector3f(0, 0, 0), 0.0f, false);
    auto* source = ScriptOf<Api::AudioSource>(native);
    // The three values cover both limits and the range between them: -1 reads back as 0, 0.25
    // stays, and 3 reads back as 1.
    for (float volume : {-1.0f, 0.25f, 3.0f})
    {
        source->set_volume(volume);
        EXPECT_FLOAT_EQ(source->get_volume(), std::clamp(volume, 0.0f, 1.0f)) << volume;
    }
    // This source was made with false as its last argument and starts without a clip, so the clip
    // seen next can only come from set_clip.
    EXPECT_EQ(source->get_clip(), nullptr);
    source->set_clip(ScriptClip());
    // ScriptClip() is called a second time here, so the comparison also shows that one native clip
    // keeps giving the same script object.
    EXPECT_EQ(source->get_clip(), ScriptClip());
    EXPECT_NEAR(source->get_clip()->get_length(), 1.0f, kTolerance);
    // The position can be read back because the clip is one second long and 0.5 lies inside it.
    source->set_time(0.5f);
    EXPECT_NEAR(source->get_time(), 0.5f, kTolerance);
    source->set_loop(true);
    source->set_mute(true);
    source->set_playOnAwake(true);
    // The flags are set through the script object and read from the native source, so a setter
    // that only changed script-side state would fail here.
    EXPECT_TRUE(native->GetLoop());
    EXPECT_TRUE(native->GetMute());
    EXPECT_TRUE(native->GetPlayOnAwake());
    source->set_clip(nullptr);
    EXPECT_EQ(native->GetClip(), nullptr);

    Api::AudioSource* gone = DestroyedSource();
    EXPECT_EQ(Raised([&] { gone->set_volume(1.0f); }), kReceiverGone);
    EXPECT_EQ(Raised([&] { gone->get_isPlaying(); }), kReceiverGone);
    EXPECT_EQ(Raised([&] { gone->Pause(); }), kReceiverGone);
    // A null receiver, as a script calling through a null reference reaches the engine.
    EXPECT_EQ(Raised([&] { VortanCallInternal<AudioSource_get_volume>(nullptr); }), kReceiverGone);
}

TEST_F(AudioApi, NonFinitePitchesWarnAndLeaveThePitch)
{
    Api::AudioSource* source = ScriptSource();
    // A pitch other than 1 makes it visible if a refused value resets the pitch instead of leaving
    // it.
    source->set_pitch(1.5f);
    struct Case
    {
        float pitch;
        const char* warning;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
    };
    Api::AudioSource* gone = DestroyedSource();
    for (const Case& c : cases)
    {
        // A new capture for each case starts the counts at zero.
        LogCapture log;
        source->set_pitch(c.pitch);
        EXPECT_FLOAT_EQ(source->get_pitch(), 1.5f);
        // The guard comes before the receiver: a source that is gone only warns.
        EXPECT_EQ(Raised([&] { gone->set_pitch(c.pitch); }), "nothing");
        // Two calls, two warnings: one from the live source and one from the source that is gone.
        // The total below rules out further messages.
        EXPECT_EQ(log.CountContaining(c.warning, kLogTypeWarning), 2u) << c.warning;
        EXPECT_EQ(log.Count(), 2u);
    }
    // A finite pitch passes the guard, so the same missing source now raises.
    EXPECT_EQ(Raised([&] { gone->set_pitch(2.0f); }), kReceiverGone);
}

TEST_F(AudioApi, ADelayInSamplesOf44100HzStartsLaterAndWarns)
{
    const char* deprecated = "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
    Api::AudioSource* now = ScriptSource();
    LogCapture log;
    now->PlayNoDelay();
    EXPECT_EQ(log.Count(), 0u);
    // The clock has to be read before Frame(), since the sound is expected to begin exactly at the
    // clock value the update sees.
    uint64_t clockAtUpdate = m_Manager->GetDSPClock();
    Frame();
    EXPECT_TRUE(now->get_isPlaying());
    EXPECT_EQ(FirstSoundingFrame(kSourceBlock * 4), clockAtUpdate);
    now->Stop();
    EXPECT_FALSE(now->get_isPlaying());
    // The stopped source is given an update and two blocks of output to fall silent. Otherwise its
    // remaining sound could be taken for the start of the delayed one.
    Frame();
    MixFrames(kSourceBlock * 2);

    // 44100 samples at 44100 Hz: one second, whatever the output rate.
    Api::AudioSource* later = ScriptSource();
    later->Play(44100);
    EXPECT_EQ(log.CountContaining(deprecated, kLogTypeWarning), 1u);
    clockAtUpdate = m_Manager->GetDSPClock();
    Frame();
    // The delay is converted to output frames: at an output rate of 48000, for instance, 44100
    // samples of delay would be 48000 frames. The window mixed is four blocks longer than the
    // delay, so the start falls inside it.
    EXPECT_EQ(FirstSoundingFrame(kSourceRate + kSourceBlock * 4), clockAtUpdate + kSourceRate);
}

TEST_F(AudioApi, OneShotsPlayOverTheSourceAndSkipMissingClips)
{
    AudioSource* native = MakeSource(Vector3f(0, 0, 0), 0.0f, false);
    auto* source = ScriptOf<Api::AudioSource>(native);
    source->PlayOneShotDefault(ScriptClip());
    Frame();
    // The source has no clip of its own, so the whole level comes from the one shot.
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance) << "the default scale is 1";
    source->PlayOneShot(ScriptClip(), 0.5f);
    Frame();
    // The first one shot is still sounding, so the levels add up: 1 + 0.5 = 1.5 times m_Level.
    EXPECT_NEAR(SteadyFrame().first, m_Level * 1.5f, kTolerance);

    // Freeing the native clip leaves a script object with nothing behind it, a second kind of
    // missing clip beside a plain null.
    AudioClip* doomed = NewObject<AudioClip>();
    auto* doomedScript = ScriptOf<Api::AudioClip>(doomed);
    DestroyAndFreeObject(doomed);
    source->PlayOneShot(doomedScript, 1.0f);
    source->PlayOneShotDefault(nullptr);
    // Still the two from before: neither the destroyed clip nor the null one was added.
    EXPECT_EQ(native->GetOneShotCount(), 2u);
    // A missing clip never looks at the receiver.
    Api::AudioSource* gone = DestroyedSource();
    EXPECT_EQ(Raised([&] { gone->PlayOneShot(nullptr, 1.0f); }), "nothing");
    EXPECT_EQ(Raised([&] { gone->PlayOneShot(doomedScript, 1.0f); }), "nothing");
    // With a live clip the call gets as far as the receiver, and only then raises.
    EXPECT_EQ(Raised([&] { gone->PlayOneShot(ScriptClip(), 1.0f); }), kReceiverGone);
}

TEST_F(AudioApi, TheListenersPauseSilencesEverySourceUntilResumed)
{
    Api::AudioSource* source = ScriptSource();
    source->PlayNoDelay();
    Frame();
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);
    Api::AudioListener::set_pause(true);
    EXPECT_TRUE(Api::AudioListener::get_pause());
    EXPECT_TRUE(m_Manager->GetPause());
    Frame();
    // Paused output is compared with exact zero, without the tolerance used for the audible
    // levels.
    EXPECT_EQ(SteadyFrame().first, 0.0f);
    Api::AudioListener::set_pause(false);
    EXPECT_FALSE(Api::AudioListener::get_pause());
    Frame();
    // The source is heard again without a second Play, so the pause held it and did not stop it.
    EXPECT_NEAR(SteadyFrame().first, m_Level, kTolerance);
}

TEST_F(AudioApi, TheKitsThreadReadsScriptSamplesOnlyThroughAHandler)
{
    AudioClip* clip = ScriptFedClip();
    auto* script = ScriptOf<Api::AudioClip>(clip);
    ASSERT_NE(script, nullptr);
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    constexpr unsigned kBytes = 64 * sizeof(float);

    // Without handlers the reader leaves the array alone and the seek reaches nobody.
    std::thread::id kitThread;
    // Both statics may hold values from another test, so they are cleared before checking that
    // nothing arrives.
    Generator::s_Position = -1;
    Generator::s_ReadThread = {};
    // The buffer went in filled with -1, so 0 means the callback wrote silence even though no
    // handler was set.
    EXPECT_EQ(ReadOnKitThread(clip, kBytes, &kitThread), 0.0f);
    EXPECT_EQ(Generator::s_Position, -1);
    // The script entries are now called directly on the test's own thread. The 0.5 would change if
    // the reader cleared or filled the array, and 7 would show up in s_Position if the seek were
    // delivered.
    System::ArrayOf<float>* untouched = System::ArrayOf<float>::New(4);
    untouched->Data()[0] = 0.5f;
    script->InvokePCMReaderCallback_Internal(untouched);
    script->InvokePCMSetPositionCallback_Internal(7);
    EXPECT_EQ(untouched->Data()[0], 0.5f);
    EXPECT_EQ(Generator::s_Position, -1);

    Generator* generator = VortanNew<Generator>();
    // The final 1 is the number of parameters the method takes, which is part of the lookup along
    // with its name.
    script->m_PCMReaderHandler = VortanDelegateForMethod<Api::AudioClip::PCMReaderHandler>(
        generator, VortanApiClassGetMethodFromName(Generator::StaticClass(), "Fill", 1));
    script->m_PCMSetPositionHandler = VortanDelegateForMethod<Api::AudioClip::PCMSetPositionHandler>(
        generator, VortanApiClassGetMethodFromName(Generator::StaticClass(), "Seek", 1));
    EXPECT_EQ(ReadOnKitThread(clip, kBytes, &kitThread), Generator::kSample);
    // The handler runs on the very thread that asked for samples; it is not handed over to the
    // script's main thread.
    EXPECT_EQ(Generator::s_ReadThread, kitThread);
    EXPECT_NE(kitThread, std::this_thread::get_id());
    EXPECT_EQ(Generator::s_Position, 123);
}

// A native reader behind the handler writes the kit's samples through the first element's address.
extern "C" void AudioApiTestsNativeReader(float* data)
{
    // The function receives an address without a length, so it writes only the first sample, which
    // is also the one ReadOnKitThread returns.
    data[0] = Generator::kSample;
}

TEST_F(AudioApi, ANativeReaderBehindTheHandlerFillsTheKitsBuffer)
{
    AudioClip* clip = ScriptFedClip();
    auto* script = ScriptOf<Api::AudioClip>(clip);
    ASSERT_NE(script, nullptr);
    // The delegate wraps a bare function pointer, so no script object or method lookup is
    // involved; the clip uses it through the same handler field as a managed delegate.
    script->m_PCMReaderHandler = VortanDelegateForFunctionPointer<Api::AudioClip::PCMReaderHandler>(
        reinterpret_cast<void*>(AudioApiTestsNativeReader));
    std::thread::id kitThread;
    EXPECT_EQ(ReadOnKitThread(clip, 16 * sizeof(float), &kitThread), Generator::kSample);
}

TEST_F(AudioApi, TheConfigurationEntryCallsTheHandlerWhenThereIsOne)
{
    // The list is static and grows with every call, so it has to start empty for the exact
    // comparison at the end.
    Generator::s_DeviceChanges.clear();
    LogCapture log;
    m_Manager->SetConfigurationChanged(true);
    m_Manager->ProcessConfigurationChange();
    EXPECT_EQ(log.Count(), 0u) << "no handler: nothing happens";

    Api::AudioSettings::configurationChangedHandler = VortanDelegateForMethod<Api::AudioSettings::ConfigurationChangeHandler>(
        VortanNew<Generator>(), VortanApiClassGetMethodFromName(Generator::StaticClass(), "Changed", 1));
    m_Manager->SetConfigurationChanged(true);
    m_Manager->ProcessConfigurationChange();
    // The flag is handed on as the handler's argument and does not decide whether the handler
    // runs: true and then false give two calls.
    m_Manager->SetConfigurationChanged(false);
    m_Manager->ProcessConfigurationChange();
    // The handler is a static field and would outlive this test, so it is removed again.
    Api::AudioSettings::configurationChangedHandler = nullptr;
    EXPECT_EQ(Generator::s_DeviceChanges, (std::vector<bool>{true, false}));
}

TEST(AudioApiClasses, TheAudioCacheFindsTheScriptEntries)
{
    LogCapture log;
    // The caches are rebuilt while the log is captured, so that messages from the lookups
    // themselves are seen by the last check.
    RebuildScriptingClassCaches();
    const AudioScriptingClasses& audio = GetAudioScriptingClasses();
    EXPECT_EQ(audio.audioClipInvokePCMReaderCallbackInternal,
              VortanApiClassGetMethodFromName(Api::AudioClip::StaticClass(), "InvokePCMReaderCallback_Internal", 1));
    EXPECT_EQ(audio.audioClipInvokePCMSetPositionCallbackInternal,
              VortanApiClassGetMethodFromName(Api::AudioClip::StaticClass(), "InvokePCMSetPositionCallback_Internal", 1));
    EXPECT_EQ(audio.audioSettingsInvokeOnAudioConfigurationChanged,
              VortanApiClassGetMethodFromName(Api::AudioSettings::StaticClass(), "InvokeOnAudioConfigurationChanged", 1));
    EXPECT_EQ(log.CountContaining("TavixEngine.Audio"), 0u);
}
