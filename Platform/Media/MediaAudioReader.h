#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MediaDemuxer;

// Decodes the first audio track of a file into mono signed 16-bit samples at a chosen rate (channels
// averaged, linear resampling). One thread at a time.
class MediaAudioReader
{
public:
    ~MediaAudioReader();
    MediaAudioReader(const MediaAudioReader&) = delete;
    MediaAudioReader& operator=(const MediaAudioReader&) = delete;

    // Null with a reason when the file cannot be opened or has no decodable audio track.
    static std::unique_ptr<MediaAudioReader> Open(const std::string& path, int outputRate, std::string& error);

    // Appends up to maxSamples samples; answers how many (0: the track is over).
    size_t Read(std::vector<int16_t>& out, size_t maxSamples);
    // Restarts at seconds (the last key packet before it; audio packets are all key packets).
    bool Seek(double seconds);

private:
    MediaAudioReader() = default;
    // Decodes the next frame into m_Pending; false at the end.
    bool DecodeMore();
    void Resample(const struct AVFrame& frame);

    std::unique_ptr<MediaDemuxer> m_Demuxer;
    std::vector<int16_t> m_Pending;
    size_t m_PendingRead = 0;
    int m_OutputRate = 0;
    // Position of the next output sample in input samples (the resampler's phase).
    double m_Phase = 0.0;
    float m_LastInput = 0.0f;
};
