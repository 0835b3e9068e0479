#pragma once

#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Audio.h"
#include "Tests/Common/InputManagerSlot.h"
#include "Tests/Common/ScriptFrames.h"
#include "Tests/Runtime/Audio/AudioSourceTestSupport.h"

// Script frames over the audio suites' manager and one-second clip: every frame also updates the
// audio manager and its sound layer, as the player's loop does. An input manager answers the
// scripts' mouse and key queries.
class SoundScriptFrames : public ScriptFramesOver<AudioSourceTest>
{
protected:
    void AfterFrame() override { AudioSourceTest::Frame(); }

    TavixEngine::AudioClip* Clip() { return static_cast<TavixEngine::AudioClip*>(GetScriptingObjectForNative(m_Clip)); }
    // A host with a source playing nothing yet: the fixture's clip, not on awake.
    TavixEngine::AudioSource* SourceOn(TavixEngine::GameObject* host)
    {
        auto* source = host->AddComponentOfType<TavixEngine::AudioSource>();
        source->set_playOnAwake(false);
        source->set_clip(Clip());
        return source;
    }
    TavixEngine::AudioSource* Source(const char* name = "Source") { return SourceOn(Host(name)); }
    static ::AudioSource* Native(TavixEngine::AudioSource* source)
    {
        return static_cast<::AudioSource*>(ScriptingObjectToNative(source));
    }

    InputManagerSlot m_Input;
};
