#pragma once

#include <cstdint>

#include "Platform/Audio/AudioKitSound.h"
#include "Runtime/Audio/StreamedResource.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Objects/ListNode.h"

// Sound handles: weak pointers to the sound instances the SoundManager keeps. When the last handle
// to an instance that has finished loading (or failed) goes, the instance is disposed of; the manager
// destroys disposed instances once the kit has finished opening them. Main thread only.
// Files: SoundHandle.cpp (handles, instances), SoundManager.cpp (the manager), SoundChannel.cpp.

class SampleClip;
class SoundChannel;
class SoundManager;

// A list membership that knows its owner (previous, next, owner).
struct SoundListLink : ListElement
{
    void* owner = nullptr;
};

class SoundHandle
{
public:
    class Instance;
    using SharedData = WeakPtr<Instance>::SharedData;

    // Load states of an instance (0 for an empty handle).
    enum LoadState : int
    {
        kLoadStateNone = 0,
        kLoadStateLoading = 1,         // the file is still opening without blocking
        kLoadStateLoadingSubSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    // Creator's flags.
    enum Flags : unsigned
    {
        kFlagShareable = 1u << 0,      // another GetHandle for the same resource may return this instance
        kFlagSinglePlayback = 1u << 1, // a stream: a second simultaneous channel needs its own instance
    };

    // What the handle's operator-> gives: each query accepts an empty handle.
    class API
    {
    public:
        int GetLoadState() const;
        float GetLengthMS() const;
        float GetFrequency() const;

    private:
        friend class SoundHandle;
        Instance* m_Instance = nullptr;
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release();
    const API* operator->() const;
    Instance* GetInstance() const { return m_Data != nullptr ? static_cast<Instance*>(m_Data->GetTarget()) : nullptr; }
    bool IsValid() const { return GetInstance() != nullptr; }
    bool SharesDataWith(const SoundHandle& other) const { return m_Data == other.m_Data; }
    // An empty channel for an empty handle or a failed sound.
    SoundChannel CreateChannel(bool paused);

private:
    SharedData* m_Data = nullptr;
    mutable API m_API;
};
using SoundHandleAPI = SoundHandle::API;

class SoundHandle::Instance
{
public:
    Instance();
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SampleClip* GetClip() const { return m_Clip; }
    void UpdateLoadState();
    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void Dispose();
    void ReleaseIfNotReferenced();
    void InsertIntoRingAfter(Instance* other);
    void UnlinkFromRing();

    SoundListLink m_ListLink;  // loading, loaded or disposed list of the manager
    SoundUserDataGeneric m_UserData;
    int m_SubSoundIndex = -1;
    ListElement m_Channels;     // SoundChannelInstance's first link
    AudioKit::Sound* m_FSB = nullptr;
    AudioKit::Sound* m_Sound = nullptr;
    int m_LoadState = kLoadStateNone;
    unsigned m_Mode = 0;
    SampleClip* m_Clip = nullptr;
    unsigned m_Flags = 0;
    StreamedResource m_Resource;
    ListElement m_PendingStart; // SoundChannelInstance's second link
    Instance* m_RingPrevious = this;
    Instance* m_RingNext = this;
    bool m_Disposed = false;
    SharedData* m_SharedData = nullptr;
};

// The sub-sound index of container, or null when it has none (or no such index).
AudioKit::Sound* SoundInstanceSubSound(AudioKit::Sound* container, int index);
// The instance ID messages about a clip's sound carry (0 without a clip).
int ClipInstanceID(const SampleClip* clip);

// The sound-layer source paths in kit-call reports.
constexpr const char* kSoundManagerSourcePath = "Runtime/Audio/sound/SoundManager";
constexpr const char* kSoundChannelSourcePath = "Runtime/Audio/sound/SoundChannel";

// The owner of a SoundListLink-style link: the link's owner pointer.
template <class T>
T* LinkOwner(ListElement* element)
{
    return static_cast<T*>(static_cast<SoundListLink*>(element)->owner);
}
