/*
 * Connects the script audio classes with the engine in both directions. Calls from scripts go out
 * through VortanCallInternal, which takes the engine function as its template argument and, for
 * instance members, the object as first argument; values are passed on without checks here. Calls
 * from the engine come in through the Invoke members of AudioClip and AudioSettings, which hand
 * them to a delegate if one is set. Each delegate type also has a call into a native function and
 * an asynchronous begin and end pair.
 */
#include "Scripts/EngineApi/Audio.h"

#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Vortan/InternalCalls/AudioBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

namespace
{
constexpr uint32_t kStaticProperty = kVortanMethodProperty | kVortanMethodAttrStatic;
// Flags for the delegate types, which are registered as classes nested in the audio class that
// uses them.
constexpr uint32_t kNestedDelegate = kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed;
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::AudioClip, kImage, "TavixEngine", "AudioClip", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(m_PCMReaderHandler, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_PCMSetPositionHandler, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_length, kVortanMethodProperty);
    VORTAN_METHOD(InvokePCMReaderCallback_Internal, kVortanMethodAttrPrivate);
    VORTAN_METHOD(InvokePCMSetPositionCallback_Internal, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::AudioClip::PCMReaderHandler, TavixEngine::AudioClip, "PCMReaderHandler", kNestedDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(BeginInvoke, kVortanMethodSlot);
    VORTAN_METHOD(EndInvoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::AudioClip::PCMSetPositionHandler, TavixEngine::AudioClip, "PCMSetPositionHandler",
                          kNestedDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(BeginInvoke, kVortanMethodSlot);
    VORTAN_METHOD(EndInvoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AudioListener, kImage, "TavixEngine", "AudioListener", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_pause, kStaticProperty);
    VORTAN_METHOD(set_pause, kStaticProperty);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AudioSettings, kImage, "TavixEngine", "AudioSettings",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_STATIC_FIELD(configurationChangedHandler, kVortanFieldAttrPrivate);
    VORTAN_METHOD(InvokeOnAudioConfigurationChanged, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(TavixEngine::AudioSettings::ConfigurationChangeHandler, TavixEngine::AudioSettings,
                          "ConfigurationChangeHandler", kNestedDelegate)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
    VORTAN_METHOD(BeginInvoke, kVortanMethodSlot);
    VORTAN_METHOD(EndInvoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::AudioSource, kImage, "TavixEngine", "AudioSource", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_volume, kVortanMethodProperty);
    VORTAN_METHOD(set_volume, kVortanMethodProperty);
    VORTAN_METHOD(get_pitch, kVortanMethodProperty);
    VORTAN_METHOD(set_pitch, kVortanMethodProperty);
    VORTAN_METHOD(get_time, kVortanMethodProperty);
    VORTAN_METHOD(set_time, kVortanMethodProperty);
    VORTAN_METHOD(get_clip, kVortanMethodProperty);
    VORTAN_METHOD(set_clip, kVortanMethodProperty);
    VORTAN_METHOD(Play, kVortanMethodAttrPublic);
    // Shares the script name Play with the member above, so the two are told apart by their
    // parameters: this one takes none and plays with delay 0.
    VORTAN_METHOD_NAMED(PlayNoDelay, "Play", kVortanMethodAttrPublic);
    VORTAN_METHOD(Stop, kVortanMethodAttrPublic);
    VORTAN_METHOD(Pause, kVortanMethodAttrPublic);
    // Static, with the source as its argument; Pause reaches the engine through it.
    VORTAN_METHOD(INTERNAL_CALL_Pause, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
    VORTAN_METHOD(get_isPlaying, kVortanMethodProperty);
    VORTAN_METHOD(PlayOneShot, kVortanMethodAttrPublic);
    // The second member named PlayOneShot takes no volume scale and passes 1.0.
    VORTAN_METHOD_NAMED(PlayOneShotDefault, "PlayOneShot", kVortanMethodAttrPublic);
    VORTAN_METHOD(set_loop, kVortanMethodProperty);
    VORTAN_METHOD(set_playOnAwake, kVortanMethodProperty);
    VORTAN_METHOD(set_mute, kVortanMethodProperty);
VORTAN_CLASS_END()

AudioSettings::ConfigurationChangeHandler* AudioSettings::configurationChangedHandler = nullptr;

// --- AudioClip ----------------------------------------------------------------------------------------
float AudioClip::get_length()
{
    return VortanCallInternal<AudioClip_get_length>(this);
}

void AudioClip::InvokePCMReaderCallback_Internal(System::ArrayOf<float>* data)
{
    // Without a handler the call does nothing, and the samples in data stay as they came in.
    if (m_PCMReaderHandler != nullptr)
        m_PCMReaderHandler->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (m_PCMSetPositionHandler != nullptr)
        m_PCMSetPositionHandler->Invoke(position);
}

// --- The delegate types ------------------------------------------------------------------------------
void AudioClip::PCMReaderHandler::InvokeNative(void* function, System::ArrayOf<float>* data)
{
    // The native function receives no length, so it has to know the sample count by other means.
    // Its real signature must match the cast, since nothing checks it here.
    reinterpret_cast<void (*)(float*)>(function)(data != nullptr ? data->Data() : nullptr);
}

System::IAsyncResult* AudioClip::PCMReaderHandler::BeginInvoke(System::ArrayOf<float>* data,
                                                               System::AsyncCallback* callback, System::Object* object)
{
    // The helper takes the delegate's own argument last, after callback and object, although the
    // script signature puts it first.
    return VortanDelegateBeginInvoke(this, callback, object, data);
}

void AudioClip::PCMReaderHandler::EndInvoke(System::IAsyncResult* result)
{
    // The result must be the one that BeginInvoke on this delegate returned; void says there is no
    // value to fetch.
    VortanDelegateEndInvoke<void>(this, result);
}

void AudioClip::PCMSetPositionHandler::InvokeNative(void* function, int32_t position)
{
    reinterpret_cast<void (*)(int32_t)>(function)(position);
}

System::IAsyncResult* AudioClip::PCMSetPositionHandler::BeginInvoke(int32_t position, System::AsyncCallback* callback,
                                                                    System::Object* object)
{
    return VortanDelegateBeginInvoke(this, callback, object, position);
}

void AudioClip::PCMSetPositionHandler::EndInvoke(System::IAsyncResult* result)
{
    VortanDelegateEndInvoke<void>(this, result);
}

void AudioSettings::ConfigurationChangeHandler::InvokeNative(void* function, bool deviceWasChanged)
{
    // The target has to take a C++ bool, not the 32-bit flag that many C interfaces use.
    reinterpret_cast<void (*)(bool)>(function)(deviceWasChanged);
}

System::IAsyncResult* AudioSettings::ConfigurationChangeHandler::BeginInvoke(bool deviceWasChanged,
                                                                             System::AsyncCallback* callback,
                                                                             System::Object* object)
{
    return VortanDelegateBeginInvoke(this, callback, object, deviceWasChanged);
}

void AudioSettings::ConfigurationChangeHandler::EndInvoke(System::IAsyncResult* result)
{
    VortanDelegateEndInvoke<void>(this, result);
}

// --- AudioListener, AudioSettings ---------------------------------------------------------------------
bool AudioListener::get_pause()
{
    // No object is passed: the pause belongs to the audio system as a whole, not to one listener.
    return VortanCallInternal<AudioListener_get_pause>();
}

void AudioListener::set_pause(bool value)
{
    VortanCallInternal<AudioListener_set_pause>(value);
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // The field is static, so one delegate serves all subscribers; null means that nobody is
    // notified.
    if (configurationChangedHandler != nullptr)
        configurationChangedHandler->Invoke(deviceWasChanged);
}

// --- AudioSource --------------------------------------------------------------------------------------
float AudioSource::get_volume()
{
    return VortanCallInternal<AudioSource_get_volume>(this);
}

void AudioSource::set_volume(float value)
{
    // Passed on as given. The limit to 0..1 is applied in the engine, so the volume read back can
    // differ from the value set here, as with 1.5.
    VortanCallInternal<AudioSource_set_volume>(this, value);
}

float AudioSource::get_pitch()
{
    return VortanCallInternal<AudioSource_get_pitch>(this);
}

void AudioSource::set_pitch(float value)
{
    // There is no return value, so a pitch the engine refuses is not reported to the caller.
    VortanCallInternal<AudioSource_set_pitch>(this, value);
}

float AudioSource::get_time()
{
    return VortanCallInternal<AudioSource_get_time>(this);
}

void AudioSource::set_time(float value)
{
    VortanCallInternal<AudioSource_set_time>(this, value);
}

AudioClip* AudioSource::get_clip()
{
    // The cast is unchecked and relies on the engine answering with an AudioClip or null; null
    // passes through it unchanged.
    return static_cast<AudioClip*>(VortanCallInternal<AudioSource_get_clip>(this));
}

void AudioSource::set_clip(AudioClip* value)
{
    VortanCallInternal<AudioSource_set_clip>(this, value);
}

void AudioSource::Play(uint64_t delay)
{
    // The delay counts samples at a fixed 44100 Hz, whatever the clip's own rate: 22050 is half a
    // second. PlayNoDelay comes through here with 0.
    VortanCallInternal<AudioSource_Play>(this, delay);
}

void AudioSource::Stop()
{
    VortanCallInternal<AudioSource_Stop>(this);
}

void AudioSource::INTERNAL_CALL_Pause(AudioSource* self)
{
    // Pause hands in its own object as self, so the engine gets the same first argument that the
    // instance members pass as this.
    VortanCallInternal<AudioSource_INTERNAL_CALL_Pause>(self);
}

bool AudioSource::get_isPlaying()
{
    return VortanCallInternal<AudioSource_get_isPlaying>(this);
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    // A null clip is handed over like any other, and volumeScale goes along unchanged.
    VortanCallInternal<AudioSource_PlayOneShot>(this, clip, volumeScale);
}

void AudioSource::set_loop(bool value)
{
    // This and the next two settings are write-only for scripts: the class declares no getter for
    // loop, play on awake or mute.
    VortanCallInternal<AudioSource_set_loop>(this, value);
}

void AudioSource::set_playOnAwake(bool value)
{
    VortanCallInternal<AudioSource_set_playOnAwake>(this, value);
}

void AudioSource::set_mute(bool value)
{
    VortanCallInternal<AudioSource_set_mute>(this, value);
}
