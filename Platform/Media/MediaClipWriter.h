#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct MediaClipWriterState;

// Writes short movie files: a video track of BGRA pictures (lossless, or a compressed codec as
// phones' files are), an optional mono 16-bit PCM audio track, in a Matroska file. For tests,
// benchmarks and fuzz seeds: clips with known pictures at known times.
class MediaClipWriter
{
public:
    enum class VideoCodec
    {
        None,       // an audio-only file
        Lossless,   // pictures come back exactly
        Compressed, // YUV 4:2:0 with motion prediction; colours come back near
    };

    struct Settings
    {
        VideoCodec codec = VideoCodec::Lossless;
        int width = 16;
        int height = 16;
        // Video stamps count in 1 / timeBase seconds.
        int timeBase = 1000;
        // 0: no audio track.
        int audioRate = 0;
    };

    MediaClipWriter();
    ~MediaClipWriter();
    MediaClipWriter(const MediaClipWriter&) = delete;
    MediaClipWriter& operator=(const MediaClipWriter&) = delete;

    bool Open(const std::string& path, const Settings& settings, std::string& error);
    // One picture of width x height BGRA pixels shown from stamp (in time-base units). With the
    // compressed codec stamps may go backwards (the decode order stays the write order); the lossless
    // one needs them rising.
    bool WriteVideo(const uint8_t* bgra, int64_t stamp);
    bool WriteAudio(const int16_t* samples, size_t count);
    // Flushes the encoders and writes the file's end; false when any write failed.
    bool Close();

private:
    std::unique_ptr<MediaClipWriterState> m_State;
};
