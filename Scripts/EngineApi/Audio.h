#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanAsyncCall.h"
#include "Scripts/EngineApi/GameObject.h"

namespace TavixEngine
{
// A sound asset. The engine calls the two Invoke members by name for a clip whose samples a script
// makes: the reader on the audio kit's thread (attached to the runtime, under the audio lock), the
// position when the kit seeks. Nothing here sets the handlers, so both stay null.
class AudioClip : public Object
{
    VORTAN_CLASS(AudioClip, Object)

public:
    class PCMReaderHandler : public System::MulticastDelegate
    {
        VORTAN_CLASS(PCMReaderHandler, System::MulticastDelegate)

    public:
        void Invoke(System::ArrayOf<float>* data) { VortanDelegateCall<void, System::ArrayOf<float>*>(this, data); }
        // A native reader takes the samples by the address of the first one, or null for no array.
        static void InvokeNative(void* function, System::ArrayOf<float>* data);
        System::IAsyncResult* BeginInvoke(System::ArrayOf<float>* data, System::AsyncCallback* callback,
                                          System::Object* object);
        void EndInvoke(System::IAsyncResult* result);
    };
    class PCMSetPositionHandler : public System::MulticastDelegate
    {
        VORTAN_CLASS(PCMSetPositionHandler, System::MulticastDelegate)

    public:
        void Invoke(int32_t position) { VortanDelegateCall<void, int32_t>(this, position); }
        static void InvokeNative(void* function, int32_t position);
        System::IAsyncResult* BeginInvoke(int32_t position, System::AsyncCallback* callback, System::Object* object);
        void EndInvoke(System::IAsyncResult* result);
    };

    // Seconds.
    float get_length();
    void InvokePCMReaderCallback_Internal(System::ArrayOf<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);

    PCMReaderHandler* m_PCMReaderHandler;
    PCMSetPositionHandler* m_PCMSetPositionHandler;
};

// The whole audio system's pause, over the audio manager.
class AudioListener : public Behaviour
{
    VORTAN_CLASS(AudioListener, Behaviour)

public:
    static bool get_pause();
    static void set_pause(bool value);
};

class AudioSettings : public System::Object
{
    VORTAN_CLASS(AudioSettings, System::Object)

public:
    class ConfigurationChangeHandler : public System::MulticastDelegate
    {
        VORTAN_CLASS(ConfigurationChangeHandler, System::MulticastDelegate)

    public:
        void Invoke(bool deviceWasChanged) { VortanDelegateCall<void, bool>(this, deviceWasChanged); }
        static void InvokeNative(void* function, bool deviceWasChanged);
        System::IAsyncResult* BeginInvoke(bool deviceWasChanged, System::AsyncCallback* callback,
                                          System::Object* object);
        void EndInvoke(System::IAsyncResult* result);
    };

    // Called by the engine by name after its own listeners when the output configuration changed.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);

    static ConfigurationChangeHandler* configurationChangedHandler;
};

// Plays its clip and one-shot clips at its game object.
class AudioSource : public Behaviour
{
    VORTAN_CLASS(AudioSource, Behaviour)

public:
    // The engine clamps the volume to 0..1.
    float get_volume();
    void set_volume(float value);
    float get_pitch();
    // NaN and infinite pitches are refused with a warning.
    void set_pitch(float value);
    // Seconds into the clip.
    float get_time();
    void set_time(float value);
    AudioClip* get_clip();
    void set_clip(AudioClip* value);
    // Starts after delay samples at 44100 Hz; a delay other than 0 is deprecated and warns.
    void Play(uint64_t delay);
    void PlayNoDelay() { Play(0); }
    void Stop();
    void Pause() { INTERNAL_CALL_Pause(this); }
    static void INTERNAL_CALL_Pause(AudioSource* self);
    bool get_isPlaying();
    // Over whatever plays; a null or destroyed clip plays nothing.
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void PlayOneShotDefault(AudioClip* clip) { PlayOneShot(clip, 1.0f); }
    void set_loop(bool value);
    void set_playOnAwake(bool value);
    void set_mute(bool value);
};
} // namespace TavixEngine
