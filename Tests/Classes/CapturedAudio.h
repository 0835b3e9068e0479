/*
 * Loads a captured WAV into interleaved float samples and finds the output frames where sound
 * begins. SoundOnsets walks what ReadCapture returns, so a rejected file, left with zero channels,
 * yields no onsets.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The samples of a 32-bit float WAV file as the player's audio capture (--audio-capture) writes it.
struct CapturedAudio
{
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;

    size_t Frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
    bool Sounding(size_t frame) const
    {
        for (int c = 0; c < channels; ++c)
        {
            // Samples are interleaved, and one channel other than exactly zero makes the frame
            // sound. The frame must be below Frames(), as nothing here checks it.
            if (samples[frame * size_t(channels) + size_t(c)] != 0.0f)
                return true;
        }
        return false;
    }
};

inline CapturedAudio ReadCapture(const std::filesystem::path& path)
{
    constexpr size_t kHeaderBytes = 44;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    CapturedAudio audio;
    if (bytes.size() < kHeaderBytes || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0)
        return audio;
    uint16_t format = 0, channels = 0;
    uint32_t rate = 0;
    std::memcpy(&format, bytes.data() + 20, 2);
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    EXPECT_EQ(format, 3) << "float samples";
    audio.channels = channels;
    audio.rate = static_cast<int>(rate);
    // Everything after the fixed 44 bytes is taken as samples; the division drops an incomplete
    // last one, so 54 bytes give 2 samples.
    audio.samples.resize((bytes.size() - kHeaderBytes) / sizeof(float));
    std::memcpy(audio.samples.data(), bytes.data() + kHeaderBytes, audio.samples.size() * sizeof(float));
    return audio;
}

// Output frames of the capture where sound starts after silence (at least gap frames of it).
inline std::vector<size_t> SoundOnsets(const CapturedAudio& audio, size_t gap)
{
    std::vector<size_t> onsets;
    // Starting at gap lets sound in frame 0 count as an onset. With gap 3, sound returning after 2
    // silent frames continues the old one, after 3 it is new.
    size_t silent = gap;
    for (size_t frame = 0; frame < audio.Frames(); ++frame)
    {
        const bool sounding = audio.Sounding(frame);
        if (sounding && silent >= gap)
            onsets.push_back(frame);
        silent = sounding ? 0 : silent + 1;
    }
    return onsets;
}
