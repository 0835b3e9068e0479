/*
 * Probes a media file through FFmpeg: opens it, reads its stream parameters without decoding it
 * for playback, and sums them up as size, duration and playability. A true answer means the file
 * was readable, not that it can be played.
 */
#include "Platform/Media/MediaAsset.h"

#include "Platform/Media/MediaDemuxer.h"

bool MediaLibrariesAvailable()
{
    return avformat_version() != 0 && avcodec_version() != 0 && avutil_version() != 0;
}

bool MediaProbeFile(const std::string& path, MediaAssetInfo& info, std::string& error)
{
    MediaQuietLibraries();
    info = MediaAssetInfo{};
    AVFormatContext* format = nullptr;
    int status = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    // avformat_open_input frees the context itself on failure; from here on, each exit has to
    // close it.
    if (status < 0)
    {
        error = "cannot open " + path + ": " + MediaErrorText(status);
        return false;
    }
    status = avformat_find_stream_info(format, nullptr);
    if (status < 0 || format->nb_streams == 0)
    {
        error = "cannot read the streams of " + path + (status < 0 ? ": " + MediaErrorText(status) : std::string());
        avformat_close_input(&format);
        return false;
    }
    bool decodable = true;
    for (unsigned i = 0; i < format->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
        const bool audio = parameters->codec_type == AVMEDIA_TYPE_AUDIO;
        if (!video && !audio)
            continue;
        // One audio or video track without a decoder makes the whole file unplayable, even if the
        // others decode.
        if (avcodec_find_decoder(parameters->codec_id) == nullptr)
            decodable = false;
        if (video && !info.hasVideo)
        {
            info.hasVideo = true;
            info.videoWidth = parameters->width;
            info.videoHeight = parameters->height;
        }
        info.hasAudio = info.hasAudio || audio;
    }
    // Counted in AV_TIME_BASE units, microseconds: 2500000 gives 2.5 seconds. An unknown duration
    // keeps the default.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
    info.playable = decodable && (info.hasVideo || info.hasAudio);
    avformat_close_input(&format);
    return true;
}
