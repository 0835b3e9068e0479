#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A sound source of the content as a bank of one sub-sound, ready to be appended to a ".resource"
// file, and the description its AudioClip stores.
struct ContentSound
{
    std::vector<uint8_t> bank;
    int frequency = 0;
    int channels = 0;
    int bitsPerSample = 0;
    float length = 0.0f;
    int compressionFormat = 0; // SampleClip::CompressionFormat
};

// WAV and AIFF (read with libsndfile, stored as 16-bit PCM), ".ogg" (Ogg Vorbis) and ".mp3" (MPEG
// audio), both copied as they are once the kit's decoder has read their layout. False with error
// for a file it cannot read or a format it does not take.
bool BuildContentSound(const std::string& path, ContentSound& sound, std::string& error);
