/*
 * Forwards engine calls and player-loop ticks to the audio manager, and keeps the list of objects
 * that want focus, frame and scene notices. The forwarding methods look the manager up anew on
 * each call, so a call made while there is none does nothing or returns a plain default. Control
 * runs from a loop hook through GetIAudio to the module and on to the manager. Start publishes the
 * module before it fills the loop slots, and shutdown empties the slots before it withdraws the
 * module, so a filled slot has a module behind it.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioDataStream.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Vortan/ModuleCallbacks.h"

namespace
{
// Null until the first object registers and again once the last one has left, so the walkers treat
// null as an empty list. It holds plain pointers and owns none of the objects: each must
// unregister before it dies.
dynamic_array<AudioModuleRegistryObject*>* s_Registry = nullptr;

// A step must not register or unregister an object: the range loop holds iterators into the array,
// which a change to it would invalidate.
template <class Step>
void ForEachRegistered(Step step)
{
    if (s_Registry == nullptr)
        return;
    for (AudioModuleRegistryObject* object : *s_Registry)
        step(*object);
}

// The player's pause handling reaches audio through the pause-changed list.
void OnPlayerPauseChanged(bool paused)
{
    if (IAudio* audio = GetIAudio())
        audio->SetPlayerPause(paused);
}
} // namespace

// Duplicates are not filtered. An object registered twice gets each notice twice and needs two
// unregister calls, because removal stops at the first match.
void RegisterAudioModuleObject(AudioModuleRegistryObject* object)
{
    if (s_Registry == nullptr)
        s_Registry = TAVIX_NEW(dynamic_array<AudioModuleRegistryObject*>, MemoryLabel::Audio, MemoryLabel::Audio);
    s_Registry->push_back(object);
}

void UnregisterAudioModuleObject(AudioModuleRegistryObject* object)
{
    if (s_Registry == nullptr)
        return;
    for (size_t i = 0; i < s_Registry->size(); ++i)
    {
        if ((*s_Registry)[i] == object)
        {
            s_Registry->erase(i, i + 1);
            break;
        }
    }
    if (s_Registry->empty())
    {
        TAVIX_DELETE(s_Registry, MemoryLabel::Audio);
        s_Registry = nullptr;
    }
}

void AudioModule::SetPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(pause);
}

void AudioModule::SetPlayerPause(bool pause)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPlayerPause(pause);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        manager->Update();
        // The sound manager is a separate object that may be absent; it gets its turn after the
        // manager has finished its own update.
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    }
}

void AudioModule::OnFocusChanged()
{
    ForEachRegistered([](AudioModuleRegistryObject& object) {
        // All three calls finish for one object before the next object is reached, since the third
        // takes the result of the second. With the default methods that result is 0.
        object.OnFocusFirst();
        object.OnFocusThird(object.OnFocusSecond(0));
    });
}

void AudioModule::OnEndOfFrame()
{
    ForEachRegistered([](AudioModuleRegistryObject& object) {
        // The flag is cleared for inactive objects too, and before OnFrame, so a value that
        // OnFrame sets lasts until the next end of frame.
        object.m_FrameFlag = false;
        if (object.m_Active)
            object.OnFrame();
    });
}

void AudioModule::OnSceneLoading()
{
    ForEachRegistered([](AudioModuleRegistryObject& object) { object.Notify(); });
}

void AudioModule::NotifyRegistryA()
{
    ForEachRegistered([](AudioModuleRegistryObject& object) { object.Notify(); });
}

void AudioModule::NotifyRegistryB()
{
    ForEachRegistered([](AudioModuleRegistryObject& object) { object.Notify(); });
}

// On a null return both the clip and the stream are gone, so the caller must not use the stream
// pointer again. The pointer must really be an AudioDataStream, because the cast from void* checks
// nothing.
AudioClip* AudioModule::CreateAudioClipFromStream(void* stream, const char* url, bool streamed, bool keepFlag, int audioType)
{
    AudioClip* clip = NewObject<AudioClip>(MemoryLabel::BaseObject);
    clip->MakeLegacyDataForStream();
    clip->Reset();
    if (!clip->InitStream(static_cast<AudioDataStream*>(stream), url, nullptr, streamed, keepFlag, audioType))
    {
        // InitStream has destroyed the stream object.
        DestroyAndFreeObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsSupportedAudioType(const char* url)
{
    return IsSupportedAudioExtension(url);
}

// May create the filter's unit, unlike GetExistingCustomFilterDSP, which only returns what GetDSP
// holds.
AudioKit::DSP* AudioModule::GetCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateCustomFilter(VortanBehaviour* behaviour)
{
    // The label must match the one in DestroyCustomFilter, which frees the filter.
    return TAVIX_NEW(AudioCustomFilter, MemoryLabel::NewDelete, behaviour);
}

void AudioModule::DestroyCustomFilter(AudioCustomFilter* filter)
{
    if (filter != nullptr)
        TAVIX_DELETE(filter, MemoryLabel::NewDelete);
}

AudioKit::DSP* AudioModule::GetExistingCustomFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

// A custom filter's unit also tells its filter, whose read callback follows the behaviour's state.
int AudioModule::SetDSPBypass(AudioKit::DSP* dsp, bool bypass)
{
    if (AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp))
        return filter->SetBypass(bypass);
    return dsp != nullptr ? dsp->setBypass(bypass) : AudioKit::kErrInvalidHandle;
}

void AudioModule::ReloadSettings(int mode)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->OnAfterLoad(static_cast<unsigned>(mode));
}

bool AudioModule::SelectOutputDevice(const AudioKit::Guid* identifier)
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && manager->SelectOutputDriver(identifier);
}

void AudioModule::SetRequestedOutputDevice(const AudioKit::Guid* identifier)
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetRequestedOutputDevice(identifier);
}

int AudioModule::GetOutputDeviceCount()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManagerPtr();
    // Without a manager audio counts as disabled, so a caller needs no separate test for that
    // case.
    return manager == nullptr || manager->IsAudioDisabled();
}

void AudioFixedUpdateHook()
{
    // Fixed steps reach audio only while this state is set. AudioUpdateHook has no such test, so
    // the ordinary update runs in either state.
    if (GetPlayStateAtFrameStart())
    {
        if (IAudio* audio = GetIAudio())
            audio->FixedUpdate();
    }
}

void AudioUpdateHook()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

void AudioEndOfFrameHook()
{
    // The device is asked for its state only after it is known to be present, so the order of
    // these tests matters.
    if (!IsRenderingFrame() || !IsGfxDevicePresent() || !GetGfxDevice().IsValidState())
        return;
    if (IAudio* audio = GetIAudio())
        audio->OnEndOfFrame();
}

void StartAudioModule()
{
    SetIAudio(TAVIX_NEW(AudioModule, MemoryLabel::Audio));
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.entries[kLoopAudioFixedUpdate] = &AudioFixedUpdateHook;
    loop.entries[kLoopAudioUpdate] = &AudioUpdateHook;
    loop.entries[kLoopAudioEndOfFrame] = &AudioEndOfFrameHook;
    EngineCallbackTable::Instance().playerPauseChanged().Register(&OnPlayerPauseChanged, nullptr, nullptr);
}

void ShutdownAudioModule()
{
    EngineCallbackTable::Instance().playerPauseChanged().Unregister(&OnPlayerPauseChanged, nullptr);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop.entries[kLoopAudioFixedUpdate] = nullptr;
    loop.entries[kLoopAudioUpdate] = nullptr;
    loop.entries[kLoopAudioEndOfFrame] = nullptr;
    // The pointer is kept before null is published, so GetIAudio already returns null while the
    // module is being destroyed. The cast relies on StartAudioModule having published an
    // AudioModule.
    IAudio* module = GetIAudio();
    SetIAudio(nullptr);
    if (module != nullptr)
        TAVIX_DELETE(static_cast<AudioModule*>(module), MemoryLabel::Audio);
}

void RegisterAudioModuleCallbacks(ModuleCallbacks& callbacks)
{
    callbacks.initialize.Register(&StartAudioModule, nullptr, nullptr);
    callbacks.passThrough.Register(&ModulePassThrough, nullptr, nullptr);
    callbacks.cleanup.Register(&ShutdownAudioModule, nullptr, nullptr);
}

// The name the module list registers this module by.
void RegisterModule_Audio(ModuleCallbacks& callbacks)
{
    RegisterAudioModuleCallbacks(callbacks);
}
