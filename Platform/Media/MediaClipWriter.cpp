/*
 * Encodes BGRA pictures and mono 16-bit samples with libavcodec and muxes them into one Matroska
 * file. Open builds the muxer, the encoders and their streams in a fresh state object and ends by
 * writing the header. WriteVideo and WriteAudio then fill the same shared frame in turn and pass
 * it to the state's Encode, which moves finished packets into the file. Close flushes both
 * encoders, writes the trailer and drops the state. The write calls use the state unchecked, so
 * Open comes first; a failed write sets a flag that refuses later writes and makes Close return
 * false.
 */
#include "Platform/Media/MediaClipWriter.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "Platform/Media/MediaDemuxer.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace
{
constexpr int kBytesPerPixel = 4;
constexpr int kCompressedBitRate = 2000000;
// Pictures between key pictures: with 12, a seek in the clip has key pictures near 0, 12, 24 and
// so on to land on.
constexpr int kCompressedKeyInterval = 12;
// Alignment in bytes asked for the rows of the scaler's input frame.
constexpr int kScalerAlignment = 64;
} // namespace

// Owns the libav objects of one file being written. Open can return early at any step, because the
// destructor releases whatever had been made by then.
struct MediaClipWriterState
{
    MediaClipWriter::Settings settings;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* source = nullptr; // the compressed codec's pictures before conversion
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int64_t videoOrder = 0; // decode stamps: the write order
    // Samples written so far, which is also the stamp of the next audio frame, as the audio time
    // base is one sample.
    int64_t audioSamples = 0;
    // Asked stamps of compressed pictures whose packets have not come out yet, in write order:
    // WriteVideo pushes one per picture, Encode pops one per video packet.
    std::deque<int64_t> shownStamps;
    // Close flushes and writes the trailer only when this is set: a trailer needs a header before
    // it.
    bool headerWritten = false;
    bool failed = false;

    // The libav free functions used here accept null, so a half-built state is fine.
    ~MediaClipWriterState()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_frame_free(&source);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr)
        {
            // The muxer context does not close its output file itself, and the handle hangs on it,
            // so the file is closed first.
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Sends frame (null: flush) and writes what comes out; stamps of the video track's packets become
    // decode order while the picture's own stamp stays its presentation time.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* input)
    {
        // A null input puts the encoder into draining; after that it takes no more frames.
        if (avcodec_send_frame(codec, input) < 0)
            return false;
        // One frame may yield no packet or several, so packets are taken until the encoder asks
        // for more input (EAGAIN) or is drained (EOF). Both mean success.
        for (;;)
        {
            const int status = avcodec_receive_packet(codec, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return true;
            if (status < 0)
                return false;
            if (codec == video && settings.codec == MediaClipWriter::VideoCodec::Compressed)
            {
                // No reordering: decode stamps run in write order at or before the shown stamps, so
                // shown stamps may go backwards. (The lossless codec's file stores decode stamps only.)
                // The encoder wants rising stamps: it got the write order, the file gets the asked ones.
                const int64_t order = packet->pts;
                // The encoder makes no B-frames, so packets leave in the order pictures went in
                // and the front stamp belongs to this packet.
                if (!shownStamps.empty())
                {
                    packet->pts = shownStamps.front();
                    shownStamps.pop_front();
                }
                // Pictures written with stamps 0, 500, 200 leave the encoder as 0, 1, 2. They get
                // presentation stamps 0, 500, 200 and decode stamps min(0, 0) = 0, min(500, 1) = 1
                // and min(200, 2) = 2.
                packet->dts = std::min<int64_t>(packet->pts, order);
            }
            // Writing the header may replace the stream's time base, so stamps are converted from
            // the codec's. With a timeBase of 30 and a stream counting milliseconds, stamp 30
            // becomes 1000.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, so it can be
            // reused without an unref. It may hold packets back to interleave the two tracks.
            if (av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }
};

MediaClipWriter::MediaClipWriter() = default;

// Defined here, where the state is a complete type. Without a Close before it, the file ends with
// no trailer and the encoders are not flushed.
MediaClipWriter::~MediaClipWriter() = default;

bool MediaClipWriter::Open(const std::string& path, const Settings& settings, std::string& error)
{
    // A second Open discards the earlier state the same way the destructor does, without finishing
    // its file.
    m_State = std::make_unique<MediaClipWriterState>();
    MediaClipWriterState& state = *m_State;
    state.settings = settings;
    if (avformat_alloc_output_context2(&state.format, nullptr, "matroska", path.c_str()) < 0 || state.format == nullptr)
    {
        error = "no Matroska muxer";
        return false;
    }
    if (settings.codec != VideoCodec::None)
    {
        const bool lossless = settings.codec == VideoCodec::Lossless;
        const AVCodec* encoder = avcodec_find_encoder(lossless ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_MPEG4);
        if (encoder == nullptr || settings.width <= 0 || settings.height <= 0 || settings.timeBase <= 0)
        {
            error = "no video encoder or no size";
            return false;
        }
        state.video = avcodec_alloc_context3(encoder);
        state.video->width = settings.width;
        state.video->height = settings.height;
        state.video->time_base = AVRational{1, settings.timeBase};
        // The lossless encoder takes BGRA as it is; the compressed one makes WriteVideo convert
        // each picture first.
        state.video->pix_fmt = lossless ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P;
        if (!lossless)
        {
            state.video->bit_rate = kCompressedBitRate;
            state.video->gop_size = kCompressedKeyInterval;
            // Encode pairs packets with shownStamps by order alone, so reordering in the encoder
            // would give pictures each other's stamps.
            state.video->max_b_frames = 0;
        }
        // Such containers keep the codec's setup data in the track header instead of in the
        // packets. The encoder must know before it is opened.
        if (state.format->oformat->flags & AVFMT_GLOBALHEADER)
            state.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(state.video, encoder, nullptr) < 0)
        {
            error = "cannot open the video encoder";
            return false;
        }
        state.videoStream = avformat_new_stream(state.format, nullptr);
        // Copied after the encoder is opened, since opening fills in the setup data that the
        // header needs.
        avcodec_parameters_from_context(state.videoStream->codecpar, state.video);
        if (!lossless)
        {
            // Shown stamps may differ from decode stamps, as with reordered pictures.
            state.videoStream->codecpar->video_delay = 1;
        }
        state.videoStream->time_base = state.video->time_base;
    }
    if (settings.audioRate > 0)
    {
        const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        state.audio = avcodec_alloc_context3(encoder);
        state.audio->sample_rate = settings.audioRate;
        state.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&state.audio->ch_layout, 1);
        state.audio->time_base = AVRational{1, settings.audioRate};
        if (avcodec_open2(state.audio, encoder, nullptr) < 0)
        {
            error = "cannot open the audio encoder";
            return false;
        }
        state.audioStream = avformat_new_stream(state.format, nullptr);
        avcodec_parameters_from_context(state.audioStream->codecpar, state.audio);
        state.audioStream->time_base = state.audio->time_base;
    }
    state.frame = av_frame_alloc();
    state.packet = av_packet_alloc();
    // The file is created only now, so settings refused above leave no empty file behind.
    int status = avio_open(&state.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (status < 0)
    {
        error = "cannot write " + path + ": " + MediaErrorText(status);
        return false;
    }
    status = avformat_write_header(state.format, nullptr);
    if (status < 0)
    {
        error = "cannot write the header: " + MediaErrorText(status);
        return false;
    }
    state.headerWritten = true;
    return true;
}

bool MediaClipWriter::WriteVideo(const uint8_t* bgra, int64_t stamp)
{
    MediaClipWriterState& state = *m_State;
    if (state.video == nullptr || state.failed)
        return false;
    AVFrame* frame = state.frame;
    // Drops the last call's buffer and resets the fields, which an audio frame may have set. The
    // encoder may still hold a reference to the old pixels, so a new buffer is taken instead of
    // writing over them.
    av_frame_unref(frame);
    frame->format = state.video->pix_fmt;
    frame->width = state.settings.width;
    frame->height = state.settings.height;
    // Format and size must be set before this call, which sizes the buffer from them. The return
    // expression sets the flag and yields false in one go.
    if (av_frame_get_buffer(frame, 0) < 0)
        return !(state.failed = true);
    const int rowBytes = state.settings.width * kBytesPerPixel;
    if (state.video->pix_fmt == AV_PIX_FMT_BGRA)
    {
        // Row by row, because the frame's rows may be longer than the packed input rows.
        for (int y = 0; y < frame->height; ++y)
            std::memcpy(frame->data[0] + static_cast<ptrdiff_t>(frame->linesize[0]) * y, bgra + static_cast<ptrdiff_t>(rowBytes) * y, static_cast<size_t>(rowBytes));
    }
    else
    {
        // Size stays the same and only the pixel format changes. The context is made on the first
        // picture and reused while the parameters match.
        state.scaler = sws_getCachedContext(state.scaler, frame->width, frame->height, AV_PIX_FMT_BGRA, frame->width, frame->height,
                                            state.video->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // The scaler's vector code may read past a row: it reads from an aligned, padded copy.
        if (state.source == nullptr)
        {
            // Made once and kept: the size comes from the settings, which do not change while the
            // file is open.
            state.source = av_frame_alloc();
            state.source->format = AV_PIX_FMT_BGRA;
            state.source->width = frame->width;
            state.source->height = frame->height;
            if (av_frame_get_buffer(state.source, kScalerAlignment) < 0)
                return !(state.failed = true);
        }
        for (int y = 0; y < frame->height; ++y)
            std::memcpy(state.source->data[0] + static_cast<ptrdiff_t>(state.source->linesize[0]) * y, bgra + static_cast<ptrdiff_t>(rowBytes) * y,
                        static_cast<size_t>(rowBytes));
        if (state.scaler == nullptr ||
            sws_scale(state.scaler, state.source->data, state.source->linesize, 0, frame->height, frame->data, frame->linesize) != frame->height)
            return !(state.failed = true);
    }
    // The encoder sees the running count as its stamp, and the asked stamp waits in the queue
    // until Encode puts it on the packet.
    if (state.settings.codec == VideoCodec::Compressed)
    {
        state.shownStamps.push_back(stamp);
        frame->pts = state.videoOrder;
    }
    else
    {
        frame->pts = stamp;
    }
    ++state.videoOrder;
    if (!state.Encode(state.video, state.videoStream, frame))
        state.failed = true;
    return !state.failed;
}

bool MediaClipWriter::WriteAudio(const int16_t* samples, size_t count)
{
    MediaClipWriterState& state = *m_State;
    if (state.audio == nullptr || state.failed)
        return false;
    // PCM takes frames of any size; one per call keeps the stamps simple.
    AVFrame* frame = state.frame;
    av_frame_unref(frame);
    frame->format = AV_SAMPLE_FMT_S16;
    frame->nb_samples = static_cast<int>(count);
    frame->sample_rate = state.audio->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &state.audio->ch_layout);
    // An empty block counts as a failed write, and the flag then stops later writes too.
    if (count == 0 || av_frame_get_buffer(frame, 0) < 0)
        return !(state.failed = true);
    std::memcpy(frame->data[0], samples, count * sizeof(int16_t));
    // At 48000 Hz, a second block after one of 480 samples is stamped 480, which is 10 ms.
    frame->pts = state.audioSamples;
    state.audioSamples += static_cast<int64_t>(count);
    if (!state.Encode(state.audio, state.audioStream, frame))
        state.failed = true;
    return !state.failed;
}

bool MediaClipWriter::Close()
{
    // True after an earlier Close as well, since that call drops the state: a second Close returns
    // false.
    if (m_State == nullptr)
        return false;
    MediaClipWriterState& state = *m_State;
    bool ok = state.headerWritten && !state.failed;
    if (state.headerWritten)
    {
        // Encode stands left of the && so that the flush runs even when an earlier step has
        // failed.
        if (state.video != nullptr)
            ok = state.Encode(state.video, state.videoStream, nullptr) && ok;
        if (state.audio != nullptr)
            ok = state.Encode(state.audio, state.audioStream, nullptr) && ok;
        ok = av_write_trailer(state.format) >= 0 && ok;
    }
    // Closes the file and frees the encoders, after the trailer has gone out through them.
    m_State.reset();
    return ok;
}
