#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/PPtr.h"

class AudioClip;
class AudioListener;
class AudioCustomFilter;
class AudioMixer;
class AudioMixerGroup;
class MessageDispatchTable;
class WeakPtrSharedData;
struct AudioSpatializerData;
struct MessageData;
class Transform;

// Plays sound at its game object's position: its clip on the main channel, extra clips on one-shot
// channels, or (without a clip) the script filter of its game object as a generator. It owns a dry
// group (its channels) and a wet group (the filter effects of its game object) routed into one of the
// manager's four groups, keeps its parameters and applies them to every channel, and is updated in 3D
// by the manager per frame or per fixed step. Main thread.
// Files: AudioSource.cpp (fields, stored form, setters, play, stop, pause), AudioSourceGroups.cpp (groups,
// routing, filter and spatializer units, effect activity, release), AudioSource3D.cpp (3D update,
// attenuation, pan levels, reverb send, doppler).
class AudioSource : public AudioBehaviour, public AudioManagedComponent
{
    TAVIX_DECLARE_OBJECT(AudioSource, AudioBehaviour)
    TAVIX_DECLARE_TRANSFER(AudioSource)

public:
    static constexpr int kClassVersion = 4;
    enum RolloffMode : int
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };
    enum VelocityUpdateMode : int
    {
        kVelocityUndecided = 0,
        kVelocityFixed = 1,
        kVelocityDynamic = 2,
    };
    // The source path in kit-call reports.
    static constexpr const char* kSourcePath = "Runtime/Audio/AudioSource";
    static constexpr const char* kCallbacksSourcePath = "Runtime/Audio/AudioSource.Callbacks";

    AudioSource(MemoryLabel label, ObjectCreationMode mode);
    ~AudioSource() override;

    static void InitializeClass();
    // For tables built without the engine start's message ids.
    static void RegisterMessageHandlers(MessageDispatchTable& table);
    static void OnDidAddComponent(Tavix::Component* receiver, int messageId, MessageData* data);

    void Reset() override;
    void CheckConsistency() override;
    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;

    // --- Playback ---
    // startTime: 0 at the manager's next update; < 0 that many seconds after it; > 0 at that DSP time.
    void Play(double startTime = 0.0);
    // The deprecated script form: a delay in samples of 44100 Hz (a warning when not 0).
    void PlayWithSampleDelay(uint64_t delaySamples);
    void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);
    void Stop(bool stopOneShots);
    void Pause();
    bool IsPlaying() const;
    bool IsPaused() const { return m_Paused; }
    float GetTime() const;
    void SetTime(float seconds);
    // The start sample of the next main channel (what SetTime stores).
    uint32_t GetStartSample() const { return m_StartSample; }

    // --- Parameters ---
    void ApplyParameters();
    AudioClip* GetClip() const;
    void SetClip(AudioClip* clip);
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume);
    float GetPitch() const { return m_Pitch; }
    void SetPitch(float pitch);
    // The script setter: non-finite values are refused with their own warnings first.
    void SetPitchFromScript(float pitch);
    // True, with its warning for the object of the id, when a script's pitch is NaN or infinite.
    static bool RefuseScriptPitch(float pitch, int32_t instanceID);
    int GetPriority() const { return Priority; }
    void SetPriority(int priority);
    float GetDopplerLevel() const { return DopplerLevel; }
    void SetDopplerLevel(float level);
    float GetMinDistance() const { return MinDistance; }
    void SetMinDistance(float distance);
    float GetMaxDistance() const { return MaxDistance; }
    void SetMaxDistance(float distance);
    float GetPanStereo() const { return Pan2D; }
    void SetPanStereo(float pan) { Pan2D = pan; ApplyParameters(); }
    int GetRolloffMode() const { return rolloffMode; }
    void SetRolloffMode(int mode) { rolloffMode = mode; }
    bool GetLoop() const { return Loop; }
    void SetLoop(bool loop);
    bool GetMute() const { return Mute; }
    void SetMute(bool mute);
    bool GetSpatialize() const { return Spatialize; }
    void SetSpatialize(bool spatialize);
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    void SetBypassEffects(bool bypass) { BypassEffects = bypass; ApplyRouting(); }
    bool GetBypassEffects() const { return BypassEffects; }
    void SetBypassListenerEffects(bool bypass) { BypassListenerEffects = bypass; ApplyRouting(); }
    bool GetBypassListenerEffects() const { return BypassListenerEffects; }
    void SetBypassReverbZones(bool bypass) { BypassReverbZones = bypass; }
    // The mixer group the source plays into (by instance id; 0 for the manager's groups). Routes again.
    void SetOutputAudioMixerGroupID(int32_t instanceID)
    {
        OutputAudioMixerGroup = instanceID;
        ApplyRouting();
    }
    bool GetBypassReverbZones() const { return BypassReverbZones; }
    void SetSpatializePostEffects(bool post) { SpatializePostEffects = post; AttachFilterDSPs(); }
    AnimationCurve& GetCustomRolloffCurve() { return rolloffCustomCurve; }
    AnimationCurve& GetSpatialBlendCurve() { return panLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return spreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return reverbZoneMixCustomCurve; }
    // The spatial blend (one-key curve) in one step.
    void SetSpatialBlend(float blend);
    bool WasConvertedFromOlderData() const { return m_ConvertedFromOlderData; }

    // --- Pause and scheduling ---
    void ApplyPauseState() override;
    void ShiftScheduledTimes(uint64_t ticks);
    bool IsStartPending() const { return m_StartPending; }
    bool IsInScheduledList() const { return m_ScheduledNode.IsInList(); }
    bool IsInActiveList() const { return m_ActiveNode.IsInList(); }

    // What a sound channel tells its owner.
    void OnChannelEnded(WeakPtrSharedData* channel);
    bool AllChannelsVirtual() const;

    // --- Groups and effects (AudioSourceGroups.cpp) ---
    void SetupGroups();
    void ApplyRouting();
    // Filter units of the game object's components in component order; create makes script filters.
    bool CollectFilterDSPs(dynamic_array<AudioKit::DSP*>& dsps, bool create) const;
    void AttachFilterDSPs();
    void UpdateEffectsActivity(bool force);
    void SetSpatializerInputMix(float gain);
    void ReleaseKitObjects();
    AudioKit::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    AudioKit::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    AudioKit::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    AudioKit::DSP* GetPlayingDSP() const { return m_PlayingDSP; }

    // --- 3D (AudioSource3D.cpp) ---
    void Update() override;
    void FixedUpdate() override;
    void UpdateChannels();
    // placedAtTransform: the position is the source's transform's now, so the one-call path can give the
    // kit the rolloff callback's answer; frameUpdate: called from the manager's frame update, before the
    // kit's own update, so that answer holds until then.
    void UpdateChannel3D(const SoundChannel& channel, const Vector3f& position, const Vector3f& velocity, bool placedAtTransform = false,
                         bool frameUpdate = false);
    float GetRolloffAttenuation(float distance) const;
    float GetDistanceAttenuation() const;
    void RefreshConeOrientation();
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    // The kit's 3D rolloff callback (installed by the manager).
    static float AudioSourceRolloffCallback(AudioKit::Channel* channel, float distance);

    const SoundChannel& GetMainChannel() const { return m_Channel; }
    // The one-shot channels, most recent first.
    template <class Step>
    void ForEachOneShot(Step step) const
    {
        for (ListElement* element = m_OneShots.next; element != &m_OneShots; element = element->next)
            step(static_cast<const OneShot*>(element)->channel);
    }
    size_t GetOneShotCount() const;

    // AudioManagedComponent.
    void AudioUpdate() override { UpdateChannelsIfDynamic(true); }
    void AudioFixedUpdate() override { FixedUpdate(); }
    void SetScheduledStartTick(uint64_t tick) override;
    void ApplyScheduledState() override;
    void ReapplyRouting(const AudioMixer* mixer) override;

protected:
    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    struct OneShot : ListElement
    {
        SoundChannel channel;
    };

    bool IsActiveAndEnabled() const;
    Transform* GetOwnTransform() const;
    template <class Step>
    void ForEachChannelInstance(Step step);
    void WakeOutputMixers();
    AudioMixerGroup* OutputMixerGroup() const;
    void LoadClipData(AudioClip* clip);
    void FreeOneShot(OneShot* oneShot);
    bool HasOneShots() const { return !m_OneShots.IsEmptyHead(); }
    template <class TransferFunction>
    void TransferCurrent(TransferFunction& transfer);
    void BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume);

    // 3D pieces (AudioSource3D.cpp).
    float ReadCurve(const AnimationCurve& curve, float distance) const;
    float DistanceToListener(const Vector3f& position) const;
    // Answers the spatial blend it read, which the doppler factor uses too.
    float UpdatePanLevels(SoundChannelInstance& channel, float distance);
    void UpdateReverbMix(SoundChannelInstance& channel, float distance);
    void UpdateDoppler(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity, float blend);
    void UpdateSpatializerMatrices();
    // With a spatializer the channel is updated through the separate setters; without one, each channel
    // in one kit call with the values worked out once for the source.
    void UpdateChannel3DSeparately(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity);
    struct Source3DFrame
    {
        // The values every channel's kit frame starts from (each channel's update changes its frame).
        AudioKit::Channel3DFrame kit = {};
        float panLevel = 0.0f;
        float spread = 0.0f;
        // The rolloff callback's answer for the source's own channels (negative: ask the callback), and
        // whether it holds until the kit's update.
        float attenuation = AudioKit::Channel3DFrame::kAskRolloffCallback;
        bool attenuationHoldsUntilUpdate = false;
        float dopplerPitch = 1.0f;
        float volume = 1.0f;
    };
    // Also clamps the stored volume, as SetVolume does.
    Source3DFrame Make3DFrame(const Vector3f& position, const Vector3f& velocity, bool placedAtTransform, bool frameUpdate);
    // False when the kit says the channel is gone (nothing was changed).
    bool Update3DInOneCall(SoundChannelInstance& channel, Source3DFrame& frame);
    void ApplyVolumeAfter3DFrames(bool channelLeftOut);
    void UpdateChannels(bool frameUpdate);
    // The frame update's body; frameUpdate as for UpdateChannel3D.
    void UpdateChannelsIfDynamic(bool frameUpdate);
    int ReverbRoomAt(float distance) const;
    float DopplerFactor(const AudioListener* listener, const Vector3f& position, const Vector3f& velocity, float blend) const;
    float DopplerFactorFrom(const AudioListener& listener, const Vector3f& r, float length, const Vector3f& velocity, float blend,
                            float dopplerFactor) const;
    // The rolloff attenuation with the manager's rolloff scale given.
    float RolloffAttenuationAt(float distance, float scale) const;
    Vector3f CurrentVelocity(const Vector3f& position) const;

    // Stored and runtime fields, in the declared order.
    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    int32_t Priority = 128;
    float DopplerLevel = 1.0f;
    float MinDistance = 1.0f;
    float MaxDistance = 500.0f;
    float Pan2D = 0.0f;
    float m_Pitch = 1.0f;
    float m_Volume = 1.0f;
    int32_t rolloffMode = kRolloffLogarithmic;
    bool Loop = false;
    bool Mute = false;
    bool Spatialize = false;
    bool SpatializePostEffects = false;
    bool BypassEffects = false;
    bool BypassListenerEffects = false;
    bool BypassReverbZones = false;
    bool exemptFromListenerPause = false;
    ListElement m_OneShots;
    PPtr<AudioClip> m_audioClip;
    int32_t OutputAudioMixerGroup = 0; // instance id of the mixer group the source plays into, or 0
    AudioListNode m_ActiveNode{this};
    SoundChannel m_Channel;
    AudioListNode m_ScheduledNode{this};
    double m_ScheduledStartTime = 0.0;
    AudioKit::ChannelGroup* m_dryGroup = nullptr;
    AudioKit::ChannelGroup* m_wetGroup = nullptr;
    bool exemptFromListenerVolume = false;
    bool m_PlayOnAwake = true;
    bool m_StartPending = false;
    bool m_EndPending = false;
    int m_VelocityUpdateMode = kVelocityUndecided;
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    // The reverb-zone mix last turned into a room, and that room (NaN matches no mix).
    mutable float m_LastReverbMix = std::numeric_limits<float>::quiet_NaN();
    mutable int m_LastReverbRoom = 0;
    uint64_t m_PauseStartClock = 0;
    bool m_GlobalPauseActive = false;
    uint32_t m_StartSample = 0;
    bool m_Paused = true;
    AudioKit::DSP* m_PlayingDSP = nullptr;
    AudioKit::DSP* m_SpatializerDSP = nullptr;
    AudioSpatializerData* m_SpatializerData = nullptr;
    bool m_ConvertedFromOlderData = false;
};
