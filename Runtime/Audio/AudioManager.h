#pragma once

#include <cstdint>

#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ListNode.h"

// The audio subsystem's global manager (slot 3): the project audio settings, the audio kit's system
// and its channel group tree, the lists of live audio components, the per-frame and fixed-step
// updates, the two pause flags with the paused DSP time, restarts when settings or the output device
// change, and the configuration-change dispatch. Main thread unless stated.
// Files: AudioManager.cpp (settings, lists, pause, scheduling, configuration changes, devices),
// AudioManagerStart.cpp (start, close, reset, after-load, reroute), AudioKitCallbacks.cpp (memory,
// file and result callbacks), AudioEffectPlugins.cpp (the plug-in list), ScriptAudioBufferCache.cpp.

class AudioClip;
class AudioMixer;
class AudioDataStream;
class AudioPluginEntry;
class ScriptAudioBufferCache;
class SoundManager;

// What the manager asks of the audio components in its lists (sources, listeners); each implements
// the steps it has.
class AudioManagedComponent
{
public:
    virtual void AudioUpdate() {}
    virtual void AudioFixedUpdate() {}
    // The DSP-clock tick at which a scheduled source's main channel starts.
    virtual void SetScheduledStartTick(uint64_t /*tick*/) {}
    // After a scheduled start: re-apply 3D state and pause state to every channel.
    virtual void ApplyScheduledState() {}
    // The manager's pause flags changed.
    virtual void ApplyPauseState() {}
    // A mixer's output moved: sources routed into it (any source for null) route again.
    virtual void ReapplyRouting(const AudioMixer* /*mixer*/) {}

protected:
    ~AudioManagedComponent() = default;
};

// A membership of an audio component in one of the manager's lists; lives inside the component.
struct AudioListNode : ListElement
{
    explicit AudioListNode(AudioManagedComponent* component_) : component(component_) {}
    AudioManagedComponent* component;
    AudioListNode* activeSibling = nullptr; // scheduled nodes: the same source's active node
    double startTime = 0.0;                 // seconds: > 0 absolute DSP time, < 0 delay from now, 0 none
};

class AudioManager : public GlobalGameManager
{
    TAVIX_DECLARE_OBJECT(AudioManager, GlobalGameManager)
    TAVIX_DECLARE_TRANSFER(AudioManager)

public:
    AudioManager(MemoryLabel label, ObjectCreationMode mode);
    ~AudioManager() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CheckConsistency() override;
    void Reset() override;

    // Start-up and shutdown of the kit.
    bool InitFMOD();
    void CloseFMOD();
    void ResetSoundSystem();
    bool InitOutputDevice();
    void RerouteSFXReverb();

    void Update();
    void FixedUpdate();
    void ProcessScheduledSources();
    void ProcessConfigurationChange();

    void SetPause(bool pause);
    bool GetPause() const { return m_ListenerPause; }
    void SetPlayerPause(bool pause);
    bool GetPlayerPause() const { return m_PlayerPause; }
    bool IsSourcePaused(bool exemptFromListenerPause) const
    {
        return m_PlayerPause || (!exemptFromListenerPause && m_ListenerPause);
    }
    void ApplyPauseState();
    uint64_t GetPausedDSPTotal() const { return m_PausedDSPTotal; }
    bool IsPauseActive() const { return m_PauseActive; }

    // The kit's DSP clock; 0 without a kit system.
    uint64_t GetDSPClock() const;
    int GetNumOutputDrivers() const;
    bool SelectOutputDriver(const AudioKit::Guid* identifier);
    void SetRequestedOutputDevice(const AudioKit::Guid* identifier);
    const AudioKit::Guid& GetRequestedOutputDevice() const { return m_RequestedDevice; }

    // The lists (nodes live in the components).
    // A source is its two nodes: active (the active source list) and scheduled.
    void AddAudioSource(AudioListNode& activeNode);
    void RemoveAudioSource(AudioListNode& activeNode, AudioListNode& scheduledNode);
    void ScheduleSource(AudioListNode& activeNode, AudioListNode& scheduledNode, double startTime);
    void UnscheduleSource(AudioListNode& scheduledNode);
    void AddAudioListener(AudioListNode& node);
    void RemoveAudioListener(AudioListNode& node);
    // The first listener, or null.
    AudioManagedComponent* GetAudioListener() const;
    // Mixers with a runtime (updated first every frame) and reverb zones (their kit reverbs are made
    // at every kit start).
    void AddAudioMixer(AudioListNode& node);
    void AddReverbZone(AudioListNode& node);
    void ReapplySourceRouting(const AudioMixer* mixer);

    bool IsSpatializerSelected() const { return !m_SpatializerPlugin.empty(); }
    AudioPluginEntry* GetSpatializerDefinition();
    dynamic_array<AudioPluginEntry*>& GetPluginEntryList() { return m_PluginEntries; }

    // Kit result check: true for success; else stores the kit's text and code as the last failure
    // and logs message + the kit's text as an error.
    bool CheckFMODResult(int result, const char* message);
    const core::string& GetLastFMODErrorString() const { return m_LastErrorString; }
    int GetLastFMODResult() const { return m_LastFMODResult; }

    static int SystemCallback(AudioKit::System* system, int type, void* data1, void* data2);

    // Makes the script buffer cache when missing and has it re-size its arrays.
    void RefreshScriptBuffers();
    ScriptAudioBufferCache* GetScriptBufferCache() const { return m_ScriptBufferCache; }

    AudioKit::System* GetFMODSystem() const { return m_FMODSystem; }
    AudioKit::System* GetKitSystem() const { return m_FMODSystem; }
    // Made at the end of every successful kit start, destroyed when the kit closes.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    // Kit sounds of the clips fed by a data stream or a movie (null on failure: the last failure text
    // and code take the kit's error). The result is a sound instance for the SoundManager.
    SoundHandle::Instance* CreateStreamSound(AudioDataStream* stream, int audioType, int sampleFormat, int frequency,
                                             int channels, bool streamed, bool compressed, AudioClip* clip);
    SoundHandle::Instance* CreateMovieSound(AudioClip* clip);
    AudioKit::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    AudioKit::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    AudioKit::DSP* GetMasterDSP() const { return m_MasterDSP; }

    // The settings.
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    void SetDopplerFactor(float factor) { m_DopplerFactor = factor; }
    int GetDefaultSpeakerMode() const { return m_DefaultSpeakerMode; }
    void SetDefaultSpeakerMode(int mode) { m_DefaultSpeakerMode = mode; }
    int GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int rate) { m_SampleRate = rate; }
    int GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int size) { m_DSPBufferSize = size; }
    int GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    void SetVirtualVoiceCount(int count) { m_VirtualVoiceCount = count; }
    int GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int count) { m_RealVoiceCount = count; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    void SetSpatializerPlugin(const core::string& name) { m_SpatializerPlugin = name; }
    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    void SetVirtualizeEffects(bool virtualize) { m_VirtualizeEffects = virtualize; }

    // What the running kit was started with.
    struct AppliedConfiguration
    {
        int speakerMode = 2;
        int sampleRate = 0;
        int dspBufferSize = 0;
        int virtualVoiceCount = 512;
        int realVoiceCount = 32;
        bool virtualizeEffects = false;
    };
    const AppliedConfiguration& GetAppliedConfiguration() const { return m_Applied; }
    int GetDeviceSpeakerMode() const { return m_DeviceSpeakerMode; }
    int GetConfigurationChangeDepth() const { return m_ConfigurationChangeDepth; }
    bool IsConfigurationChangePending() const { return m_ConfigurationChanged; }
    void SetConfigurationChanged(bool deviceChanged)
    {
        m_ConfigurationChanged = true;
        m_DeviceChanged = m_DeviceChanged || deviceChanged;
    }
    bool IsResetRequested() const { return m_ResetRequested; }

private:
    static void RefreshScriptBuffersCallback(void* manager);

    // Settings, in stored order.
    float m_Volume = 1.0f;
    float m_RolloffScale = 1.0f;
    float m_DopplerFactor = 1.0f;
    int m_DefaultSpeakerMode = 2;
    int m_SampleRate = 0;
    int m_DSPBufferSize = 0;
    int m_VirtualVoiceCount = 512;
    int m_RealVoiceCount = 32;
    core::string m_SpatializerPlugin;
    bool m_DisableAudio = false;
    bool m_VirtualizeEffects = true;

    // Kit objects.
    AudioKit::System* m_FMODSystem = nullptr;
    SoundManager* m_SoundManager = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    AudioKit::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    AudioKit::DSP* m_MasterDSP = nullptr;
    unsigned m_DeviceCaps = 0;
    int m_DeviceSpeakerMode = 2;

    AppliedConfiguration m_Applied;
    float m_AppliedVolume = 1.0f;
    bool m_ListenerPause = false;
    bool m_PlayerPause = false;
    core::string m_LastErrorString;
    int m_LastFMODResult = 0;
    uint64_t m_PausedDSPTotal = 0;
    uint64_t m_PauseStart = 0;
    // Whether a pause is running: a pause may begin at DSP clock 0, so the start alone cannot say.
    bool m_PauseActive = false;
    int m_DefaultDSPBufferSize = 0;
    bool m_ConfigurationChanged = false;
    bool m_DeviceChanged = false;
    bool m_ResetRequested = false;
    int m_ConfigurationChangeDepth = 0;
    dynamic_array<AudioPluginEntry*> m_PluginEntries;
    AudioKit::Guid m_RequestedDevice = {};
    AudioKit::Guid m_SelectedDevice = {};
    ScriptAudioBufferCache* m_ScriptBufferCache = nullptr;

    ListElement m_ActiveSources;
    ListElement m_ScheduledSources;
    ListElement m_Listeners;
    ListElement m_ReverbZones;
    ListElement m_Mixers;
};

// Manager slot 3; null when there is none.
AudioManager* GetAudioManagerPtr();
// The same, for callers that need the manager to exist.
AudioManager& GetAudioManager();

// The engine's audio-configuration callback list: () after every configuration change.
FixedCallbackList& GetAudioConfigurationChangedCallbacks();

// Seconds of DSP time as output samples at rate; NaN, negative and out-of-range values are clamped.
uint64_t AudioSecondsToTicks(double seconds, int rate);

// The manager's source path in its kit-call reports.
constexpr const char* kAudioManagerSourcePath = "Runtime/Audio/AudioManager";
