/*
 * Turns a clip's stored format and load settings into kit sound modes, and opens, plays and drops
 * the sound through the SoundManager. CreateChannel loads on demand, so m_Sound may stay empty
 * until the first play. Loading or unloading against the preload setting registers the clip with
 * the manager as modified; its m_ModifiedClipLink therefore has to leave the list before the clip
 * dies.
 */
#include "Runtime/Audio/SampleClip.h"

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"

TAVIX_IMPLEMENT_OBJECT(SampleClip, 271)

namespace
{
constexpr unsigned kBaseModeHardware = 0x32;
constexpr unsigned kBaseModeSoftware = 0x52;
constexpr float kShortestStream = 0.5f;
constexpr int kStreamSurroundChannels = 3;
constexpr const char* kTrackerBackgroundError =
    "At present background loading of tracked music files is not supported and will therefore block the system. Consider "
    "changing the load type of the AudioClip such that it is loaded when the scene is initialized.";
constexpr const char* kAudioClipSourcePath = "Runtime/Audio/AudioClip";

// A DSP clock value of 0x100000005 gives a high word of 1 here and a low word of 5 below.
uint32_t Tavix_HiWord(uint64_t value)
{
    return static_cast<uint32_t>(value >> 32);
}
uint32_t Tavix_LoWord(uint64_t value)
{
    return static_cast<uint32_t>(value & 0xFFFFFFFFu);
}
} // namespace

bool IsAudioDisabledNow()
{
    const AudioManager* audio = GetAudioManagerPtr();
    return audio == nullptr || audio->IsAudioDisabled();
}

SampleClip::SampleClip(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    m_ModifiedClipLink.owner = this;
}

SampleClip::~SampleClip()
{
    m_ModifiedClipLink.RemoveFromList();
}

// The destructor unlinks again, so removal has to accept a link that is already in no list.
void SampleClip::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    m_ModifiedClipLink.RemoveFromList();
}

int SampleClip::GetLoadState() const
{
    if (IsAudioDisabledNow())
        return SoundHandle::kLoadStateNone;
    return m_Sound->GetLoadState();
}

unsigned SampleClip::CalculateFMODMode() const
{
    const bool hardwareBase = m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8;
    unsigned mode = hardwareBase ? kBaseModeHardware : kBaseModeSoftware;
    if (m_IsTrackerFormat)
    {
        mode |= AudioKit::kModeAccurateTime;
        if (m_LoadInBackground)
            ErrorStringObject(kTrackerBackgroundError, GetInstanceID());
    }
    else if (m_LoadInBackground)
    {
        mode |= AudioKit::kModeNonBlocking;
    }
    int loadType = m_LoadType;
    // Below 3 channels, a stream shorter than half a second is held compressed in memory; from 3
    // channels up, compressed data is streamed unless it is PCM. A stereo Vorbis clip of 0.3 s set
    // to streaming ends with kModeCreateCompressed; a 6-channel Vorbis clip set to compressed in
    // memory ends with kModeCreateStream.
    if (m_Channels < kStreamSurroundChannels)
    {
        if (loadType == kStreaming && m_Length < kShortestStream)
            loadType = kCompressedInMemory;
    }
    else if (loadType == kCompressedInMemory && m_CompressionFormat != kCompressionPCM)
    {
        loadType = kStreaming;
    }
    if (loadType == kStreaming)
        mode |= AudioKit::kModeCreateStream;
    else if (loadType == kCompressedInMemory)
        mode |= AudioKit::kModeCreateCompressed;
    else if (loadType == kDecompressOnLoad)
        mode |= AudioKit::kModeCreateSample;
    return mode;
}

unsigned SampleClip::GetSoundHandleFlags() const
{
    // Asks the computed mode, not m_LoadType, because a surround clip set to compressed in memory
    // may have been turned into a stream.
    if ((CalculateFMODMode() & AudioKit::kModeCreateStream) != 0)
        return SoundHandle::kFlagSinglePlayback;
    if (m_IsTrackerFormat && m_LoadType == kCompressedInMemory)
        return SoundHandle::kFlagSinglePlayback;
    return 0;
}

void SampleClip::LoadFMODSound()
{
    SoundManager* manager = GetSoundManager();
    // On this early return m_Sound keeps whatever handle it had.
    if (IsAudioDisabledNow() || manager == nullptr || m_Resource.m_Source.empty())
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, CalculateFMODMode(), GetSoundHandleFlags(), this, false);
}

bool SampleClip::LoadAudioData()
{
    LoadFMODSound();
    // Loading a clip that does not preload takes it away from its initial state, so it is
    // registered; UnloadAudioData registers the opposite case.
    if (!m_PreloadAudioData)
    {
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    }
    // True even when nothing was opened; the outcome shows in GetLoadState.
    return true;
}

bool SampleClip::UnloadAudioData()
{
    const int state = m_Sound->GetLoadState();
    if (m_Sound.IsValid() && state != SoundHandle::kLoadStateLoaded && state != SoundHandle::kLoadStateFailed)
        WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some "
                            "scripts may be doing too many dynamic load/unload operations which will negatively affect performance.",
                            GetInstanceID());
    if (SoundManager* manager = GetSoundManager())
    {
        manager->UnloadClip(this);
        if (m_PreloadAudioData)
            manager->RegisterModifiedClip(this);
    }
    return true;
}

void SampleClip::RevertModifiedClip()
{
    m_ModifiedClipLink.RemoveFromList();
}

SoundChannel SampleClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (IsAudioDisabledNow())
        return SoundChannel();
    if (!m_Sound.IsValid())
        LoadFMODSound();
    // The load just above may have opened nothing, so the channel is checked before setDelay is
    // called on it.
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (startTime != 0 && channel.IsValid())
    {
        const int result = channel->setDelay(AudioKit::kDelayTypeDSPClockStart, Tavix_HiWord(startTime), Tavix_LoWord(startTime));
        ReportAudioKitResult(result, kAudioClipSourcePath, __LINE__,
                             "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Tavix_HiWord(startTime), Tavix_LoWord(startTime))");
    }
    return channel;
}

void SampleClip::ReleaseHandleIfSame(const SoundHandle& handle)
{
    // Dropped only when both handles share their data, so a clip that has since opened another
    // sound keeps it.
    if (m_Sound.SharesDataWith(handle))
        m_Sound.Release();
}
