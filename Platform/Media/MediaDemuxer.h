#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <memory>
#include <string>

// Inside the media layer only: one opened file with the decoder of one of its tracks. Frames come out
// in decode order through NextFrame, which feeds packets of that track until the decoder gives one.
struct MediaDemuxer
{
    ~MediaDemuxer();

    // Null with a reason when the file does not open, has no track of the type or no decoder for it.
    static std::unique_ptr<MediaDemuxer> Open(const std::string& path, AVMediaType type, std::string& error);

    // The next decoded frame into frame; false at the end or when reading fails for good.
    bool NextFrame(AVFrame* frame);
    // Seconds of a frame's best-effort timestamp in the track's time base (0 when it has none).
    double FrameSeconds(const AVFrame* frame) const;
    bool Seek(double seconds);

    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    bool endOfInput = false;
};

// Silences the libraries' own console output (once per process).
void MediaQuietLibraries();
// A libav status as text.
std::string MediaErrorText(int status);
