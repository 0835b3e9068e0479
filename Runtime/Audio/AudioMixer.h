#pragma once

#include <cstdint>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

namespace AudioKit
{
class ChannelGroup;
}
class AudioMixer;

// A group of a mixer, as sources and other mixers name it: its mixer and its identifier inside the
// mixer's constant (ClassID 1021).
class AudioMixerGroup : public NamedObject
{
    TAVIX_DECLARE_OBJECT(AudioMixerGroup, NamedObject)
    TAVIX_DECLARE_TRANSFER(AudioMixerGroup)

public:
    AudioMixerGroup(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(AudioMixer* mixer);
    const uint32_t* GetGroupID() const { return m_GroupID; }
    void SetGroupID(const uint32_t id[4]);

private:
    PPtr<AudioMixer> m_AudioMixer;
    uint32_t m_GroupID[4] = {};
};

// A mixer asset (ClassID 1020): its compiled constant (stored bytes, validated once before the runtime
// is made from it) and, once used, its runtime; the output group its master plays into; the suspend
// threshold. The manager updates every mixer in its mixer list each frame and releases the runtimes
// when the kit closes. Main thread.
class AudioMixer : public NamedObject, public AudioManagedComponent
{
    TAVIX_DECLARE_OBJECT(AudioMixer, NamedObject)
    TAVIX_DECLARE_TRANSFER(AudioMixer)

public:
    AudioMixer(MemoryLabel label, ObjectCreationMode mode);
    ~AudioMixer() override;
    void CleanupBeforeDestroy() override;

    // The validated constant, or null (an error names what is wrong with a bad one, once).
    virtual const MixerConstant* GetMixerConstant();
    // The snapshot the runtime starts in.
    virtual int GetStartSnapshotIndex() const { return m_StartSnapshot; }
    // Runs right after the runtime is made.
    virtual void OnRuntimeCreated() {}

    bool EnsureRuntime();
    void Update(float deltaTime);
    void AudioUpdate() override;
    void UpdateMuteSolo();
    void UpdateOutputChain();
    void RouteOutput();
    AudioKit::ChannelGroup* GetGroupOutput(const uint32_t groupID[4]);
    void WakeOutputChain();
    void ReleaseRuntime();

    void SetMixerConstant(const uint8_t* bytes, size_t size);
    void SetOutputAudioMixerGroup(AudioMixerGroup* group) { m_OutputGroup = group; }
    AudioMixerGroup* GetOutputAudioMixerGroup() const { return m_OutputGroup; }
    void SetSuspendThreshold(float decibels) { m_SuspendThreshold = decibels; }
    void SetEnableSuspend(bool enable) { m_EnableSuspend = enable; }
    void SetUpdateMode(int mode) { m_UpdateMode = mode; }
    MixerRuntime* GetRuntime() const { return m_Runtime; }

private:
    static constexpr int kMaxOutputChainLength = 64;
    // The mixers up the output chain, this one first; false (with an error) when the chain loops.
    bool CollectOutputChain(AudioMixer** chain, int* count);
    void RouteOutputOf();

    MixerAllocator m_Allocator;
    dynamic_array<uint8_t> m_MixerConstant{MemoryLabel::Audio};
    // The validated copy the runtime reads, in 8-byte words (the stored bytes carry no alignment).
    dynamic_array<uint64_t> m_AlignedConstant{MemoryLabel::Audio};
    bool m_ConstantChecked = false;
    bool m_ConstantValid = false;
    MixerRuntime* m_Runtime = nullptr;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int m_UpdateMode = 0;
    int m_StartSnapshot = 0;
    AudioListNode m_Node{this};
};

// The mixer asset's source path in its reports.
constexpr const char* kAudioMixerSourcePath = "Runtime/Audio/AudioMixer";
