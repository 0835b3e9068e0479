#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Media/MediaClipWriter.h"

// Short movie files the tests write themselves: each picture one known colour, shown from a known
// stamp; optionally a tone on a mono audio track.
namespace MovieClips
{
constexpr int kWidth = 16;
constexpr int kHeight = 8;
constexpr int kToneRate = 44100;
constexpr double kToneHz = 440.0;
constexpr double kToneAmplitude = 0.5;

// BGRA of picture i: distinct primaries and mixes, so a read-back names the picture.
inline std::array<uint8_t, 4> ColorOf(size_t i)
{
    static constexpr std::array<std::array<uint8_t, 4>, 8> kColours{{{0, 0, 255, 255},
                                                                     {0, 255, 0, 255},
                                                                     {255, 0, 0, 255},
                                                                     {0, 255, 255, 255},
                                                                     {255, 0, 255, 255},
                                                                     {255, 255, 0, 255},
                                                                     {255, 255, 255, 255},
                                                                     {64, 128, 192, 255}}};
    return kColours[i % kColours.size()];
}

struct ClipSpec
{
    // Stamps in milliseconds, one picture each (empty: no video track).
    std::vector<int64_t> stampsMs;
    // Seconds of tone on the audio track (0: no audio track).
    double toneSeconds = 0.0;
    MediaClipWriter::VideoCodec codec = MediaClipWriter::VideoCodec::Lossless;
    int width = kWidth;
    int height = kHeight;
    // The picture's lower half in the next picture's colour: shows which way up a picture arrives.
    bool lowerHalfNext = false;
};

// Writes the clip; answers the writer's error text, empty on success.
inline std::string Write(const std::string& path, const ClipSpec& spec)
{
    MediaClipWriter::Settings settings;
    settings.codec = spec.stampsMs.empty() ? MediaClipWriter::VideoCodec::None : spec.codec;
    settings.width = spec.width;
    settings.height = spec.height;
    settings.audioRate = spec.toneSeconds > 0.0 ? kToneRate : 0;
    MediaClipWriter writer;
    std::string error;
    if (!writer.Open(path, settings, error))
        return error;
    std::vector<uint8_t> picture(static_cast<size_t>(spec.width * spec.height * 4));
    for (size_t i = 0; i < spec.stampsMs.size(); ++i)
    {
        const size_t lowerHalf = spec.lowerHalfNext ? picture.size() / 2 : picture.size();
        for (size_t p = 0; p < picture.size(); p += 4)
        {
            const std::array<uint8_t, 4> colour = ColorOf(p < lowerHalf ? i : i + 1);
            std::copy(colour.begin(), colour.end(), picture.begin() + static_cast<ptrdiff_t>(p));
        }
        if (!writer.WriteVideo(picture.data(), spec.stampsMs[i]))
            return "video write failed";
    }
    if (spec.toneSeconds > 0.0)
    {
        std::vector<int16_t> tone(static_cast<size_t>(spec.toneSeconds * kToneRate));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<int16_t>(std::lround(32767.0 * kToneAmplitude * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(i) / kToneRate)));
        if (!writer.WriteAudio(tone.data(), tone.size()))
            return "audio write failed";
    }
    return writer.Close() ? std::string() : std::string("close failed");
}

// Stamps 0, step, 2 step ... for count pictures.
inline std::vector<int64_t> EvenStamps(size_t count, int64_t stepMs)
{
    std::vector<int64_t> stamps;
    for (size_t i = 0; i < count; ++i)
        stamps.push_back(static_cast<int64_t>(i) * stepMs);
    return stamps;
}

// Cuts a file to keep bytes of it.
inline void Truncate(const std::string& path, uintmax_t keep)
{
    std::filesystem::resize_file(path, keep);
}

// A folder of the test's own, removed with it.
struct ScratchFolder
{
    std::filesystem::path path;
    explicit ScratchFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
};
} // namespace MovieClips
