/*
 * Ties sound instances to the handles that refer to them through a reference-counted SharedData
 * block, and starts channels on those instances. An instance holds one reference to its own block
 * and each non-empty handle adds another; when a handle lets go and only the instance's own is
 * left, a loaded or failed instance is passed to SoundManager::DisposeSound. UpdateLoadState steps
 * an opening sound towards loaded or failed and is called repeatedly from SoundManager::Update.
 * CreateChannel plays at once on a loaded sound; otherwise the channel waits in m_PendingStart
 * until Update starts it.
 */
#include "Runtime/Audio/sound/SoundHandle.h"

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SampleClip.h"
#include "Runtime/Audio/sound/AudioThreadCheck.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

int ClipInstanceID(const SampleClip* clip)
{
    return clip != nullptr ? clip->GetInstanceID() : 0;
}

// --- SoundHandle ---------------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance) : m_Data(instance != nullptr ? instance->m_SharedData : nullptr)
{
    // Dispose nulls m_SharedData, so a handle made from an instance after that is empty.
    if (m_Data != nullptr)
        m_Data->Retain();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->Retain();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    AudioCheckMainThread("SoundHandle &SoundHandle::operator=(const SoundHandle &)");
    // Handles to the same block change no count, which also covers self-assignment.
    if (m_Data == other.m_Data)
        return *this;
    SharedData* old = m_Data;
    // GetInstance reads m_Data, so the old instance is looked up before m_Data is overwritten.
    Instance* oldInstance = GetInstance();
    m_Data = other.m_Data;
    if (m_Data != nullptr)
        m_Data->Retain();
    if (old != nullptr)
        old->Release();
    // Comes last, because ReleaseIfNotReferenced acts only on a count of 1, which needs this
    // handle's reference gone.
    if (oldInstance != nullptr)
        oldInstance->ReleaseIfNotReferenced();
    return *this;
}

SoundHandle::~SoundHandle()
{
    Release();
}

void SoundHandle::Release()
{
    SharedData* old = m_Data;
    if (old == nullptr)
        return;
    Instance* instance = GetInstance();
    m_Data = nullptr;
    old->Release();
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

const SoundHandle::API* SoundHandle::operator->() const
{
    AudioCheckMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    // m_API is refreshed on each use and holds a raw instance pointer, so the result is for
    // immediate use: kept across a manager Update, it may point to a deleted instance.
    m_API.m_Instance = GetInstance();
    return &m_API;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kLoadStateFailed)
        return SoundChannel();
    // The handle goes along by reference because a busy single-playback sound retargets it to a
    // new instance.
    return instance->CreateChannel(*this, paused);
}

int SoundHandle::API::GetLoadState() const
{
    return m_Instance != nullptr ? m_Instance->m_LoadState : kLoadStateNone;
}

float SoundHandle::API::GetLengthMS() const
{
    // The length is 0 while the sound is opening, after a failure and for an empty handle;
    // GetLoadState tells these cases apart.
    if (m_Instance == nullptr || m_Instance->m_LoadState != kLoadStateLoaded)
        return 0.0f;
    unsigned length = 0;
    TAVIX_AUDIO_KIT_CHECK(kSoundManagerSourcePath, m_Instance->m_Sound->getLength(&length, AudioKit::kTimeUnitMS));
    return static_cast<float>(length);
}

float SoundHandle::API::GetFrequency() const
{
    if (m_Instance == nullptr || m_Instance->m_LoadState != kLoadStateLoaded)
        return 0.0f;
    float frequency = 0.0f;
    TAVIX_AUDIO_KIT_CHECK(kSoundManagerSourcePath, m_Instance->m_Sound->getDefaults(&frequency, NULL, NULL, NULL));
    return frequency;
}

// --- SoundHandle::Instance -----------------------------------------------------------------------

SoundHandle::Instance::Instance()
{
    m_ListLink.owner = this;
    m_UserData.Init(SoundHandleInstanceUserDataTag(), kSoundHandleInstanceUserDataText, this);
    m_Channels.InitAsHead();
    m_PendingStart.InitAsHead();
    m_SharedData = SharedData::Create(this, MemoryLabel::Audio);
}

SoundHandle::Instance::~Instance()
{
    // Unbound channels are freed here; bound ones are destroyed by the end callback their stop triggers.
    while (!m_Channels.IsEmptyHead())
    {
        SoundChannelInstance* channel = LinkOwner<SoundChannelInstance>(m_Channels.next);
        if (channel->m_StoppedBeforeStart)
            TAVIX_DELETE(channel, MemoryLabel::Audio);
        else
            channel->Stop();
        // A bound channel whose kit channel is already gone cannot end through the kit: it is freed.
        if (!m_Channels.IsEmptyHead() && LinkOwner<SoundChannelInstance>(m_Channels.next) == channel &&
            channel->GetFMODChannel() == nullptr && !channel->m_StoppedBeforeStart)
            TAVIX_DELETE(channel, MemoryLabel::Audio);
    }
    if (m_SharedData != nullptr)
    {
        // Handles may outlive the instance; clearing the target makes their GetInstance return
        // null, while the block lives until its last reference goes.
        m_SharedData->ClearTarget();
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    UnlinkFromRing();
    // When m_FSB and m_Sound are both set, m_Sound is a sub-sound of m_FSB, so only the container
    // is released.
    if (m_FSB != nullptr)
        TAVIX_AUDIO_KIT_CHECK(kSoundManagerSourcePath, m_FSB->release());
    else if (m_Sound != nullptr)
        TAVIX_AUDIO_KIT_CHECK(kSoundManagerSourcePath, m_Sound->release());
    m_ListLink.RemoveFromList();
    m_PendingStart.RemoveFromList();
}

void SoundHandle::Instance::UpdateLoadState()
{
    // Two stages are polled: first the container, then the sub-sound taken from it. The other
    // states have nothing to poll.
    AudioKit::Sound* queried = m_LoadState == kLoadStateLoading ? m_FSB : (m_LoadState == kLoadStateLoadingSubSound ? m_Sound : nullptr);
    if (queried == nullptr)
        return;
    int openState = AudioKit::kOpenStateLoading;
    // A failed query changes nothing; the next Update asks again.
    if (queried->getOpenState(&openState, nullptr, nullptr) != AudioKit::kOK)
        return;
    if (openState == AudioKit::kOpenStateError)
    {
        m_LoadState = kLoadStateFailed;
        return;
    }
    if (openState != AudioKit::kOpenStateReady)
        return;
    if (m_LoadState == kLoadStateLoading)
    {
        // With a sub-sound the state goes 1, 2, 3 over at least two calls, and m_FSB stays set as
        // its container. Without one the file itself becomes m_Sound and the state goes straight
        // from 1 to 3.
        if (AudioKit::Sound* sub = SoundInstanceSubSound(m_FSB, m_SubSoundIndex))
        {
            m_Sound = sub;
            m_LoadState = kLoadStateLoadingSubSound;
        }
        else
        {
            m_Sound = m_FSB;
            m_FSB = nullptr;
            m_LoadState = kLoadStateLoaded;
        }
        return;
    }
    // CreateFMODSound gave the user data to the container; the sub-sound is a kit object of its
    // own and gets it here.
    TAVIX_AUDIO_KIT_CHECK(kSoundManagerSourcePath, m_Sound->setUserData(&m_UserData));
    m_LoadState = kLoadStateLoaded;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    // A count of 1 is the instance's own reference; a null block means Dispose has already dropped
    // it.
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() != 1)
        return;
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    // Keeps the count above 1 while the channels stop, so a handle dropped meanwhile cannot queue
    // the instance midway. After ClearTarget, self finds no instance and its destructor leaves
    // this one alone.
    SoundHandle self(this);
    for (ListElement* element = m_Channels.next; element != &m_Channels;)
    {
        ListElement* next = element->next;
        LinkOwner<SoundChannelInstance>(element)->Stop();
        element = next;
    }
    if (m_SharedData != nullptr)
    {
        m_SharedData->ClearTarget();
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    UnlinkFromRing();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::InsertIntoRingAfter(Instance* other)
{
    // Leaving the old ring first makes this a ring of one. With A and B in a ring, inserting C
    // after A gives A, C, B; other's next is read before it is overwritten.
    UnlinkFromRing();
    m_RingPrevious = other;
    m_RingNext = other->m_RingNext;
    other->m_RingNext->m_RingPrevious = this;
    other->m_RingNext = this;
}

void SoundHandle::Instance::UnlinkFromRing()
{
    m_RingPrevious->m_RingNext = m_RingNext;
    m_RingNext->m_RingPrevious = m_RingPrevious;
    m_RingPrevious = this;
    m_RingNext = this;
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AudioCheckMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    if (m_LoadState == kLoadStateFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();
    // A second simultaneous channel gets its own instance, opened anew through forceNew and joined
    // to this one's ring.
    if ((m_Flags & kFlagSinglePlayback) != 0 && !m_Channels.IsEmptyHead())
    {
        SoundHandle fresh = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip, true);
        Instance* made = fresh.GetInstance();
        if (made == nullptr)
            return SoundChannel();
        made->InsertIntoRingAfter(this);
        if (made->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(made);
            return SoundChannel();
        }
        // The caller's handle now refers to the new instance. This may drop the last reference to
        // the current one, so only made is used from here on.
        handle = fresh;
        // The recursion goes one level deep: made has no channels yet, so it skips this branch.
        if (made->m_LoadState == kLoadStateLoaded)
            return made->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundChannelInstance* instance = channel.GetInstance();
        made->m_PendingStart.PushBack(instance->m_PendingLink);
        made->m_Channels.PushBack(instance->m_SoundLink);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    SoundChannelInstance* instance = channel.GetInstance();
    if (m_LoadState == kLoadStateLoaded)
    {
        const int result = manager->PlayOn(this, instance, true);
        if (result == AudioKit::kOK)
        {
            m_Channels.PushBack(instance->m_SoundLink);
            return channel;
        }
        // The channel joins m_Channels as one of this sound's channels and m_PendingStart for
        // StartPendingChannels to retry. With other errors it is deleted and the caller gets an
        // empty channel.
        if (result == AudioKit::kErrNotReady)
        {
            m_PendingStart.PushBack(instance->m_PendingLink);
            m_Channels.PushBack(instance->m_SoundLink);
            return channel;
        }
        TAVIX_DELETE(instance, MemoryLabel::Audio);
        return SoundChannel();
    }
    // The sound is still opening: Update starts the channel once it has loaded, or stops it if
    // loading fails.
    m_PendingStart.PushBack(instance->m_PendingLink);
    m_Channels.PushBack(instance->m_SoundLink);
    return channel;
}

// Plays the instance's sound for channel (paused) and binds it; the three failure reports of a start.
int SoundManager::PlayOn(SoundHandle::Instance* instance, SoundChannelInstance* channel, bool report)
{
    AudioManager* audio = GetAudioManagerPtr();
    AudioKit::System* system = audio != nullptr ? audio->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return AudioKit::kErrUninitialized;
    AudioKit::Channel* kitChannel = nullptr;
    // Starting paused lets the channel be bound before it is heard.
    const int result = system->playSound(-1, instance->m_Sound, true, &kitChannel);
    const int clipID = ClipInstanceID(instance->m_Clip);
    if (result == AudioKit::kOK && kitChannel != nullptr)
    {
        channel->SetFMODChannel(kitChannel);
        return AudioKit::kOK;
    }
    if (!report)
        return result == AudioKit::kOK ? AudioKit::kErrInvalidHandle : result;
    if (result == AudioKit::kErrChannelAlloc)
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", clipID);
    else if (result == AudioKit::kErrNotReady)
        WarningStringObject(Format("Streaming system overload -- deferring playback. FMOD Error: %s", AudioKitErrorText(result)),
                            clipID);
    else
        ErrorStringObject(Format("Sound could not be played. FMOD Error: %s", AudioKitErrorText(result)), clipID);
    // kOK without a channel becomes kErrInvalidHandle, so a caller that sees kOK can rely on a
    // bound channel.
    return result == AudioKit::kOK ? AudioKit::kErrInvalidHandle : result;
}
