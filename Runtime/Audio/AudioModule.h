#pragma once

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"

struct ModuleCallbacks;

// The audio module: the engine reaches audio only through this IAudio implementation, published with
// SetIAudio while the module is started, and through three player-loop hooks. Main thread.
class AudioModule final : public IAudio
{
public:
    void SetPause(bool pause) override;
    void SetPlayerPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void OnFocusChanged() override;
    void OnEndOfFrame() override;
    void OnSceneLoading() override;
    void NotifyRegistryA() override;
    void NotifyRegistryB() override;
    AudioClip* CreateAudioClipFromStream(void* stream, const char* url, bool streamed, bool keepFlag, int audioType) override;
    bool IsSupportedAudioType(const char* url) override;
    AudioKit::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateCustomFilter(VortanBehaviour* behaviour) override;
    void DestroyCustomFilter(AudioCustomFilter* filter) override;
    AudioKit::DSP* GetExistingCustomFilterDSP(AudioCustomFilter* filter) override;
    int SetDSPBypass(AudioKit::DSP* dsp, bool bypass) override;
    void ReloadSettings(int mode) override;
    bool SelectOutputDevice(const AudioKit::Guid* identifier) override;
    void SetRequestedOutputDevice(const AudioKit::Guid* identifier) override;
    int GetOutputDeviceCount() override;
    bool IsAudioDisabled() override;
};

// An object of the module's registry: the focus, end-of-frame, scene-loading and plain notifications
// forward to every registered object in order. Nothing in the engine registers one yet.
class AudioModuleRegistryObject
{
public:
    virtual void OnFocusFirst() {}
    virtual int OnFocusSecond(int /*argument*/) { return 0; }
    virtual void OnFocusThird(int /*secondResult*/) {}
    virtual void OnFrame() {}
    virtual void Notify() {}
    bool m_FrameFlag = false;
    bool m_Active = false;

protected:
    ~AudioModuleRegistryObject() = default;
};
void RegisterAudioModuleObject(AudioModuleRegistryObject* object);
void UnregisterAudioModuleObject(AudioModuleRegistryObject* object);

// Start-up registration: StartAudioModule on the initialise list, a pass-through on list 1,
// ShutdownAudioModule on the cleanup list.
void RegisterAudioModuleCallbacks(ModuleCallbacks& callbacks);
// Makes and publishes the module, then fills player-loop slots 33, 65 and 76.
void StartAudioModule();
// Clears the three slots, frees the module and publishes null.
void ShutdownAudioModule();

// The hooks (player-loop entries kLoopAudioFixedUpdate, kLoopAudioUpdate, kLoopAudioEndOfFrame).
void AudioFixedUpdateHook();
void AudioUpdateHook();
void AudioEndOfFrameHook();
