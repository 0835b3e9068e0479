#pragma once

#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"

// The single sound manager (the audio manager makes it when the kit starts and destroys it when the
// kit closes): creates sound instances for clips, follows non-blocking loads once per frame, starts
// the channels that waited for their sound, retries channels left waiting on a sound that has
// loaded, and destroys disposed sounds once the kit has finished opening them. Main thread only.
class SoundManager
{
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, unsigned mode, unsigned flags,
                          SampleClip* clip, bool forceNew);
    int CreateSoundInternal(const char* nameOrData, unsigned mode, AudioKit::CreateSoundExInfo* info, SoundHandle& handle,
                            unsigned flags, SampleClip* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, unsigned flags, SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, unsigned flags,
                                   int subSoundIndex, int loadState);
    void DisposeSound(SoundHandle::Instance* instance);

    void Update();
    void UpdateChannels();
    void FlushDisposedSounds();

    void RegisterModifiedClip(SampleClip* clip);
    void UnloadClip(SampleClip* clip);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();

    // For tests and the clip: the lists.
    ListElement& GetChannelList() { return m_Channels; }
    ListElement& GetLoadingList() { return m_Loading; }
    ListElement& GetLoadedList() { return m_Loaded; }
    ListElement& GetDisposedList() { return m_Disposed; }
    ListElement& GetModifiedClipList() { return m_ModifiedClips; }

private:
    friend class SoundHandle::Instance;
    friend class SoundChannelInstance;
    // Starts the channels waiting for a loaded instance (reporting failures when report is set);
    // true when every one had been stopped before it could start.
    bool StartPendingChannels(SoundHandle::Instance* instance, bool report);
    void UnlinkAll();
    // Plays the instance's sound for channel (paused) and binds it; with report, the warnings and error
    // of a failed start.
    int PlayOn(SoundHandle::Instance* instance, SoundChannelInstance* channel, bool report);

    ListElement m_Channels;
    ListElement m_Loading;
    ListElement m_Loaded;
    ListElement m_Disposed;
    ListElement m_ModifiedClips;
};

// The audio manager's sound manager; null while the kit is not running.
SoundManager* GetSoundManager();

// Creates a kit sound into a new instance (not linked anywhere): code 37 without a result slot. On
// success the instance's container is the new sound. Any thread (the loading thread uses it).
int CreateFMODSound(const char* nameOrData, unsigned mode, SampleClip* clip, unsigned length, unsigned fileOffset,
                    AudioKit::CreateSoundExInfo* info, SoundHandle::Instance** result);
// Whether a resource's offset and size fit the kit's 32-bit file positions (an error when not).
bool ResourceRangeFitsKit(const StreamedResource& resource);
// Destroys and frees an instance made by CreateFMODSound that was never linked.
void DestroySoundInstance(SoundHandle::Instance* instance);
