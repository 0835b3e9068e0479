/*
 * Keeps two lists on the main thread, sounds and playing channels, and moves work from them to the
 * loader and mixer threads. A created sound joins m_Sounds and is opened either in the call or by
 * LoaderMain, which hands over through m_LoaderQueue and m_LoaderCurrent under m_LoaderLock.
 * Playing builds a Channel with a mixing unit, fills in its state and only then routes it into a
 * group, where the mixer can reach it. Channels leave through EndChannel, which may run user code,
 * so loops that can end channels tolerate m_Channels changing under them. ChooseVirtualVoices
 * ranks what is playing after every successful play.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Platform/Audio/AudioKitSystem.h"

// The system's sounds and channels: creation (blocking, or queued for the loader thread), release,
// playback, channel routing and ends, and the choice of real and virtual voices.
namespace AudioKit
{
namespace
{
// Compares pointer values without reading what they point to, so a handle that may already be
// freed can be tested. The template parameter Vector hides the kit's 3D Vector type inside this
// function.
template <class Vector, class T>
bool Contains(const Vector& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

// The open callback alone decides whether a set exists; the other three are copied as they stand.
// On false the caller's struct is left untouched.
bool System::GetFileCallbacks(FileCallbacks* callbacks) const
{
    if (m_FileOpen == nullptr)
        return false;
    *callbacks = {m_FileOpen, m_FileClose, m_FileRead, m_FileSeek, nullptr};
    return true;
}

// Validates the arguments, builds the Sound with its own copy of info, then either queues it for
// LoaderMain or opens it here. On failure *sound stays null and the half-made sound is deleted. In
// non-blocking mode kOK means only that the sound was queued, and a later open failure shows up
// through its open state.
int System::createSound(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!m_Initialized)
        return Fail(kErrUninitialized, "createSound");
    if (info != nullptr && info->size != kCreateSoundExInfoSize)
        return Fail(kErrInvalidParam, "createSound");
    const bool user = (mode & kModeOpenUser) != 0;
    const bool memory = (mode & kModeOpenMemory) != 0;
    const bool ownCallbacks = info != nullptr && info->userOpen != nullptr;
    if (ownCallbacks && (info->userClose == nullptr || info->userRead == nullptr || info->userSeek == nullptr))
        return Fail(kErrInvalidParam, "createSound");
    // What must be present depends on the source: user mode needs info, memory mode needs info, a
    // non-zero length and the data, and a path is required only when neither mode nor the caller's
    // own callbacks supply the bytes.
    if ((user && info == nullptr) || (memory && (info == nullptr || info->length == 0 || nameOrData == nullptr)) ||
        (!user && !memory && nameOrData == nullptr && !ownCallbacks))
        return Fail(kErrInvalidParam, "createSound");

    Sound* made = KitNew<Sound>(this, nullptr, mode);
    if (made == nullptr)
        return Fail(kErrMemory, "createSound");
    if (info != nullptr)
    {
        made->m_Info = *info;
        made->m_HasInfo = true;
        made->m_UserData.store(info->userData);
    }
    if (memory)
    {
        // The caller's bytes are copied: a sound opening on the loader thread outlives the call.
        made->m_Bytes = static_cast<uint8_t*>(KitAlloc(info->length, kMemorySampleData));
        if (made->m_Bytes == nullptr)
        {
            KitDelete(made);
            return Fail(kErrMemory, "createSound");
        }
        std::memcpy(made->m_Bytes, nameOrData, info->length);
        made->m_ByteCount = info->length;
    }
    else if (ownCallbacks)
    {
        // The name goes on as given and may be null here, because the check above exempts sounds
        // that bring their own callbacks.
        made->m_RawName = nameOrData;
    }
    else if (nameOrData != nullptr)
    {
        made->m_Name.assign(nameOrData, nameOrData + std::strlen(nameOrData));
    }

    m_Sounds.push_back(made);
    if ((mode & kModeNonBlocking) != 0)
    {
        // The loader thread is started by the first non-blocking sound, and again by the next one
        // after StopLoader has joined it. Starting it with the lock held means it cannot look at
        // the queue before the sound is in it.
        std::lock_guard<std::mutex> lock(m_LoaderLock);
        if (!m_Loader.joinable())
        {
            m_LoaderStop = false;
            m_Loader = std::thread(&System::LoaderMain, this);
            if (m_Callback != nullptr)
                m_Callback(this, kSystemCallbackThreadCreated, const_cast<char*>("loader"), nullptr);
        }
        m_LoaderQueue.push_back(made);
        m_LoaderWake.notify_one();
        *sound = made;
        return kOK;
    }
    const int result = made->Open();
    if (result != kOK)
    {
        // The sound was listed before opening, so it must leave m_Sounds before it is deleted or
        // the list would keep a dangling pointer.
        m_Sounds.erase(std::find(m_Sounds.begin(), m_Sounds.end(), made));
        KitDelete(made);
        return Fail(result, "createSound");
    }
    *sound = made;
    return kOK;
}

int System::createStream(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound)
{
    // Replaces whichever creation kind the caller asked for and keeps the other mode bits, such as
    // looping, 3D and non-blocking.
    return createSound(nameOrData, (mode & ~(kModeCreateSample | kModeCreateCompressed)) | kModeCreateStream, info, sound);
}

// Opens queued sounds one at a time, in the order they were created. The stop flag is tested
// before the queue, so sounds still waiting at a stop are not opened.
void System::LoaderMain()
{
    std::unique_lock<std::mutex> lock(m_LoaderLock);
    for (;;)
    {
        m_LoaderWake.wait(lock, [this] { return m_LoaderStop || !m_LoaderQueue.empty(); });
        if (m_LoaderStop)
            return;
        Sound* sound = m_LoaderQueue.front();
        m_LoaderQueue.pop_front();
        // Recorded before the lock is dropped, so under the lock a pending sound is found either
        // in the queue or as the current one, with no gap for CancelLoad to miss.
        m_LoaderCurrent = sound;
        // Opening runs unlocked so that the main thread can queue more sounds or raise the cancel
        // flag meanwhile.
        lock.unlock();
        sound->Open();
        lock.lock();
        m_LoaderCurrent = nullptr;
        m_LoaderDone.notify_all();
    }
}

// On return the loader neither holds the sound nor will pick it up, which is what lets
// ReleaseSound delete it. For a sound that was still queued or has finished opening, the wait ends
// at once. The caller must not hold m_LoaderLock.
void System::CancelLoad(Sound* sound)
{
    std::unique_lock<std::mutex> lock(m_LoaderLock);
    sound->m_Cancel.store(true, std::memory_order_release);
    auto queued = std::find(m_LoaderQueue.begin(), m_LoaderQueue.end(), sound);
    if (queued != m_LoaderQueue.end())
        m_LoaderQueue.erase(queued);
    // The open checks the cancel between chunks, so this wait is short.
    m_LoaderDone.wait(lock, [this, sound] { return m_LoaderCurrent != sound; });
}

void System::StopLoader()
{
    {
        std::lock_guard<std::mutex> lock(m_LoaderLock);
        m_LoaderStop = true;
        m_LoaderQueue.clear();
        m_LoaderWake.notify_all();
    }
    // Joined after the lock is released: a loader inside Open needs that lock again before it can
    // see the stop flag, so joining under it would deadlock.
    if (m_Loader.joinable())
        m_Loader.join();
    m_LoaderStop = false;
}

// Accepts only sounds listed in m_Sounds, which sub-sounds need not be. The load is cancelled
// before anything else so that no other thread is using the sound when it is deleted.
int System::ReleaseSound(Sound* sound)
{
    if (!Contains(m_Sounds, sound))
        return Fail(kErrInvalidHandle, "Sound::release");
    CancelLoad(sound);
    // Its channels (and those of its sub-sounds) end first, with their callbacks.
    for (size_t i = m_Channels.size(); i-- > 0;)
    {
        // An end callback may stop further channels and shrink the list by more than one, so the
        // index is checked again before use.
        if (i >= m_Channels.size())
            continue;
        Channel* channel = m_Channels[i];
        if (channel->m_Sound != nullptr && (channel->m_Sound == sound || channel->m_Sound->m_Parent == sound))
            EndChannel(channel);
    }
    // Looked up afresh because the callbacks run above may have changed m_Sounds since the first
    // check.
    auto found = std::find(m_Sounds.begin(), m_Sounds.end(), sound);
    if (found != m_Sounds.end())
        m_Sounds.erase(found);
    KitDelete(sound);
    return kOK;
}

// The channel index is only range-checked; it does not pick a slot, and every play makes a new
// Channel. Failures after the Channel is made delete it and leave *channel null.
int System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    if (channel == nullptr || sound == nullptr)
        return kErrInvalidParam;
    *channel = nullptr;
    if (!m_Initialized)
        return Fail(kErrUninitialized, "playSound");
    // A sub-sound is accepted through its parent pointer, while a sound without a parent must be
    // in m_Sounds.
    if (sound->m_System != this || (sound->m_Parent == nullptr && !Contains(m_Sounds, sound)))
        return Fail(kErrInvalidHandle, "playSound");
    int state = kOpenStateLoading;
    sound->getOpenState(&state, nullptr, nullptr);
    if (state == kOpenStateLoading)
        return Fail(kErrNotReady, "playSound");
    if (state == kOpenStateError)
        return Fail(kErrNeedsSoftware, "playSound");
    if (channelIndex < -1 || channelIndex >= m_MaxChannels)
        return Fail(kErrInvalidParam, "playSound");
    if (static_cast<int>(m_Channels.size()) >= m_MaxChannels)
        return Fail(kErrChannelAlloc, "playSound");
    // A sound with sub-sounds is a container, so its first sub-sound is what plays, and defaults,
    // mode and decoder below all come from that one.
    Sound* played = sound->m_SubSounds.empty() ? sound : sound->m_SubSounds.front();
    if (played->IsStream() && played->m_StreamChannel != nullptr)
        EndChannel(played->m_StreamChannel);

    Channel* made = KitNew<Channel>(this, played);
    if (made == nullptr)
        return Fail(kErrMemory, "playSound");
    // Without samples in memory the channel needs a decoder and a window of decoded floats, sized
    // as kWindowFrames times the sound's channel count.
    if (played->Samples() == nullptr)
    {
        int result = played->OpenChannelDecoder(&made->m_Decoder);
        made->m_OwnsDecoder = played->OwnsChannelDecoders();
        made->m_Window = static_cast<float*>(
            KitAlloc(sizeof(float) * Channel::kWindowFrames * static_cast<size_t>(played->Channels()), kMemoryStreamDecode));
        if (result == kOK && made->m_Window == nullptr)
            result = kErrMemory;
        if (result != kOK)
        {
            KitDelete(made);
            return Fail(result, "playSound");
        }
        // A stream's decoder may have played before: the first read seeks it to the start.
        made->m_DecoderFrame = played->IsStream() ? UINT64_MAX : 0;
    }
    DSPDescription description = {};
    std::strcpy(description.name, "Channel");
    description.read = &Channel::UnitRead;
    made->m_Unit = NewUnit(description, nullptr);
    if (made->m_Unit == nullptr)
    {
        KitDelete(made);
        return Fail(kErrMemory, "playSound");
    }
    made->m_Unit->setUserData(made);
    made->m_Unit->setActive(true);
    made->m_Frequency.store(played->m_DefaultFrequency);
    made->m_Volume.store(played->m_DefaultVolume);
    made->m_Pan.store(played->m_DefaultPan);
    made->m_Priority = played->m_DefaultPriority;
    const unsigned loop = played->Mode() & kModeLoopBits;
    made->m_LoopMode.store(loop != 0 ? loop : kModeLoopOff);
    made->m_Paused.store(paused);
    made->m_Is3D.store((played->Mode() & kMode3D) != 0);
    made->m_Order = ++m_PlayOrder;
    m_Channels.push_back(made);
    // Connecting comes after the settings above because the mixer may read the channel from here
    // on. A sound started paused is therefore already paused when it first becomes reachable.
    RouteChannel(made, m_Master);
    if (played->IsStream())
        played->m_StreamChannel = made;
    made->Refresh3D();
    ChooseVirtualVoices();
    *channel = made;
    return kOK;
}

// Wraps the caller's unit as the input of a fresh channel unit, so the channel can be routed and
// ended like one that plays a sound. Units that belong to a group, and the root, are refused.
int System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    if (channel == nullptr || dsp == nullptr)
        return kErrInvalidParam;
    *channel = nullptr;
    if (!m_Initialized)
        return Fail(kErrUninitialized, "playDSP");
    if (dsp->m_System != this || dsp->m_Group != nullptr || dsp == m_Root)
        return Fail(kErrInvalidHandle, "playDSP");
    if (channelIndex < -1 || channelIndex >= m_MaxChannels)
        return Fail(kErrInvalidParam, "playDSP");
    if (static_cast<int>(m_Channels.size()) >= m_MaxChannels)
        return Fail(kErrChannelAlloc, "playDSP");
    Channel* made = KitNew<Channel>(this, nullptr);
    if (made == nullptr)
        return Fail(kErrMemory, "playDSP");
    DSPDescription description = {};
    std::strcpy(description.name, "Channel");
    description.read = &Channel::UnitRead;
    made->m_Unit = NewUnit(description, nullptr);
    if (made->m_Unit == nullptr)
    {
        KitDelete(made);
        return Fail(kErrMemory, "playDSP");
    }
    {
        // Holds the lock across both edits, so no block is mixed between the unit leaving its old
        // place and joining the channel. If connecting fails, the unit stays disconnected from
        // where it was.
        std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
        dsp->remove();
        const int result = made->m_Unit->addInput(dsp, nullptr);
        if (result != kOK)
        {
            ForgetUnit(made->m_Unit);
            KitDelete(made);
            return Fail(result, "playDSP");
        }
        dsp->setActive(true);
    }
    made->m_Played = dsp;
    made->m_Unit->setUserData(made);
    made->m_Unit->setActive(true);
    // There is no sound to supply a default frequency, so the mixer's own rate is used.
    made->m_Frequency.store(static_cast<float>(m_MixRate));
    made->m_Paused.store(paused);
    made->m_Order = ++m_PlayOrder;
    m_Channels.push_back(made);
    RouteChannel(made, m_Master);
    ChooseVirtualVoices();
    *channel = made;
    return kOK;
}

// Counts paused and virtual channels too, and those that have ended but are still waiting for
// DeliverEndedChannels.
int System::getChannelsPlaying(int* channels) const
{
    if (channels == nullptr)
        return kErrInvalidParam;
    *channels = static_cast<int>(m_Channels.size());
    return kOK;
}

int System::getRealChannelsPlaying(int* channels) const
{
    if (channels == nullptr)
        return kErrInvalidParam;
    *channels = m_RealChannels;
    return kOK;
}

// A null group means the master. Disconnecting and connecting share one hold of the graph lock, so
// the mixer does not render a block with the channel missing in between. If the connection fails
// the channel is left with no group.
int System::RouteChannel(Channel* channel, ChannelGroup* group)
{
    if (group == nullptr)
        group = m_Master;
    if (group->m_System != this)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> lock(m_GraphLock);
    if (channel->m_Group != nullptr)
        channel->m_Unit->disconnectFrom(channel->m_Group->m_Unit);
    const int result = group->m_Unit->addInput(channel->m_Unit, nullptr);
    channel->m_Group = result == kOK ? group : nullptr;
    UpdateReverbSend(channel);
    return result;
}

void System::MoveChannelsToMaster(ChannelGroup* group)
{
    for (Channel* channel : m_Channels)
    {
        if (channel->m_Group == group)
            RouteChannel(channel, m_Master);
    }
}

// The channel leaves m_Channels before its callback runs, so a callback that stops the same
// channel gets kErrInvalidHandle instead of ending it twice. The callback still receives a live
// object, though its unit is already gone; the pointer is invalid once this returns.
int System::EndChannel(Channel* channel)
{
    auto found = std::find(m_Channels.begin(), m_Channels.end(), channel);
    if (found == m_Channels.end())
        return Fail(kErrInvalidHandle, "Channel::stop");
    m_Channels.erase(found);
    channel->m_Ended.store(true, std::memory_order_release);
    // Out of the graph first: once the graph lock is ours the mixer no longer reaches the channel.
    if (channel->m_Unit != nullptr)
        ForgetUnit(channel->m_Unit);
    channel->m_Unit = nullptr;
    if (channel->m_Sound != nullptr && channel->m_Sound->m_StreamChannel == channel)
        channel->m_Sound->m_StreamChannel = nullptr;
    if (channel->m_Callback != nullptr)
        channel->m_Callback(channel, kChannelCallbackEnd, nullptr, nullptr);
    KitDelete(channel);
    return kOK;
}

void System::DeliverEndedChannels()
{
    // Collected first because EndChannel erases from m_Channels, which would invalidate a loop
    // running over it.
    std::vector<Channel*, KitAllocator<Channel*>> ended;
    for (Channel* channel : m_Channels)
    {
        if (channel->m_Ended.load(std::memory_order_acquire))
            ended.push_back(channel);
    }
    // A callback may end other channels: each is looked up again before it is ended.
    for (Channel* channel : ended)
    {
        if (Contains(m_Channels, channel))
            EndChannel(channel);
    }
}

// Ranks the channels, makes the first m_SoftwareChannels real and the rest virtual, then reports
// only those whose state changed. With 70 channels and 64 real voices, ranks 0 to 63 are real and
// 64 to 69 virtual.
void System::ChooseVirtualVoices()
{
    struct Candidate
    {
        Channel* channel;
        float audibility;
    };
    // While every channel fits among the real voices the order decides nothing: unless one comes
    // back from virtual (its callback goes out in the sorted order below), all simply stay real.
    if (static_cast<int>(m_Channels.size()) <= m_SoftwareChannels &&
        std::none_of(m_Channels.begin(), m_Channels.end(), [](const Channel* channel) { return channel->m_NotifiedVirtual; }))
    {
        for (Channel* channel : m_Channels)
            channel->m_Virtual.store(false, std::memory_order_relaxed);
        m_RealChannels = static_cast<int>(m_Channels.size());
        return;
    }
    std::vector<Candidate, KitAllocator<Candidate>> candidates;
    candidates.reserve(m_Channels.size());
    for (Channel* channel : m_Channels)
    {
        // Measured once per channel so that the sort compares fixed values.
        float audibility = 0.0f;
        channel->getAudibility(&audibility);
        candidates.push_back({channel, audibility});
    }
    // A lower priority number wins, then the louder channel, then the one started earlier.
    // Priority 10 at audibility 0.1 thus ranks ahead of priority 128 at 0.9.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.channel->m_Priority != b.channel->m_Priority)
            return a.channel->m_Priority < b.channel->m_Priority;
        if (a.audibility != b.audibility)
            return a.audibility > b.audibility;
        return a.channel->m_Order < b.channel->m_Order;
    });
    std::vector<Channel*, KitAllocator<Channel*>> changed;
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        Channel* channel = candidates[i].channel;
        const bool makeVirtual = static_cast<int>(i) >= m_SoftwareChannels;
        channel->m_Virtual.store(makeVirtual, std::memory_order_relaxed);
        if (channel->m_NotifiedVirtual != makeVirtual)
        {
            channel->m_NotifiedVirtual = makeVirtual;
            changed.push_back(channel);
        }
    }
    m_RealChannels = std::min(static_cast<int>(candidates.size()), m_SoftwareChannels);
    // Callbacks wait until every flag and the real count are settled, since they may play or stop
    // channels and so re-enter this function. A channel ended by an earlier callback is skipped,
    // and the state passed is read at delivery.
    for (Channel* channel : changed)
    {
        if (Contains(m_Channels, channel) && channel->m_Callback != nullptr)
            channel->m_Callback(channel, kChannelCallbackVirtual,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(channel->m_NotifiedVirtual)), nullptr);
    }
}
} // namespace AudioKit
