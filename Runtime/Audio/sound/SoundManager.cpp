/*
 * Opens sounds through the audio kit and moves their instances through three lists: m_Loading,
 * m_Loaded and m_Disposed. GetHandle, CreateSoundInternal and GetHandleFromFMODSound hand new
 * instances to IntegrateFMODSound, which picks the first list. Update does the rest and has to be
 * called repeatedly: it polls opening sounds, starts the channels waiting on them and deletes
 * disposed instances once they have finished opening. DisposeSound only queues an instance, while
 * FlushDisposedSounds runs Update until that queue is empty and so blocks the main thread.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SampleClip.h"
#include "Runtime/Audio/sound/AudioThreadCheck.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"

namespace
{
constexpr unsigned kNonBlockingBit = AudioKit::kModeNonBlocking;
constexpr int kCompressionFormatWithEncoderDelay = 7;
constexpr unsigned kEncoderDelayFrames = 2112;
constexpr double kFlushSleepSeconds = 0.01;

// Walks a list whose links carry their owner, fetching the next link before the call.
template <class T, class F>
void ForEachOwner(ListElement& head, F function)
{
    // The callback may unlink or delete the element it is given, but must leave the following one
    // in place, since next already points to it.
    for (ListElement* element = head.next; element != &head;)
    {
        ListElement* next = element->next;
        function(LinkOwner<T>(element));
        element = next;
    }
}

void MoveToBack(ListElement& list, SoundListLink& link)
{
    // An instance has a single m_ListLink and so is in one list at a time; it leaves the old list
    // before it joins the new one.
    link.RemoveFromList();
    list.PushBack(link);
}

void ReportFailedLoad(const SoundHandle::Instance* instance)
{
    const SampleClip* clip = instance->GetClip();
    const char* name = clip != nullptr ? clip->GetName() : "";
    ErrorStringObject(Format("The sound of audio clip \"%s\" failed to load from %s: its data is corrupt or not a format the audio kit plays",
                             name, instance->m_Resource.m_Source.c_str()),
                      ClipInstanceID(clip));
}

AudioKit::System* KitSystem()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetFMODSystem() : nullptr;
}
} // namespace

// GetHandle casts offset and size to unsigned after this check. An offset of 4294967296, one past
// UINT32_MAX, is refused here; the cast would turn it into 0 and open the start of the file.
bool ResourceRangeFitsKit(const StreamedResource& resource)
{
    // The kit addresses files with 32-bit offsets and sizes.
    if (resource.m_Offset <= UINT32_MAX && resource.m_Size <= UINT32_MAX)
        return true;
    ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)", resource.m_Source.c_str(),
                       AudioKitErrorText(AudioKit::kErrFileBad)));
    return false;
}

SoundManager* GetSoundManager()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? audio->GetSoundManager() : nullptr;
}

AudioKit::Sound* SoundInstanceSubSound(AudioKit::Sound* container, int index)
{
    // Null covers a failed query, a file without sub-sounds and an index the kit refuses alike;
    // the callers then use the container itself as the sound.
    int numSubSounds = 0;
    if (TAVIX_AUDIO_KIT_CHECK(kSoundManagerSourcePath, container->getNumSubSounds (&numSubSounds)) != AudioKit::kOK ||
        numSubSounds <= 0)
        return nullptr;
    AudioKit::Sound* subSound = nullptr;
    if (container->getSubSound(index, &subSound) != AudioKit::kOK)
        return nullptr;
    return subSound;
}

// On success the instance is in no list yet, so the caller has to pass it to IntegrateFMODSound or
// DestroySoundInstance. When creation fails, the instance is deleted here and *result stays null.
int CreateFMODSound(const char* nameOrData, unsigned mode, SampleClip* clip, unsigned length, unsigned fileOffset,
                    AudioKit::CreateSoundExInfo* info, SoundHandle::Instance** result)
{
    if (result == nullptr)
        return AudioKit::kErrInvalidParam;
    *result = nullptr;
    AudioKit::System* system = KitSystem();
    if (system == nullptr)
        return AudioKit::kErrUninitialized;
    AudioKit::CreateSoundExInfo defaults = {};
    // length and fileOffset count only when no info is passed; a caller's own info has to carry
    // them itself.
    const bool ownDescription = info == nullptr;
    if (ownDescription)
    {
        defaults.size = AudioKit::kCreateSoundExInfoSize;
        defaults.length = length;
        defaults.fileOffset = fileOffset;
        // A blocking open is first tried as a bank. If the kit answers kErrFormat, the second
        // createSound below drops that hint and leaves the kit to find the type.
        if ((mode & kNonBlockingBit) == 0)
            defaults.suggestedSoundType = AudioKit::kSoundTypeBank;
        info = &defaults;
    }
    SoundHandle::Instance* instance = TAVIX_NEW(SoundHandle::Instance, MemoryLabel::Audio);
    instance->m_Mode = mode;
    instance->m_Clip = clip;
    // The kit keeps this address, so the instance must not move while the sound exists. The write
    // also changes an info passed in by the caller.
    info->userData = &instance->m_UserData;
    AudioKit::Sound* sound = nullptr;
    int code = system->createSound(nameOrData, mode, info, &sound);
    if (code == AudioKit::kErrFormat)
    {
        if (ownDescription)
            info->suggestedSoundType = AudioKit::kSoundTypeUnknown;
        code = system->createSound(nameOrData, mode, info, &sound);
    }
    if (code != AudioKit::kOK)
    {
        // For memory and user-callback sounds nameOrData need not be a terminated string, so it is
        // not printed.
        const bool nameIsText = (mode & (AudioKit::kModeOpenMemory | AudioKit::kModeOpenUser)) == 0 && info->userOpen == nullptr;
        ErrorString(Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                           nameIsText && nameOrData != nullptr ? nameOrData : "(null)", AudioKitErrorText(code)));
        TAVIX_DELETE(instance, MemoryLabel::Audio);
        return code;
    }
    // Stored as a container for now; whether it holds the wanted sub-sound or is the sound itself
    // is settled by IntegrateFMODSound, or by UpdateLoadState for a non-blocking open.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    *result = instance;
    return AudioKit::kOK;
}

void DestroySoundInstance(SoundHandle::Instance* instance)
{
    if (instance != nullptr)
        TAVIX_DELETE(instance, MemoryLabel::Audio);
}

SoundManager::SoundManager()
{
    m_Channels.InitAsHead();
    m_Loading.InitAsHead();
    m_Loaded.InitAsHead();
    m_Disposed.InitAsHead();
    m_ModifiedClips.InitAsHead();
}

SoundManager::~SoundManager()
{
    // Every wait ends: a sound still opening is polled until the kit has finished with it.
    while (!m_Loading.IsEmptyHead())
    {
        Update();
        if (AudioKit::System* system = KitSystem())
            system->update();
        if (!m_Loading.IsEmptyHead())
            ThreadSleep(kFlushSleepSeconds);
    }
    // Loaded sounds are queued even if handles to them remain; those handles turn empty when the
    // flush deletes the instances.
    ForEachOwner<SoundHandle::Instance>(m_Loaded, [this](SoundHandle::Instance* instance) { DisposeSound(instance); });
    FlushDisposedSounds();
    // The list heads die with the manager, so links of channels and clips that are still around
    // must not point to them.
    UnlinkAll();
}

void SoundManager::UnlinkAll()
{
    ListElement* lists[] = {&m_Channels, &m_Loading, &m_Loaded, &m_Disposed, &m_ModifiedClips};
    for (ListElement* list : lists)
    {
        while (!list->IsEmptyHead())
            list->next->RemoveFromList();
    }
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, unsigned mode, unsigned flags,
                                    SampleClip* clip, bool forceNew)
{
    AudioCheckMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *, bool)");
    if (!forceNew)
    {
        // Only m_Loaded is searched, so a request for a sound that is still opening opens it a
        // second time. The clip is not compared: a shared instance keeps the clip it was first
        // opened for.
        for (ListElement* element = m_Loaded.next; element != &m_Loaded; element = element->next)
        {
            SoundHandle::Instance* instance = LinkOwner<SoundHandle::Instance>(element);
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
                (instance->m_Flags & SoundHandle::kFlagShareable) != 0)
                return SoundHandle(instance);
        }
    }
    // Sources come from data files: only paths inside the data folder or a mounted archive are read.
    core::string path;
    if (!ResolveResourceFileRangePath(resource.m_Source, path) || !ResourceRangeFitsKit(resource))
        return SoundHandle();
    SoundHandle::Instance* instance = nullptr;
    if (CreateFMODSound(path.c_str(), mode, clip, static_cast<unsigned>(resource.m_Size), static_cast<unsigned>(resource.m_Offset),
                        nullptr, &instance) != AudioKit::kOK)
        return SoundHandle();
    // kLoadStateLoading is passed for a blocking open too; IntegrateFMODSound sees the mode and
    // turns it into loaded.
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateLoading);
}

int SoundManager::CreateSoundInternal(const char* nameOrData, unsigned mode, AudioKit::CreateSoundExInfo* info,
                                      SoundHandle& handle, unsigned flags, SampleClip* clip)
{
    AudioCheckMainThread("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const int result = CreateFMODSound(nameOrData, mode, clip, 0, 0, info, &instance);
    if (result != AudioKit::kOK)
    {
        // The handle is emptied on failure, so the caller does not go on with the sound it held
        // before.
        handle = SoundHandle();
        return result;
    }
    // There is no sub-sound to look for here, so the sound moves straight to m_Sound and counts as
    // loaded. If playing it answers kErrNotReady, the channel waits in m_PendingStart.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    handle = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return AudioKit::kOK;
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, unsigned flags, SampleClip* /*clip*/)
{
    if (instance == nullptr || (instance->m_FSB == nullptr && instance->m_Sound == nullptr))
        return SoundHandle();
    AudioKit::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    // A kit sound that a loaded instance already plays is not integrated twice; the handle
    // returned refers to that instance.
    for (ListElement* element = m_Loaded.next; element != &m_Loaded; element = element->next)
    {
        SoundHandle::Instance* loaded = LinkOwner<SoundHandle::Instance>(element);
        if (loaded->m_LoadState == SoundHandle::kLoadStateLoaded && loaded->m_Sound == sound)
            return SoundHandle(loaded);
    }
    // IntegrateFMODSound and UpdateLoadState look for the sub-sound in m_FSB, so the sound goes
    // there whichever field it came in. If no sub-sound is found they move it back to m_Sound.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoading);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, unsigned flags,
                                             int subSoundIndex, int loadState)
{
    if (loadState == SoundHandle::kLoadStateLoading && (instance->m_Mode & kNonBlockingBit) == 0)
    {
        // The file is already open: the sub-sound is resolved now.
        if (AudioKit::Sound* sub = SoundInstanceSubSound(instance->m_FSB, subSoundIndex))
        {
            instance->m_Sound = sub;
        }
        else
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        loadState = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = loadState;
    instance->m_Resource = resource;
    // Comes after the sub-sound is resolved, because a sub-sound does not get the user data that
    // createSound gave its container. For a non-blocking open m_Sound is still null and
    // UpdateLoadState does this later.
    if (instance->m_Sound != nullptr)
        TAVIX_AUDIO_KIT_CHECK(kSoundManagerSourcePath, instance->m_Sound->setUserData(&instance->m_UserData));
    MoveToBack(loadState == SoundHandle::kLoadStateLoaded ? m_Loaded : m_Loading, instance->m_ListLink);
    AudioKit::Sound* kitSound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (kitSound != nullptr && instance->m_Clip != nullptr &&
        instance->m_Clip->GetCompressionFormat() == kCompressionFormatWithEncoderDelay)
    {
        // The loop starts behind the encoder delay and its end moves by the same amount. For a
        // frequency of 44100 and a length of 2 the end is 88200 + 2112 = 90312, so the loop runs
        // from 2112 to 90312.
        const unsigned end =
            static_cast<unsigned>(static_cast<float>(instance->m_Clip->GetFrequency()) * instance->m_Clip->GetLength() + kEncoderDelayFrames);
        kitSound->setLoopPoints(kEncoderDelayFrames, AudioKit::kTimeUnitPCM, end, AudioKit::kTimeUnitPCM);
    }
    return SoundHandle(instance);
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance->m_Disposed)
        return;
    // The instance is only queued, not deleted, so its own methods may call this and still return
    // normally. The flag makes a second call do nothing and makes CreateChannel refuse the
    // instance.
    MoveToBack(m_Disposed, instance->m_ListLink);
    instance->m_Disposed = true;
}

void SoundManager::UpdateChannels()
{
    ForEachOwner<SoundChannelInstance>(m_Channels, [](SoundChannelInstance* channel) { channel->Update(); });
}

bool SoundManager::StartPendingChannels(SoundHandle::Instance* instance, bool report)
{
    // The result is true when no live channel was waiting, which includes an empty list. With one
    // stopped and two live channels it is false, even if both starts fail.
    bool allStopped = true;
    ForEachOwner<SoundChannelInstance>(instance->m_PendingStart, [&](SoundChannelInstance* channel) {
        if (channel->m_StoppedBeforeStart)
        {
            channel->m_PendingLink.RemoveFromList();
            return;
        }
        allStopped = false;
        // A channel that fails to start stays linked, so the next Update tries it again.
        if (PlayOn(instance, channel, report) == AudioKit::kOK)
            channel->m_PendingLink.RemoveFromList();
    });
    return allStopped;
}

void SoundManager::Update()
{
    AudioCheckMainThread("void SoundManager::Update()");
    // The order of the walks matters: a sound that finishes loading below reaches m_Loaded before
    // that list is walked, and one disposed of on the way can be deleted by the last walk of the
    // same call.
    UpdateChannels();
    ForEachOwner<SoundHandle::Instance>(m_Loading, [this](SoundHandle::Instance* instance) {
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            if (instance->m_PendingStart.IsEmptyHead())
            {
                MoveToBack(m_Loaded, instance->m_ListLink);
                return;
            }
            // If the waiting channels were all stopped in the meantime, the sound is disposed of
            // instead of joining m_Loaded.
            if (StartPendingChannels(instance, true))
                DisposeSound(instance);
            else
                MoveToBack(m_Loaded, instance->m_ListLink);
        }
        else if (instance->m_LoadState == SoundHandle::kLoadStateFailed)
        {
            ReportFailedLoad(instance);
            // The clip keeps its failed sound (its load state answers failed) until its last handle goes;
            // the channels that waited on it end now.
            ForEachOwner<SoundChannelInstance>(instance->m_PendingStart, [](SoundChannelInstance* channel) {
                channel->Stop();
                channel->m_PendingLink.RemoveFromList();
            });
            // Must come before ReleaseIfNotReferenced, which may move the instance to m_Disposed;
            // the other way round, a disposed instance would be pulled back into m_Loaded.
            MoveToBack(m_Loaded, instance->m_ListLink);
            instance->ReleaseIfNotReferenced();
        }
    });
    // Channels left waiting on a loaded sound (the kit was not ready, or the start failed) are retried
    // here, quietly (the first failure was reported): without it they would wait for ever while their
    // source reports them playing.
    ForEachOwner<SoundHandle::Instance>(m_Loaded, [this](SoundHandle::Instance* instance) {
        if (instance->m_PendingStart.IsEmptyHead())
            return;
        // Both conditions are needed: a channel that has already started is no longer in
        // m_PendingStart but still counts in m_Channels.
        if (StartPendingChannels(instance, false) && instance->m_Channels.IsEmptyHead())
            instance->ReleaseIfNotReferenced();
    });
    ForEachOwner<SoundHandle::Instance>(m_Disposed, [](SoundHandle::Instance* instance) {
        // An instance disposed of while opening is polled here until it is loaded or failed, and
        // deleted by the Update after that.
        if (instance->m_LoadState == SoundHandle::kLoadStateLoaded || instance->m_LoadState == SoundHandle::kLoadStateFailed)
            TAVIX_DELETE(instance, MemoryLabel::Audio);
        else
            instance->UpdateLoadState();
    });
}

void SoundManager::FlushDisposedSounds()
{
    AudioCheckMainThread("void SoundManager::FlushDisposedSounds()");
    while (!m_Disposed.IsEmptyHead())
    {
        // This is the full Update, so other sounds and channels advance as well, and raw instance
        // pointers held across the call may be dead afterwards. Instances that have finished
        // opening go in the first round without a sleep; the others cost a pause of 0.01 seconds
        // per further round.
        Update();
        if (AudioKit::System* system = KitSystem())
            system->update();
        if (m_Disposed.IsEmptyHead())
            return;
        ThreadSleep(kFlushSleepSeconds);
    }
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    SoundListLink& link = clip->GetModifiedClipLink();
    // Unlinking first keeps a clip that is registered twice in the list once, now at the back.
    link.RemoveFromList();
    m_ModifiedClips.PushBack(link);
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    AudioCheckMainThread("void SoundManager::UnloadClip(const SampleClip *)");
    const StreamedResource& resource = clip->GetResource();
    // Instances are matched by resource alone, so those opened for another clip or sub-sound of
    // the same resource go too. Dispose moves them to m_Disposed, which neither walk visits.
    for (ListElement* list : {&m_Loading, &m_Loaded})
    {
        ForEachOwner<SoundHandle::Instance>(*list, [&resource](SoundHandle::Instance* instance) {
            if (instance->m_Resource == resource)
                instance->Dispose();
        });
    }
    // Waits until the disposed instances are deleted, so their kit sounds have been released when
    // this returns.
    FlushDisposedSounds();
    clip->GetModifiedClipLink().RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    // ForEachOwner has read the next link already, so a clip may leave the list during its own
    // call, as UnloadClip makes it do.
    ForEachOwner<SampleClip>(m_ModifiedClips, [](SampleClip* clip) {
        if (clip->GetPreloadAudioData())
            clip->RevertModifiedClip();
        else
            clip->UnloadAudioData();
    });
}

void SoundManager::OnExitPlayModeStatic()
{
    // Without an audio manager or sound manager there is nothing to revert.
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}
