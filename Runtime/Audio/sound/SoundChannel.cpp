/*
 * Mirrors one playback's settings and passes them to the kit channel once there is one. A new
 * instance has no channel, so setters just record values and mark them dirty; SetFMODChannel then
 * binds the channel, hooks up the end callback and replays the recorded values followed by volume,
 * pitch and pause state. From then on setters store the value and call the kit directly, while
 * Update retries a seek the stream was not ready for. When playback ends, FMODChannelCallback
 * finds the instance through the channel's user data and deletes it, which empties the weak
 * pointers.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/SampleClip.h"
#include "Runtime/Audio/sound/AudioThreadCheck.h"
#include "Runtime/Audio/sound/SoundManager.h"

#define CHANNEL_CHECK(call) TAVIX_AUDIO_KIT_CHECK(kSoundChannelSourcePath, call)

// --- SoundChannel --------------------------------------------------------------------------------

SoundChannel::SoundChannel(SoundChannelInstance* instance)
    : m_Pointer(instance != nullptr ? instance->GetSharedData() : nullptr)
{
}

// The returned SoundChannel is a weak pointer: dropping it leaves the instance alive, since the
// instance is deleted elsewhere, for example by FMODChannelCallback.
SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    SoundChannelInstance* instance = TAVIX_NEW(SoundChannelInstance, MemoryLabel::Audio, sound, paused);
    return SoundChannel(instance);
}

// Answers null once the instance is gone, because the destructor clears the shared target, so test
// IsValid before using the arrow on a channel kept across frames.
SoundChannelInstance* SoundChannel::operator->() const
{
    AudioCheckMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return GetInstance();
}

// --- SoundChannelInstance ------------------------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused) : m_Paused(paused), m_Sound(sound)
{
    m_UserData.Init(SoundChannelInstanceUserDataTag(), kSoundChannelInstanceUserDataText, this);
    m_SoundLink.owner = this;
    m_PendingLink.owner = this;
    m_ManagerLink.owner = this;
    m_SharedData = SoundChannel::SharedData::Create(this, MemoryLabel::Audio);
    if (SoundManager* manager = GetSoundManager())
        manager->GetChannelList().PushBack(m_ManagerLink);
}

SoundChannelInstance::~SoundChannelInstance()
{
    // The source hears of the end first, while the shared data it is handed still points at this
    // instance.
    if (m_OwnerSource != nullptr)
    {
        m_OwnerSource->OnChannelEnded(m_SharedData);
        m_OwnerSource = nullptr;
    }
    m_SoundLink.RemoveFromList();
    m_PendingLink.RemoveFromList();
    m_ManagerLink.RemoveFromList();
    // Surviving SoundChannel copies share this block, so its target is cleared first and they read
    // null from then on; Release then gives up the instance's own hold on it.
    m_SharedData->ClearTarget();
    m_SharedData->Release();
    m_SharedData = nullptr;
    // m_Sound's destructor runs last and may dispose of the sound when no other handle is left.
}

void SoundChannelInstance::SetFMODChannel(AudioKit::Channel* fmodchannel)
{
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return;
    // User data goes in before the callback, since a callback that finds none returns without
    // doing anything and the instance would miss its end.
    CHANNEL_CHECK(fmodchannel->setUserData(&m_UserData));
    CHANNEL_CHECK(fmodchannel->setCallback(FMODChannelCallback));
    // The sound's own rate must be known before the buffered values are applied, as UpdatePitch
    // multiplies by it: a base of 44100 with pitch 0.5 and Doppler 1 gives 22050.
    CHANNEL_CHECK(fmodchannel->getFrequency(&m_BaseFrequency));
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    // Volume, pitch and pause have no dirty flag, so they are sent on each call. The pause state
    // follows the others, so a channel still paused up to here starts with those settings in
    // place.
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
    if (m_OwnerSource != nullptr)
        m_OwnerSource->UpdateEffectsActivity(false);
}

void SoundChannelInstance::ParameterBuffer::Apply(AudioKit::Channel* channel)
{
    if (!pending)
        return;
    pending = false;
    const auto take = [this](uint32_t flag) {
        const bool set = (dirty & flag) != 0;
        dirty &= ~flag;
        return set;
    };
    if (take(kMute))
        CHANNEL_CHECK(channel->setMute(mute));
    if (take(kLoop))
        channel->setMode(loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff);
    if (take(kPositionPCM))
        CHANNEL_CHECK(channel->setPosition(position_pcm, AudioKit::kTimeUnitPCM));
    if (take(kGroup))
        CHANNEL_CHECK(channel->setChannelGroup(group));
    if (take(kPriority))
        CHANNEL_CHECK(channel->setPriority(priority));
    if (take(kReverb))
        CHANNEL_CHECK(channel->setReverbProperties(&reverbproperties));
    const int kDSPClockStart = AudioKit::kDelayTypeDSPClockStart;
    const int kDSPClockEnd = AudioKit::kDelayTypeDSPClockEnd;
    const int kDSPClockPause = AudioKit::kDelayTypeDSPClockPause;
    // Delays are indexed by type and so keep their own flag arrays. setDelay sets the high and low
    // flags together, which lets the high one stand for the pair here and in the reset loop below.
    if (delayHiDirty[kDSPClockStart])
        CHANNEL_CHECK(channel->setDelay(kDSPClockStart, delayhi[kDSPClockStart], delaylo[kDSPClockStart]));
    if (delayHiDirty[kDSPClockEnd])
        CHANNEL_CHECK(channel->setDelay(kDSPClockEnd, delayhi[kDSPClockEnd], delaylo[kDSPClockEnd]));
    if (delayHiDirty[kDSPClockPause])
        CHANNEL_CHECK(channel->setDelay(kDSPClockPause, delayhi[kDSPClockPause], delaylo[kDSPClockPause]));
    for (int type : {kDSPClockStart, kDSPClockEnd, kDSPClockPause})
    {
        if (delayHiDirty[type])
            delayLoDirty[type] = false;
        delayHiDirty[type] = false;
    }
    if (take(kPan))
        CHANNEL_CHECK(channel->setPan(pan));
    // One kit call takes both vectors, so the position's flag decides and both flags clear. A
    // velocity that was never set goes out with its default.
    if ((dirty & kPos) != 0)
    {
        dirty &= ~(kPos | kVel);
        CHANNEL_CHECK(channel->set3DAttributes(&pos, &vel));
    }
    if (take(kOrientation))
        CHANNEL_CHECK(channel->set3DConeOrientation(&orientation));
    if (take(kDopplerLevel))
        CHANNEL_CHECK(channel->set3DDopplerLevel(dopplerlevel));
    if ((dirty & kMinDist) != 0)
    {
        dirty &= ~(kMinDist | kMaxDist);
        CHANNEL_CHECK(channel->set3DMinMaxDistance(minDist, maxDist));
    }
    if (take(kPanLevel))
        CHANNEL_CHECK(channel->set3DPanLevel(panlevel));
    if (take(kSpread))
        CHANNEL_CHECK(channel->set3DSpread(spread));
}

// Like the setters below, stores the value even when a channel is bound, so the buffer stays
// current for the getters. Buffer marks it dirty only while unbound, and the answer is then kOK. A
// null argument leaves its stored vector alone.
int SoundChannelInstance::set3DAttributes(const AudioKit::Vector* pos, const AudioKit::Vector* vel)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)");
    if (pos != nullptr)
        Buffer(m_Buffer.pos, *pos, ParameterBuffer::kPos);
    if (vel != nullptr)
        Buffer(m_Buffer.vel, *vel, ParameterBuffer::kVel);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->set3DAttributes(pos, vel)) : AudioKit::kOK;
}

int SoundChannelInstance::set3DConeOrientation(AudioKit::Vector* orientation)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    if (orientation != nullptr)
        Buffer(m_Buffer.orientation, *orientation, ParameterBuffer::kOrientation);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->set3DConeOrientation(orientation)) : AudioKit::kOK;
}

int SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)");
    Buffer(m_Buffer.dopplerlevel, dopplerlevel, ParameterBuffer::kDopplerLevel);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->set3DDopplerLevel(dopplerlevel)) : AudioKit::kOK;
}

int SoundChannelInstance::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)");
    Buffer(m_Buffer.minDist, minDistance, ParameterBuffer::kMinDist);
    Buffer(m_Buffer.maxDist, maxDistance, ParameterBuffer::kMaxDist);
    if (m_FMODChannel == nullptr)
        return AudioKit::kOK;
    // The kit gets a minimum of at least 0 and a maximum of at least that minimum.
    const float minDist = minDistance > 0.0f ? minDistance : 0.0f;
    // For example (5, 2) is sent as 5 and 5, and (-1, -3) as 0 and 0. A NaN fails the comparison
    // and so falls back to the lower bound too.
    const float maxDist = maxDistance > minDist ? maxDistance : minDist;
    return CHANNEL_CHECK(m_FMODChannel->set3DMinMaxDistance(minDist, maxDist));
}

int SoundChannelInstance::set3DPanLevel(float level)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)");
    Buffer(m_Buffer.panlevel, level, ParameterBuffer::kPanLevel);
    if (m_FMODChannel == nullptr)
        return AudioKit::kOK;
    // Clamped for this kit call alone: a level of 1.5 is sent as 1 while the buffer holds 1.5.
    const float panlevel = std::clamp(level, 0.0f, 1.0f);
    return CHANNEL_CHECK(m_FMODChannel->set3DPanLevel(panlevel));
}

int SoundChannelInstance::set3DSpread(float angle)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::set3DSpread(float)");
    Buffer(m_Buffer.spread, angle, ParameterBuffer::kSpread);
    if (m_FMODChannel == nullptr)
        return AudioKit::kOK;
    const float spread = std::clamp(angle, 0.0f, 360.0f);
    return CHANNEL_CHECK(m_FMODChannel->set3DSpread(spread));
}

// The buffer holds a bare pointer, so a group set before binding must still exist when Apply sends
// it.
int SoundChannelInstance::setChannelGroup(AudioKit::ChannelGroup* group)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)");
    Buffer(m_Buffer.group, group, ParameterBuffer::kGroup);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->setChannelGroup(group)) : AudioKit::kOK;
}

int SoundChannelInstance::setDelay(int delaytype, unsigned delayhi, unsigned delaylo)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)");
    if (delaytype < 0 || delaytype >= AudioKit::kDelayTypeCount)
        return AudioKit::kErrInvalidParam;
    m_Buffer.delayhi[delaytype] = delayhi;
    m_Buffer.delaylo[delaytype] = delaylo;
    const bool unbound = m_FMODChannel == nullptr;
    // Both flags follow the binding: a replay is wanted only if the kit is not told now, and a
    // direct call cancels an older buffered delay.
    m_Buffer.delayHiDirty[delaytype] = unbound;
    m_Buffer.delayLoDirty[delaytype] = unbound;
    if (unbound)
    {
        m_Buffer.pending = true;
        return AudioKit::kOK;
    }
    return CHANNEL_CHECK(m_FMODChannel->setDelay(delaytype, delayhi, delaylo));
}

int SoundChannelInstance::setMute(bool mute)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::setMute(bool)");
    Buffer(m_Buffer.mute, mute, ParameterBuffer::kMute);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->setMute(mute)) : AudioKit::kOK;
}

int SoundChannelInstance::setPan(float pan)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::setPan(float)");
    Buffer(m_Buffer.pan, pan, ParameterBuffer::kPan);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->setPan(pan)) : AudioKit::kOK;
}

int SoundChannelInstance::setPriority(int priority)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::setPriority(int)");
    Buffer(m_Buffer.priority, priority, ParameterBuffer::kPriority);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->setPriority(priority)) : AudioKit::kOK;
}

int SoundChannelInstance::setReverbProperties(const AudioKit::ReverbChannelProperties* reverbproperties)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    if (reverbproperties != nullptr)
        Buffer(m_Buffer.reverbproperties, *reverbproperties, ParameterBuffer::kReverb);
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->setReverbProperties(reverbproperties)) : AudioKit::kOK;
}

// Does not go through Buffer, because a seek can stay dirty on a bound channel as well. The caller
// gets kOK in every case: a seek that is not ready is retried and any other failure is only
// reported.
int SoundChannelInstance::SetPositionPCM(unsigned position)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.position_pcm = position;
    m_Buffer.dirty &= ~ParameterBuffer::kPositionPCM;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.dirty |= ParameterBuffer::kPositionPCM;
        m_Buffer.pending = true;
        return AudioKit::kOK;
    }
    const int result = m_FMODChannel->setPosition(position, AudioKit::kTimeUnitPCM);
    if (result == AudioKit::kErrNotReady)
    {
        // The stream is not ready yet: Update tries again every frame.
        m_Buffer.dirty |= ParameterBuffer::kPositionPCM;
        m_Buffer.pending = true;
    }
    else if (result != AudioKit::kOK)
    {
        ReportAudioKitResult(result, kSoundChannelSourcePath, __LINE__, "result");
    }
    return AudioKit::kOK;
}

int SoundChannelInstance::SetLoop(bool loop)
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::SetLoop(bool)");
    Buffer(m_Buffer.loop, loop, ParameterBuffer::kLoop);
    return m_FMODChannel != nullptr
               ? CHANNEL_CHECK(m_FMODChannel->setMode(loop ? AudioKit::kModeLoopNormal : AudioKit::kModeLoopOff))
               : AudioKit::kOK;
}

int SoundChannelInstance::Update3D(AudioKit::Channel3DFrame& frame, float dopplerPitch, float volume, const char* callerFile,
                                   const char* const* callerTexts)
{
    using Frame = AudioKit::Channel3DFrame;
    AudioCheckMainThread("int SoundChannelInstance::Update3D(AudioKit::Channel3DFrame &, float, float, const char *, const char *const *)");
    constexpr uint32_t kFrameFlags =
        ParameterBuffer::kPos | ParameterBuffer::kVel | ParameterBuffer::kPanLevel | ParameterBuffer::kSpread | ParameterBuffer::kPan;
    // A dead handle must be found before anything is stored, so the caller sees kErrInvalidHandle
    // with buffer, pitch and volume untouched. Other isPlaying failures are reported and the
    // update goes on; the playing value itself is not used.
    if (m_FMODChannel != nullptr)
    {
        bool playing = false;
        const int playingResult = CHANNEL_CHECK(m_FMODChannel->isPlaying(&playing));
        if (playingResult == AudioKit::kErrInvalidHandle)
            return playingResult;
    }
    m_Buffer.pos = frame.position;
    m_Buffer.vel = frame.velocity;
    m_Buffer.panlevel = frame.panLevel;
    m_Buffer.spread = frame.spread;
    m_Buffer.pan = frame.pan;
    m_DopplerPitch = dopplerPitch;
    m_Volume = volume;
    if (m_FMODChannel == nullptr)
    {
        // Only the room of the reverb comes from the frame; the other reverb fields keep their
        // buffered values and go along when Apply sends the whole struct. Pitch and volume need no
        // flag, since ApplyBufferedParameters sends them anyway.
        m_Buffer.dirty |= kFrameFlags | ParameterBuffer::kReverb;
        m_Buffer.reverbproperties.room = frame.reverbRoom;
        m_Buffer.pending = true;
        return AudioKit::kOK;
    }
    // The kit call below carries all of these, so a mark left from earlier would only replay them
    // needlessly.
    m_Buffer.dirty &= ~(kFrameFlags | ParameterBuffer::kReverb);
    // The caller's frame becomes the kit's: the values the direct setters would send.
    frame.panLevel = std::clamp(frame.panLevel, 0.0f, 1.0f);
    frame.spread = std::clamp(frame.spread, 0.0f, 360.0f);
    frame.frequency = m_Pitch * m_DopplerPitch * m_BaseFrequency;
    frame.volume = MixVolume();
    int results[Frame::kStepCount];
    const int result = m_FMODChannel->update3DFrame(frame, results, &m_Buffer.reverbproperties);
    if (result == AudioKit::kOK)
        return AudioKit::kOK;
    // The texts of the separate setters, in their order.
    static const char* const kTexts[Frame::kStepCount] = {
        "m_FMODChannel->set3DAttributes(pos, vel)",
        "m_FMODChannel->set3DPanLevel(panlevel)",
        "m_FMODChannel->set3DSpread(spread)",
        "m_FMODChannel->setPan(pan)",
        "m_FMODChannel->setReverbProperties(reverbproperties)",
        "m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)",
        "m_FMODChannel->setVolume(mixVolume)",
    };
    // Each failed step is reported by itself, first under this file's path, then under the
    // caller's if it gave a text for that step. Steps that worked stay silent, and the method
    // still answers kOK.
    for (int step = 0; step < Frame::kStepCount; ++step)
    {
        if (results[step] == AudioKit::kOK)
            continue;
        ReportAudioKitResult(results[step], kSoundChannelSourcePath, __LINE__, kTexts[step]);
        if (callerFile != nullptr && callerTexts != nullptr && callerTexts[step] != nullptr)
            ReportAudioKitResult(results[step], callerFile, __LINE__, callerTexts[step]);
    }
    return AudioKit::kOK;
}

// Reads the buffer and never asks the kit, which works when bound too because setDelay stores its
// values either way. Either output may be null.
int SoundChannelInstance::getDelay(int delaytype, unsigned* delayhi, unsigned* delaylo) const
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (delaytype < 0 || delaytype >= AudioKit::kDelayTypeCount)
        return AudioKit::kErrInvalidParam;
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delaylo[delaytype];
    return AudioKit::kOK;
}

int SoundChannelInstance::get3DConeOrientation(AudioKit::Vector* orientation) const
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR *)");
    // The buffered value is the answer while unbound; with a channel bound, the kit call that
    // follows gets the same struct and can replace it.
    if (orientation != nullptr)
        *orientation = m_Buffer.orientation;
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->get3DConeOrientation(orientation)) : AudioKit::kOK;
}

int SoundChannelInstance::getReverbProperties(AudioKit::ReverbChannelProperties* reverbproperties) const
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (reverbproperties != nullptr)
        *reverbproperties = m_Buffer.reverbproperties;
    return m_FMODChannel != nullptr ? CHANNEL_CHECK(m_FMODChannel->getReverbProperties(reverbproperties)) : AudioKit::kOK;
}

int SoundChannelInstance::isPlaying(bool* playing) const
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    // Not yet bound counts as not playing, even if a start is pending; IsPendingStart tells the
    // two apart. The output pointer must not be null.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return AudioKit::kOK;
    }
    return CHANNEL_CHECK(m_FMODChannel->isPlaying(playing));
}

int SoundChannelInstance::isVirtual(bool* isVirtual) const
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    if (m_FMODChannel == nullptr)
    {
        *isVirtual = true;
        return AudioKit::kOK;
    }
    return CHANNEL_CHECK(m_FMODChannel->isVirtual(isVirtual));
}

int SoundChannelInstance::GetPositionMS(unsigned* position_ms) const
{
    AudioCheckMainThread("FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int *)");
    if (m_FMODChannel == nullptr)
    {
        *position_ms = 0;
        return AudioKit::kOK;
    }
    return CHANNEL_CHECK(m_FMODChannel->getPosition(position_ms, AudioKit::kTimeUnitMS));
}

void SoundChannelInstance::UpdateVolume()
{
    AudioCheckMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    // The one-shot scale counts only when kFlagOneShotScale is set: volume 0.5 and scale 0.5 give
    // 0.25 with the flag and 0.5 without.
    const float mixVolume = MixVolume();
    CHANNEL_CHECK(m_FMODChannel->setVolume(mixVolume));
}

void SoundChannelInstance::UpdatePitch()
{
    AudioCheckMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    CHANNEL_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency));
}

// Setting m_Paused alone changes nothing in the kit; a bound channel follows once this runs, and
// an unbound one picks the flag up when SetFMODChannel binds it.
void SoundChannelInstance::UpdatePauseState()
{
    AudioCheckMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    CHANNEL_CHECK(m_FMODChannel->setPaused(paused));
}

void SoundChannelInstance::Stop()
{
    AudioCheckMainThread("void SoundChannelInstance::Stop()");
    // A playback still waiting to start may have no channel whose end callback would tell the
    // source, so it is told here. Clearing m_OwnerSource keeps the destructor from telling it a
    // second time. This branch neither unlinks nor deletes the instance.
    if (m_PendingLink.IsInList())
    {
        if (m_OwnerSource != nullptr)
        {
            m_OwnerSource->OnChannelEnded(m_SharedData);
            m_OwnerSource = nullptr;
        }
        m_StoppedBeforeStart = true;
    }
    // The kit's end callback, run from inside stop, destroys this instance.
    if (m_FMODChannel != nullptr)
        CHANNEL_CHECK(m_FMODChannel->stop());
}

// Retries just the seek that SetPositionPCM left over. Any failure leaves the flag set for the
// next call and is not reported, since a stream may stay unready for several frames.
void SoundChannelInstance::Update()
{
    if (m_FMODChannel == nullptr || (m_Buffer.dirty & ParameterBuffer::kPositionPCM) == 0)
        return;
    if (m_FMODChannel->setPosition(m_Buffer.position_pcm, AudioKit::kTimeUnitPCM) == AudioKit::kOK)
        m_Buffer.dirty &= ~ParameterBuffer::kPositionPCM;
}

int SoundChannelInstance::FMODChannelCallback(AudioKit::Channel* fmodchannel, int type, void* /*data1*/, void* /*data2*/)
{
    AudioCheckMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    SoundUserDataGeneric* userData = nullptr;
    TAVIX_AUDIO_KIT_CHECK(kSoundChannelSourcePath, fmodchannel->getUserData ((void**)&userData));
    if (userData == nullptr)
        return AudioKit::kOK;
    // The tag check turns user data that belongs to some other kind of object into null, which
    // ends the callback here.
    SoundChannelInstance* instance = static_cast<SoundChannelInstance*>(userData->OwnerIfTagged(SoundChannelInstanceUserDataTag()));
    if (instance == nullptr)
        return AudioKit::kOK;
    if (type == AudioKit::kChannelCallbackVirtual)
    {
        if (instance->m_OwnerSource != nullptr)
            instance->m_OwnerSource->UpdateEffectsActivity(false);
        return AudioKit::kOK;
    }
    if (type != AudioKit::kChannelCallbackEnd)
        return AudioKit::kOK;
    if (instance->m_OwnerSource != nullptr)
        instance->m_OwnerSource->UpdateEffectsActivity(false);
    // With the user data gone, a later callback on this channel leaves at the null test above and
    // cannot reach the deleted instance.
    TAVIX_AUDIO_KIT_CHECK(kSoundChannelSourcePath, fmodchannel->setUserData(NULL));
    instance->m_FMODChannel = nullptr;
    if (SoundHandle::Instance* sound = instance->m_Sound.GetInstance())
    {
        // For a stream with a nonzero resource size, the clip is asked to release its handle if it
        // is this same one. That has to come before the delete, while m_Sound still exists.
        if ((sound->m_Mode & AudioKit::kModeCreateStream) != 0 && sound->m_Resource.m_Size != 0 && sound->m_Clip != nullptr)
            sound->m_Clip->ReleaseHandleIfSame(instance->m_Sound);
    }
    // Runs the destructor, which tells the source and unlinks the instance, so nothing after this
    // line may use it.
    TAVIX_DELETE(instance, MemoryLabel::Audio);
    return AudioKit::kOK;
}
