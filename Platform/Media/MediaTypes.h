#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the media layer hands out: decoded pictures and what a probe of a file found. Plain data, any
// thread.

// One decoded picture: tightly packed 32-bit BGRA rows, top row first.
struct MediaPicture
{
    int width = 0;
    int height = 0;
    // Presentation time, seconds.
    double time = 0.0;
    std::vector<uint8_t> bgra;
};
using MediaPictureRef = std::shared_ptr<const MediaPicture>;

// The tracks of a file and their shape.
struct MediaAssetInfo
{
    bool hasVideo = false;
    bool hasAudio = false;
    // Natural size of the first video track, pixels (0 without one).
    int videoWidth = 0;
    int videoHeight = 0;
    // Seconds; negative when the file does not say.
    double duration = -1.0;
    // A decoder exists for every track the file is played by.
    bool playable = false;
};

// True when the decoder libraries are loaded and answer their version.
bool MediaLibrariesAvailable();
