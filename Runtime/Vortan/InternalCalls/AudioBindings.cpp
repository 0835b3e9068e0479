/*
 * Connects the script classes for clips, the listener and sources to the native audio objects.
 * Calls on a clip or source resolve the wrapper through Receiver, which raises a null reference
 * exception if the object is gone or of another class, then forward to the native method. The
 * global pause goes to the audio manager instead and tolerates its absence. Setting a pitch and
 * playing a one-shot check their argument before the receiver, so that order decides whether a
 * call raises.
 */
#include "Runtime/Vortan/InternalCalls/AudioBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/BindingReceivers.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
using BindingReceivers::NativeOrNull;
using BindingReceivers::Receiver;
using BindingReceivers::WrapperOf;

float ClipLengthImpl(ScriptingObject* self)
{
    return Receiver<AudioClip>(self).GetLength();
}

bool GetPauseImpl()
{
    AudioManager* audio = GetAudioManagerPtr();
    // Without an audio manager the game counts as not paused.
    return audio != nullptr && audio->GetPause();
}

void SetPauseImpl(bool pause)
{
    // With no manager the request is dropped and not remembered for later.
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->SetPause(pause);
}

float GetVolumeImpl(ScriptingObject* self)
{
    return Receiver<AudioSource>(self).GetVolume();
}

void SetVolumeImpl(ScriptingObject* self, float volume)
{
    Receiver<AudioSource>(self).SetVolume(volume);
}

float GetPitchImpl(ScriptingObject* self)
{
    return Receiver<AudioSource>(self).GetPitch();
}

// The guard comes first: a refused pitch only warns, even on a receiver that is gone.
void SetPitchImpl(ScriptingObject* self, float pitch)
{
    // Looked up without raising, because the source only supplies the id for the warning at this
    // point; 0 stands for a source that is gone.
    AudioSource* source = NativeOrNull<AudioSource>(self);
    if (AudioSource::RefuseScriptPitch(pitch, source != nullptr ? source->GetInstanceID() : 0))
        return;
    // Only an accepted pitch gets here, and now a missing source does raise.
    Receiver<AudioSource>(self).SetPitch(pitch);
}

float GetTimeImpl(ScriptingObject* self)
{
    return Receiver<AudioSource>(self).GetTime();
}

void SetTimeImpl(ScriptingObject* self, float seconds)
{
    Receiver<AudioSource>(self).SetTime(seconds);
}

ScriptingObject* GetClipImpl(ScriptingObject* self)
{
    // A source without a clip gives null to the script.
    return WrapperOf(Receiver<AudioSource>(self).GetClip());
}

void SetClipImpl(ScriptingObject* self, ScriptingObject* clip)
{
    // A null, destroyed or wrongly typed clip reaches SetClip as null; only the receiver can
    // raise.
    Receiver<AudioSource>(self).SetClip(NativeOrNull<AudioClip>(clip));
}

void PlayImpl(ScriptingObject* self, uint64_t delay)
{
    // The delay is a sample count, not seconds: at the 44100 Hz given in the header, 22050 is half
    // a second.
    Receiver<AudioSource>(self).PlayWithSampleDelay(delay);
}

void StopImpl(ScriptingObject* self)
{
    Receiver<AudioSource>(self).Stop(true);
}

void PauseImpl(ScriptingObject* self)
{
    Receiver<AudioSource>(self).Pause();
}

bool IsPlayingImpl(ScriptingObject* self)
{
    return Receiver<AudioSource>(self).IsPlaying();
}

void PlayOneShotImpl(ScriptingObject* self, ScriptingObject* clip, float volumeScale)
{
    AudioClip* native = NativeOrNull<AudioClip>(clip);
    // Returns before the receiver is resolved, so a missing clip on a destroyed source stays
    // silent, while a valid clip on that source raises.
    if (native == nullptr)
        return;
    Receiver<AudioSource>(self).PlayOneShot(native, volumeScale);
}

void SetLoopImpl(ScriptingObject* self, bool loop)
{
    Receiver<AudioSource>(self).SetLoop(loop);
}

void SetPlayOnAwakeImpl(ScriptingObject* self, bool play)
{
    Receiver<AudioSource>(self).SetPlayOnAwake(play);
}

void SetMuteImpl(ScriptingObject* self, bool mute)
{
    Receiver<AudioSource>(self).SetMute(mute);
}
} // namespace

void RegisterAudioBindings()
{
    RegisterInternalCall<AudioClip_get_length>(&ClipLengthImpl);
    RegisterInternalCall<AudioListener_get_pause>(&GetPauseImpl);
    RegisterInternalCall<AudioListener_set_pause>(&SetPauseImpl);
    RegisterInternalCall<AudioSource_get_volume>(&GetVolumeImpl);
    RegisterInternalCall<AudioSource_set_volume>(&SetVolumeImpl);
    RegisterInternalCall<AudioSource_get_pitch>(&GetPitchImpl);
    RegisterInternalCall<AudioSource_set_pitch>(&SetPitchImpl);
    RegisterInternalCall<AudioSource_get_time>(&GetTimeImpl);
    RegisterInternalCall<AudioSource_set_time>(&SetTimeImpl);
    RegisterInternalCall<AudioSource_get_clip>(&GetClipImpl);
    RegisterInternalCall<AudioSource_set_clip>(&SetClipImpl);
    RegisterInternalCall<AudioSource_Play>(&PlayImpl);
    RegisterInternalCall<AudioSource_Stop>(&StopImpl);
    RegisterInternalCall<AudioSource_INTERNAL_CALL_Pause>(&PauseImpl);
    RegisterInternalCall<AudioSource_get_isPlaying>(&IsPlayingImpl);
    RegisterInternalCall<AudioSource_PlayOneShot>(&PlayOneShotImpl);
    RegisterInternalCall<AudioSource_set_loop>(&SetLoopImpl);
    RegisterInternalCall<AudioSource_set_playOnAwake>(&SetPlayOnAwakeImpl);
    RegisterInternalCall<AudioSource_set_mute>(&SetMuteImpl);
}
