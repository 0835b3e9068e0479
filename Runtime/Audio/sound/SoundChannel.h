#pragma once

#include <cstdint>

#include "Platform/Audio/AudioKitChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"

// One playback of a sound. SoundChannelInstance exists before the kit channel does: parameters set
// while it is unbound are buffered and applied, in a fixed order, when SetFMODChannel binds it; later
// setters go to the kit at once. It is destroyed by the kit's end callback (or, never started, by its
// sound). SoundChannel is the weak pointer the components hold. Main thread only.

class AudioSource;
class SoundChannelInstance;

class SoundChannel
{
public:
    using SharedData = WeakPtr<SoundChannelInstance>::SharedData;

    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other) : m_Pointer(other.m_Pointer) {}
    SoundChannel& operator=(const SoundChannel& other) = default;

    // A new unbound instance linked into the sound manager's channel list.
    static SoundChannel Create(const SoundHandle& sound, bool paused);

    SoundChannelInstance* operator->() const;
    SoundChannelInstance* GetInstance() const { return m_Pointer.Get(); }
    bool IsValid() const { return GetInstance() != nullptr; }
    void Release() { m_Pointer.Reset(); }

private:
    WeakPtr<SoundChannelInstance> m_Pointer;
};

class SoundChannelInstance
{
public:
    struct ParameterBuffer
    {
        AudioKit::Vector pos = {};
        AudioKit::Vector vel = {};
        AudioKit::Vector orientation = {};
        float dopplerlevel = 0.0f;
        float minDist = 0.0f;
        float maxDist = 0.0f;
        float panlevel = 0.0f;
        float spread = 0.0f;
        AudioKit::ChannelGroup* group = nullptr;
        unsigned delayhi[AudioKit::kDelayTypeCount] = {};
        unsigned delaylo[AudioKit::kDelayTypeCount] = {};
        float pan = 0.0f;
        unsigned position_pcm = 0;
        int priority = 0;
        AudioKit::ReverbChannelProperties reverbproperties = {};
        bool mute = false;
        bool loop = false;

        enum Dirty : uint32_t
        {
            kPos = 1u << 0,
            kVel = 1u << 1,
            kOrientation = 1u << 2,
            kDopplerLevel = 1u << 3,
            kMinDist = 1u << 4,
            kMaxDist = 1u << 5,
            kPanLevel = 1u << 6,
            kSpread = 1u << 7,
            kGroup = 1u << 8,
            kPan = 1u << 9,
            kPositionPCM = 1u << 10,
            kPriority = 1u << 11,
            kReverb = 1u << 12,
            kMute = 1u << 13,
            kLoop = 1u << 14,
        };
        bool pending = false;
        uint32_t dirty = 0;
        bool delayHiDirty[AudioKit::kDelayTypeCount] = {};
        bool delayLoDirty[AudioKit::kDelayTypeCount] = {};

        void Apply(AudioKit::Channel* channel);
    };

    SoundChannelInstance(const SoundHandle& sound, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    void SetFMODChannel(AudioKit::Channel* channel);
    void ApplyBufferedParameters();

    int set3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel);
    int set3DConeOrientation(AudioKit::Vector* orientation);
    int set3DDopplerLevel(float dopplerlevel);
    int set3DMinMaxDistance(float minDist, float maxDist);
    int set3DPanLevel(float panlevel);
    int set3DSpread(float spread);
    int setChannelGroup(AudioKit::ChannelGroup* group);
    int setDelay(int delaytype, unsigned delayhi, unsigned delaylo);
    int setMute(bool mute);
    int setPan(float pan);
    int setPriority(int priority);
    int setReverbProperties(const AudioKit::ReverbChannelProperties* reverbproperties);
    int SetPositionPCM(unsigned position);
    int SetLoop(bool loop);
    // One frame's 3D update in one kit call: the isPlaying check (kErrInvalidHandle, reported as isPlaying
    // reports it, changes nothing), then set3DAttributes, set3DPanLevel, set3DSpread, setPan, the reverb
    // room (read, changed and written back), m_DopplerPitch with UpdatePitch and m_Volume with
    // UpdateVolume, buffered and clamped as those setters do (the frame's frequency and volume are
    // ignored: they come from the pitches and volumes). A failed step is reported as the setter reports
    // it, then with callerTexts[step] of callerFile when that is set. Answers the isPlaying result. The
    // frame is what the kit was given afterwards (clamped, with the frequency and volume).
    int Update3D(AudioKit::Channel3DFrame& frame, float dopplerPitch, float volume, const char* callerFile,
                 const char* const* callerTexts);

    int getDelay(int delaytype, unsigned* delayhi, unsigned* delaylo) const;
    int get3DConeOrientation(AudioKit::Vector* orientation) const;
    int getReverbProperties(AudioKit::ReverbChannelProperties* reverbproperties) const;
    int isPlaying(bool* playing) const;
    int isVirtual(bool* isVirtual) const;
    int GetPositionMS(unsigned* position_ms) const;

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void Stop();
    void Update();

    static int FMODChannelCallback(AudioKit::Channel* channel, int type, void* data1, void* data2);

    // Set by the owner source.
    float m_Volume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    bool m_Paused = false;
    bool m_StoppedBeforeStart = false;
    AudioSource* m_OwnerSource = nullptr;
    enum : uint32_t
    {
        kFlagOneShotScale = 1u << 0,
    };
    uint32_t m_Flags = 0;

    AudioKit::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetSound() const { return m_Sound; }
    const ParameterBuffer& GetBuffer() const { return m_Buffer; }
    bool IsPendingStart() const { return m_PendingLink.IsInList(); }
    SoundChannel::SharedData* GetSharedData() const { return m_SharedData; }

private:
    friend class SoundHandle::Instance;
    friend class SoundManager;

    template <class T>
    void Buffer(T& field, const T& value, uint32_t flag)
    {
        field = value;
        if (m_FMODChannel == nullptr)
        {
            m_Buffer.dirty |= flag;
            m_Buffer.pending = true;
        }
        else
        {
            m_Buffer.dirty &= ~flag;
        }
    }
    float MixVolume() const { return (m_Flags & kFlagOneShotScale) != 0 ? m_Volume * m_OneShotVolumeScale : m_Volume; }

    ParameterBuffer m_Buffer;
    SoundUserDataGeneric m_UserData;
    AudioKit::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Sound;

public:
    SoundListLink m_SoundLink;   // the sound's channel list
    SoundListLink m_PendingLink; // the sound's pending-start list
    SoundListLink m_ManagerLink; // the sound manager's list of every channel

private:
    SoundChannel::SharedData* m_SharedData = nullptr;
};
