/*
 * Turns the frames of a file's video track into tightly packed BGRA pictures. Open wraps a
 * MediaDemuxer, ReadNext pulls frames from it until Convert accepts one, and then adds the frame's
 * time. Convert copies BGRA frames directly and sends other formats through a cached scaler and a
 * padded frame, both kept between calls.
 */
#include "Platform/Media/MediaVideoReader.h"

#include <cstring>

#include "Platform/Media/MediaDemuxer.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace
{
constexpr int kBytesPerPixel = 4;
// Row alignment of the scaler's own frame (the widest vector code's).
constexpr int kScalerAlignment = 64;

// Lets ReadNext release its frame on each way out.
struct FrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
} // namespace

MediaVideoReader::~MediaVideoReader()
{
    av_frame_free(&m_Converted);
    sws_freeContext(m_Scaler);
}

std::unique_ptr<MediaVideoReader> MediaVideoReader::Open(const std::string& path, std::string& error)
{
    std::unique_ptr<MediaDemuxer> demuxer = MediaDemuxer::Open(path, AVMEDIA_TYPE_VIDEO, error);
    if (demuxer == nullptr)
        return nullptr;
    if (demuxer->codec->width <= 0 || demuxer->codec->height <= 0)
    {
        error = "the video track of " + path + " has no size";
        return nullptr;
    }
    // The constructor is private, which rules out make_unique here.
    std::unique_ptr<MediaVideoReader> reader(new MediaVideoReader());
    reader->m_Demuxer = std::move(demuxer);
    return reader;
}

int MediaVideoReader::Width() const
{
    // The decoder's current size, which can change inside a stream; a picture carries its own
    // size.
    return m_Demuxer->codec->width;
}

int MediaVideoReader::Height() const
{
    return m_Demuxer->codec->height;
}

bool MediaVideoReader::ReadNext(MediaPicture& picture)
{
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    // A frame that cannot be converted is skipped and does not end the track.
    while (frame != nullptr && m_Demuxer->NextFrame(frame.get()))
    {
        if (Convert(*frame, picture))
        {
            picture.time = m_Demuxer->FrameSeconds(frame.get());
            return true;
        }
        av_frame_unref(frame.get());
    }
    return false;
}

bool MediaVideoReader::Convert(const AVFrame& frame, MediaPicture& picture)
{
    // A negative format means that the frame has no known pixel format.
    if (frame.width <= 0 || frame.height <= 0 || frame.format < 0)
        return false;
    picture.width = frame.width;
    picture.height = frame.height;
    const size_t rowBytes = static_cast<size_t>(frame.width) * kBytesPerPixel;
    // A caller that passes the same picture again reuses its memory when the size has not grown.
    picture.bgra.resize(rowBytes * static_cast<size_t>(frame.height));
    if (frame.format == AV_PIX_FMT_BGRA)
    {
        // A decoder's linesize can be negative for images stored bottom-up, hence the signed row
        // offset.
        for (int y = 0; y < frame.height; ++y)
            std::memcpy(picture.bgra.data() + rowBytes * static_cast<size_t>(y), frame.data[0] + static_cast<ptrdiff_t>(frame.linesize[0]) * y, rowBytes);
        return true;
    }
    // The picture's size may change inside a stream: the cached scaler follows it.
    m_Scaler = sws_getCachedContext(m_Scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                    AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // A context that no longer matches has already been freed by the call above, so a null here
    // leaves nothing stale behind.
    if (m_Scaler == nullptr)
        return false;
    // The scaler's vector code may write past the end of a row: it writes into an aligned, padded
    // frame of its own, whose rows are then copied out.
    if (m_Converted == nullptr || m_Converted->width != frame.width || m_Converted->height != frame.height)
    {
        av_frame_free(&m_Converted);
        m_Converted = av_frame_alloc();
        if (m_Converted == nullptr)
            return false;
        m_Converted->format = AV_PIX_FMT_BGRA;
        m_Converted->width = frame.width;
        m_Converted->height = frame.height;
        if (av_frame_get_buffer(m_Converted, kScalerAlignment) < 0)
        {
            // Back to null, so that the next call allocates again and does not write into a frame
            // without a buffer.
            av_frame_free(&m_Converted);
            return false;
        }
    }
    if (sws_scale(m_Scaler, frame.data, frame.linesize, 0, frame.height, m_Converted->data, m_Converted->linesize) != frame.height)
        return false;
    // The rows differ in length: 10 pixels take 40 bytes in the picture but at least 64 in the
    // aligned frame.
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(picture.bgra.data() + rowBytes * static_cast<size_t>(y), m_Converted->data[0] + static_cast<ptrdiff_t>(m_Converted->linesize[0]) * y, rowBytes);
    return true;
}

bool MediaVideoReader::Seek(double seconds)
{
    return m_Demuxer->Seek(seconds);
}
