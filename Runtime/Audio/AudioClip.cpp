/*
 * Stores, loads, reloads and frees the sound behind a clip. A preloaded clip takes one of two
 * paths: OnAfterLoadThreaded opens the sound into m_PendingInstance and OnAfterLoad hands it to
 * the SoundManager, or, without the threaded step, OnAfterLoad calls ReloadSound. ReloadSound
 * releases the old handle and then asks CreateSound for a new one. CreateSound picks the source:
 * the clip's resource, or, when a legacy record exists, its data stream, movie or script
 * callbacks. Whichever path runs, the result ends up in m_Sound.
 */
#include "Runtime/Audio/AudioClip.h"

#include "Runtime/Audio/AudioDataStream.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(AudioClip, 83)

namespace
{
// OnAfterLoad's mode bit saying the loading thread already ran OnAfterLoadThreaded.
constexpr int kCreateStateHasSound = 0;
constexpr const char* kAudioClipSourcePath = "Runtime/Audio/AudioClip";
} // namespace

AudioClip::AudioClip(MemoryLabel label, ObjectCreationMode mode) : SampleClip(label, mode) {}

AudioClip::~AudioClip()
{
    // An instance still pending here was opened on the loading thread but not yet taken by
    // OnAfterLoad, so the clip still owns it.
    if (m_PendingInstance != nullptr)
        DestroySoundInstance(m_PendingInstance);
    m_PendingInstance = nullptr;
    if (m_Legacy != nullptr)
    {
        // CleanupBeforeDestroy sets this pointer to null after freeing the stream, so the two
        // places do not free it twice.
        if (m_Legacy->dataStream != nullptr)
            TAVIX_DELETE(m_Legacy->dataStream, MemoryLabel::Audio);
        TAVIX_DELETE(m_Legacy, MemoryLabel::NewDelete);
    }
}

template <class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    // The order of the calls and the align steps make up the stored layout. Both runs of bools are
    // followed by an align, so a field added between them changes where the later ones are read
    // from.
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    TransferAlign(transfer);
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    TransferAlign(transfer);
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(AudioClip)
TAVIX_IMPLEMENT_JSON_TRANSFER(AudioClip)

AudioClip::LegacyData& AudioClip::MakeLegacyData()
{
    // The record is made once and kept until the destructor. Its presence alone moves GetLength,
    // GetFrequency and CreateSound onto their legacy branches, so make it just for clips that need
    // it.
    if (m_Legacy == nullptr)
        m_Legacy = TAVIX_NEW(LegacyData, MemoryLabel::NewDelete);
    return *m_Legacy;
}

void AudioClip::CleanupBeforeDestroy()
{
    // The sound goes before the stream, because a sound made from a data stream reads its bytes
    // from there.
    ReleaseSound();
    if (m_Legacy != nullptr && m_Legacy->dataStream != nullptr)
    {
        TAVIX_DELETE(m_Legacy->dataStream, MemoryLabel::Audio);
        m_Legacy->dataStream = nullptr;
    }
    Super::CleanupBeforeDestroy();
}

void AudioClip::OnAfterLoadThreaded()
{
    const AudioManager* audio = GetAudioManagerPtr();
    // Streaming clips, clips without preload and clips without a resource source open nothing
    // here. m_PendingInstance then keeps its value, normally null.
    if ((audio != nullptr && audio->IsAudioDisabled()) || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty())
        return;
    // An instance left from an earlier load is destroyed first, since the pointer is about to be
    // overwritten.
    if (m_PendingInstance != nullptr)
        DestroySoundInstance(m_PendingInstance);
    m_PendingInstance = nullptr;
    core::string path;
    // The range check has to come before the casts below, which narrow size and offset to 32 bits.
    // On failure the pending pointer stays null and OnAfterLoad has nothing to integrate.
    if (!ResolveResourceFileRangePath(m_Resource.m_Source, path) || !ResourceRangeFitsKit(m_Resource))
        return;
    CreateFMODSound(path.c_str(), CalculateFMODMode(), this, static_cast<unsigned>(m_Resource.m_Size),
                    static_cast<unsigned>(m_Resource.m_Offset), nullptr, &m_PendingInstance);
}

void AudioClip::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // With the threaded bit set and nothing pending, neither branch runs and the clip ends its
    // load without a sound.
    if ((modeFlags & kAfterLoadThreaded) != 0 && m_PendingInstance != nullptr)
    {
        // Ownership moves out of the member before the handover, so the destructor cannot destroy
        // an instance the manager has been given. Without a manager it is destroyed on the spot.
        SoundHandle::Instance* instance = m_PendingInstance;
        m_PendingInstance = nullptr;
        if (SoundManager* manager = GetSoundManager())
            m_Sound = manager->IntegrateFMODSound(instance, m_Resource, GetSoundHandleFlags(), m_SubsoundIndex,
                                                  SoundHandle::kLoadStateLoading);
        else
            DestroySoundInstance(instance);
        return;
    }
    if ((modeFlags & kAfterLoadThreaded) == 0 && m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}

int AudioClip::GetFrequency() const
{
    // A legacy clip reports the rate of its live sound; until it has one, the stored value is
    // used.
    if (m_Legacy != nullptr && m_Sound.IsValid())
        return static_cast<int>(m_Sound->GetFrequency());
    return m_Frequency;
}

// The result is in seconds. A movie clip has no known end and reports 0, while other legacy clips
// convert the sound's milliseconds, so 2500 becomes 2.5.
float AudioClip::GetLength() const
{
    if (m_Legacy == nullptr)
        return m_Length;
    if (m_Legacy->movieSource != nullptr)
        return 0.0f;
    return m_Sound->GetLengthMS() * 0.001f;
}

bool AudioClip::ReloadSound()
{
    // With audio disabled the present handle is left alone. Past this point the old sound is gone
    // even if making the new one fails.
    if (IsAudioDisabledNow())
        return false;
    ReleaseSound();
    m_Sound = CreateSound();
    if (!m_Sound.IsValid())
        return false;
    if (m_Legacy != nullptr)
        m_Legacy->createState = kCreateStateHasSound;
    return true;
}

void AudioClip::ReleaseSound()
{
    m_Sound.Release();
    // Dropping the handle is enough for clips without a resource source; the others are also
    // unloaded from the manager.
    if (!m_Resource.m_Source.empty() && GetAudioManagerPtr() != nullptr)
    {
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(this);
    }
}

SoundHandle AudioClip::CreateSound()
{
    if (IsAudioDisabledNow())
        return SoundHandle();
    SoundManager* manager = GetSoundManager();
    AudioManager* audio = GetAudioManagerPtr();
    // Clips without a legacy record load from their resource. The legacy branches below use the
    // manager directly, so they are skipped when there is none.
    if (m_Legacy == nullptr || manager == nullptr)
    {
        LoadFMODSound();
        return m_Sound;
    }
    LegacyData& legacy = *m_Legacy;
    if (legacy.externalSource)
    {
        if (legacy.dataStream != nullptr)
        {
            // A stream that is not played while downloading needs its whole data first. Until then
            // the caller gets an empty handle, ReloadSound returns false, and it has to be called
            // again once the stream is done.
            if (!legacy.streamed && !legacy.dataStream->IsDone())
                return SoundHandle();
            SoundHandle::Instance* instance = audio->CreateStreamSound(legacy.dataStream, legacy.audioType, legacy.sampleFormat,
                                                                       m_Frequency, m_Channels, legacy.streamed, legacy.compressed, this);
            m_Sound = manager->GetHandleFromFMODSound(instance, 0, this);
            // If the manager gave no valid handle for the instance, nothing else refers to it, so
            // it is destroyed here.
            if (!m_Sound.IsValid() && instance != nullptr)
                DestroySoundInstance(instance);
        }
        else if (legacy.movieSource != nullptr)
        {
            SoundHandle::Instance* instance = audio->CreateMovieSound(this);
            m_Sound = manager->GetHandleFromFMODSound(instance, 0, this);
            if (!m_Sound.IsValid() && instance != nullptr)
                DestroySoundInstance(instance);
        }
        return m_Sound;
    }
    if (legacy.scriptSource)
    {
        AudioKit::CreateSoundExInfo exinfo = {};
        exinfo.size = AudioKit::kCreateSoundExInfoSize;
        // The length is in bytes at 4 per float sample: 2 channels of 44100 samples give 352800.
        // The product is formed in 64 bits, and InitScriptSource has already refused totals that
        // do not fit 32.
        exinfo.length = static_cast<unsigned>(static_cast<uint64_t>(m_Channels) * 4u * static_cast<uint64_t>(legacy.lengthSamples));
        exinfo.numChannels = m_Channels;
        exinfo.defaultFrequency = m_Frequency;
        exinfo.format = legacy.sampleFormat;
        exinfo.suggestedSoundType = legacy.audioType;
        exinfo.pcmReadCallback = &AudioClip::ScriptPCMReadCallback;
        exinfo.pcmSetPositionCallback = &AudioClip::ScriptPCMSetPositionCallback;
        const unsigned mode = legacy.scriptStream ? 1234u : 1362u;
        // This local name is a reference to the member, not a copy, so a handle written through it
        // stays in the clip.
        SoundHandle& m_Sound = this->m_Sound;
        TAVIX_AUDIO_KIT_CHECK(kAudioClipSourcePath, GetSoundManager()->CreateSoundInternal (GetName(), mode, &exinfo, m_Sound, 0, this));
        return m_Sound;
    }
    LoadFMODSound();
    return m_Sound;
}

void AudioClip::ReloadFromDisk()
{
    // The clip leaves the list even when it is not persistent and has no file to be read from.
    m_ModifiedClipLink.RemoveFromList();
    if (!IsPersistent())
        return;
    if (PersistentManager* persistent = GetPersistentManagerPtr())
        persistent->ReloadFromDisk(*this);
}
