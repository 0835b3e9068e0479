#pragma once

#include <memory>
#include <string>

#include "Platform/Media/MediaTypes.h"

struct MediaDemuxer;

// Decodes the first video track of a file in presentation order into BGRA pictures. One thread at a
// time; the reader may be made on one thread and used on another.
class MediaVideoReader
{
public:
    ~MediaVideoReader();
    MediaVideoReader(const MediaVideoReader&) = delete;
    MediaVideoReader& operator=(const MediaVideoReader&) = delete;

    // Null with a reason when the file cannot be opened, has no video track or no decoder for it.
    static std::unique_ptr<MediaVideoReader> Open(const std::string& path, std::string& error);

    // The next picture; false at the end of the track or when the data stops decoding.
    bool ReadNext(MediaPicture& picture);
    // Positions the reader so that the next picture is the last key picture at or before seconds.
    bool Seek(double seconds);
    int Width() const;
    int Height() const;

private:
    MediaVideoReader() = default;
    bool Convert(const struct AVFrame& frame, MediaPicture& picture);

    std::unique_ptr<MediaDemuxer> m_Demuxer;
    struct SwsContext* m_Scaler = nullptr;
    struct AVFrame* m_Converted = nullptr;
};
