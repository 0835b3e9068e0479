#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// "TavixEngine.AudioClip", "AudioListener" and "AudioSource": clip lengths, the global pause and the
// sources' playback and parameters.
VORTAN_DECLARE_INTERNAL_CALL(AudioClip_get_length, "TavixEngine.AudioClip::get_length()", float(ScriptingObject* self))

VORTAN_DECLARE_INTERNAL_CALL(AudioListener_get_pause, "TavixEngine.AudioListener::get_pause()", bool())
VORTAN_DECLARE_INTERNAL_CALL(AudioListener_set_pause, "TavixEngine.AudioListener::set_pause(System.Boolean)", void(bool pause))

VORTAN_DECLARE_INTERNAL_CALL(AudioSource_get_volume, "TavixEngine.AudioSource::get_volume()", float(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_set_volume, "TavixEngine.AudioSource::set_volume(System.Single)",
                             void(ScriptingObject* self, float volume))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_get_pitch, "TavixEngine.AudioSource::get_pitch()", float(ScriptingObject* self))
// NaN and infinite pitches are refused with a warning; nothing is raised.
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_set_pitch, "TavixEngine.AudioSource::set_pitch(System.Single)",
                             void(ScriptingObject* self, float pitch))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_get_time, "TavixEngine.AudioSource::get_time()", float(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_set_time, "TavixEngine.AudioSource::set_time(System.Single)",
                             void(ScriptingObject* self, float seconds))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_get_clip, "TavixEngine.AudioSource::get_clip()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_set_clip, "TavixEngine.AudioSource::set_clip(TavixEngine.AudioClip)",
                             void(ScriptingObject* self, ScriptingObject* clip))
// The delay counts samples at 44100 Hz.
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_Play, "TavixEngine.AudioSource::Play(System.UInt64)",
                             void(ScriptingObject* self, uint64_t delay))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_Stop, "TavixEngine.AudioSource::Stop()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_INTERNAL_CALL_Pause, "TavixEngine.AudioSource::INTERNAL_CALL_Pause(TavixEngine.AudioSource)",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_get_isPlaying, "TavixEngine.AudioSource::get_isPlaying()", bool(ScriptingObject* self))
// A null or destroyed clip does nothing, whatever the receiver.
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_PlayOneShot, "TavixEngine.AudioSource::PlayOneShot(TavixEngine.AudioClip,System.Single)",
                             void(ScriptingObject* self, ScriptingObject* clip, float volumeScale))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_set_loop, "TavixEngine.AudioSource::set_loop(System.Boolean)",
                             void(ScriptingObject* self, bool loop))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_set_playOnAwake, "TavixEngine.AudioSource::set_playOnAwake(System.Boolean)",
                             void(ScriptingObject* self, bool play))
VORTAN_DECLARE_INTERNAL_CALL(AudioSource_set_mute, "TavixEngine.AudioSource::set_mute(System.Boolean)",
                             void(ScriptingObject* self, bool mute))
