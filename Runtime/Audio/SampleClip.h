#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Audio/StreamedResource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundHandle.h"
#include "Runtime/Objects/NamedObject.h"

// The base of sampled sound assets: the stored description of the sound, where its encoded bytes lie
// (m_Resource) and the handle of the kit sound the SoundManager opens for it. AudioClip stores the
// fields; SampleClip alone stores only its name. Main thread unless stated.
//
// Compression formats (m_CompressionFormat) this engine writes: 0 PCM, 1 Vorbis, 2 MP3 (MPEG audio).
// Formats 4, 5 and 8 open with the hardware base mode; 7 is a format whose decoder keeps an encoder
// delay of 2112 frames (loop points skip it); the content builder writes neither.
class SampleClip : public NamedObject
{
    TAVIX_DECLARE_OBJECT(SampleClip, NamedObject)

public:
    enum LoadType : int
    {
        kDecompressOnLoad = 0,
        kCompressedInMemory = 1,
        kStreaming = 2,
    };
    enum CompressionFormat : int
    {
        kCompressionPCM = 0,
        kCompressionVorbis = 1,
        kCompressionMP3 = 2,
    };

    SampleClip(MemoryLabel label, ObjectCreationMode mode);
    ~SampleClip() override;
    void CleanupBeforeDestroy() override;

    // 0 none, 1 loading, 2 loading sub-sound, 3 loaded, 4 failed; 0 when audio is disabled.
    virtual int GetLoadState() const;

    void LoadFMODSound();
    bool LoadAudioData();
    bool UnloadAudioData();
    // An empty channel when audio is disabled. startTime: the DSP clock sample the channel starts at (0: now).
    SoundChannel CreateChannel(bool paused, uint64_t startTime = 0);
    void ReleaseHandleIfSame(const SoundHandle& handle);
    // The reload of a clip registered as modified that preloads (the sound manager's exit of play mode).
    virtual void RevertModifiedClip();

    unsigned CalculateFMODMode() const;
    unsigned GetSoundHandleFlags() const;

    int GetCompressionFormat() const { return m_CompressionFormat; }
    const StreamedResource& GetResource() const { return m_Resource; }
    virtual int GetFrequency() const { return m_Frequency; }
    virtual float GetLength() const { return m_Length; }
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    const SoundHandle& GetSoundHandle() const { return m_Sound; }
    SoundListLink& GetModifiedClipLink() { return m_ModifiedClipLink; }

    // Set by the content builder and tests.
    void SetResource(const StreamedResource& resource) { m_Resource = resource; }
    void SetFormat(int frequency, int channels, int bitsPerSample, float length, int compressionFormat)
    {
        m_Frequency = frequency;
        m_Channels = channels;
        m_BitsPerSample = bitsPerSample;
        m_Length = length;
        m_CompressionFormat = compressionFormat;
    }
    void SetLoadType(int loadType) { m_LoadType = loadType; }
    void SetPreloadAudioData(bool preload) { m_PreloadAudioData = preload; }
    void SetLoadInBackground(bool background) { m_LoadInBackground = background; }
    void SetTrackerFormat(bool tracker) { m_IsTrackerFormat = tracker; }
    void SetSubsoundIndex(int index) { m_SubsoundIndex = index; }
    int GetChannels() const { return m_Channels; }
    int GetLoadType() const { return m_LoadType; }
    bool IsLegacy3D() const { return m_Legacy3D; }
    void SetLegacy3D(bool legacy3D) { m_Legacy3D = legacy3D; }
    // Channels audio sources started on this clip (the sound layer may read it from elsewhere).
    void IncrementStartedChannels() { m_StartedChannels.fetch_add(1, std::memory_order_seq_cst); }
    uint32_t GetStartedChannels() const { return m_StartedChannels.load(std::memory_order_relaxed); }

protected:
    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0.0f;
    int m_LoadType = kDecompressOnLoad;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = kCompressionPCM;
    SoundHandle m_Sound;
    SoundListLink m_ModifiedClipLink;
    std::atomic<uint32_t> m_StartedChannels{0};
};

// Whether audio is off: no manager, or its "m_DisableAudio".
bool IsAudioDisabledNow();
