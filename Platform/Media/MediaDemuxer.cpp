/*
 * Opens a media file with libavformat and decodes one of its tracks with libavcodec. Open finds
 * the track and its decoder, and NextFrame then pulls frames, reading packets only when the
 * decoder asks for them. FrameSeconds and Seek count from the same start stamp, so a time given by
 * one can be passed to the other. endOfInput links the calls: NextFrame sets it when reading
 * stops, and Seek clears it so that decoding can go on.
 */
#include "Platform/Media/MediaDemuxer.h"

#include <cmath>

std::string MediaErrorText(int status)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof(text));
    return text;
}

// Also cleans up after an Open that returned early, as each of these calls accepts a pointer that
// is still null.
MediaDemuxer::~MediaDemuxer()
{
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

void MediaQuietLibraries()
{
    // Our own messages say what failed; the libraries' console lines would only repeat it per packet.
    static const bool quiet = [] {
        // A static local is initialized once, even when several threads open files at the same
        // time.
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
}

std::unique_ptr<MediaDemuxer> MediaDemuxer::Open(const std::string& path, AVMediaType type, std::string& error)
{
    MediaQuietLibraries();
    auto demuxer = std::make_unique<MediaDemuxer>();
    int status = avformat_open_input(&demuxer->format, path.c_str(), nullptr, nullptr);
    if (status < 0)
    {
        error = "cannot open " + path + ": " + MediaErrorText(status);
        return nullptr;
    }
    status = avformat_find_stream_info(demuxer->format, nullptr);
    if (status < 0)
    {
        error = "cannot read the streams of " + path + ": " + MediaErrorText(status);
        return nullptr;
    }
    const AVCodec* decoder = nullptr;
    // The library picks the track and also returns the decoder for it, null if there is none.
    demuxer->streamIndex = av_find_best_stream(demuxer->format, type, -1, -1, &decoder, 0);
    if (demuxer->streamIndex < 0 || decoder == nullptr)
    {
        error = std::string(type == AVMEDIA_TYPE_VIDEO ? "no video track" : "no audio track") + " in " + path;
        return nullptr;
    }
    demuxer->codec = avcodec_alloc_context3(decoder);
    demuxer->packet = av_packet_alloc();
    if (demuxer->codec == nullptr || demuxer->packet == nullptr)
    {
        error = "out of memory";
        return nullptr;
    }
    avcodec_parameters_to_context(demuxer->codec, demuxer->format->streams[demuxer->streamIndex]->codecpar);
    // One thread: frames come in step with the caller, and the reader threads stay the only ones.
    demuxer->codec->thread_count = 1;
    status = avcodec_open2(demuxer->codec, decoder, nullptr);
    if (status < 0)
    {
        error = "cannot open the decoder: " + MediaErrorText(status);
        return nullptr;
    }
    return demuxer;
}

bool MediaDemuxer::NextFrame(AVFrame* frame)
{
    for (;;)
    {
        // The decoder is asked first, since one packet can hold several frames; a new packet is
        // read only on EAGAIN.
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0)
            return true;
        if (received == AVERROR_EOF)
            return false;
        if (received != AVERROR(EAGAIN))
            return false;
        if (endOfInput)
            return false;
        const int read = av_read_frame(format, packet);
        if (read < 0)
        {
            // End of input or a broken file: drain what the decoder holds.
            endOfInput = true;
            // A null packet starts draining: the next rounds return the frames still held, then
            // EOF.
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex)
        {
            // A packet that does not decode is skipped: the next one may.
            avcodec_send_packet(codec, packet);
        }
        // av_read_frame hands over a reference each time, so packets of other tracks are released
        // here too.
        av_packet_unref(packet);
    }
}

double MediaDemuxer::FrameSeconds(const AVFrame* frame) const
{
    const int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (stamp == AV_NOPTS_VALUE)
        return 0.0;
    const AVStream* stream = format->streams[streamIndex];
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Files that start past zero are played from their first stamp.
    if (start < 0)
        start = 0;
    // With a time base of 1/1000 and a start of 500, stamp 1500 gives (1500 - 500) / 1000 = 1
    // second.
    return static_cast<double>(stamp - start) * av_q2d(stream->time_base);
}

bool MediaDemuxer::Seek(double seconds)
{
    const AVStream* stream = format->streams[streamIndex];
    const double base = av_q2d(stream->time_base);
    // Written as a negation so that a NaN base is refused too; the division below needs a positive
    // one.
    if (!(base > 0.0) || !std::isfinite(seconds))
        return false;
    const int64_t start = stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0 ? stream->start_time : 0;
    // Negative times go to the start. With a base of 1/1000 and a start of 500, 1.0004 seconds
    // gives 500 + 1000 = 1500.
    const int64_t target = start + static_cast<int64_t>(std::floor((seconds < 0.0 ? 0.0 : seconds) / base));
    if (av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Drops frames held from the old position and ends draining, so a reader that had reached the
    // end can go on.
    avcodec_flush_buffers(codec);
    endOfInput = false;
    return true;
}
