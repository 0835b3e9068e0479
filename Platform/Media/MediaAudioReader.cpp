/*
 * Turns the audio track of a file into mono 16-bit samples at a rate chosen by the caller. Read
 * drains m_Pending and calls DecodeMore when it runs empty; DecodeMore pulls frames from the
 * demuxer, and Resample converts each into m_Pending. m_Phase and m_LastInput carry the resampling
 * position across frames, so frames must be fed in order, and Seek resets both.
 */
#include "Platform/Media/MediaAudioReader.h"

#include <algorithm>
#include <cmath>

#include "Platform/Media/MediaDemuxer.h"

namespace
{
constexpr float kSampleScale = 32767.0f;

struct FrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// One input sample of a frame, the channels averaged, in -1..1.
float MonoSample(const AVFrame& frame, int channels, int index)
{
    const AVSampleFormat format = static_cast<AVSampleFormat>(frame.format);
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        // Planar formats hold one channel per plane; packed ones interleave them in plane 0, so
        // stereo sample 3 sits at 6 and 7.
        const int plane = planar ? c : 0;
        const int at = planar ? index : index * channels + c;
        const uint8_t* data = frame.extended_data[plane];
        switch (av_get_packed_sample_fmt(format))
        {
        case AV_SAMPLE_FMT_U8: sum += (static_cast<float>(data[at]) - 128.0f) / 128.0f; break;
        case AV_SAMPLE_FMT_S16: sum += static_cast<float>(reinterpret_cast<const int16_t*>(data)[at]) / 32768.0f; break;
        case AV_SAMPLE_FMT_S32: sum += static_cast<float>(reinterpret_cast<const int32_t*>(data)[at]) / 2147483648.0f; break;
        case AV_SAMPLE_FMT_FLT: sum += reinterpret_cast<const float*>(data)[at]; break;
        case AV_SAMPLE_FMT_DBL: sum += static_cast<float>(reinterpret_cast<const double*>(data)[at]); break;
        // Other sample formats add nothing and come out as silence.
        default: break;
        }
    }
    const float mono = sum / static_cast<float>(channels);
    // Float input may exceed full scale or be NaN; bounding it here keeps the later conversion
    // within int16_t.
    return std::isfinite(mono) ? std::clamp(mono, -1.0f, 1.0f) : 0.0f;
}
} // namespace

MediaAudioReader::~MediaAudioReader() = default;

std::unique_ptr<MediaAudioReader> MediaAudioReader::Open(const std::string& path, int outputRate, std::string& error)
{
    std::unique_ptr<MediaDemuxer> demuxer = MediaDemuxer::Open(path, AVMEDIA_TYPE_AUDIO, error);
    if (demuxer == nullptr)
        return nullptr;
    // The output rate is a divisor in Resample, so zero must not get past this point.
    if (demuxer->codec->sample_rate <= 0 || demuxer->codec->ch_layout.nb_channels <= 0 || outputRate <= 0)
    {
        error = "the audio track of " + path + " has no rate or channels";
        return nullptr;
    }
    std::unique_ptr<MediaAudioReader> reader(new MediaAudioReader());
    reader->m_Demuxer = std::move(demuxer);
    reader->m_OutputRate = outputRate;
    return reader;
}

// Appends to out without clearing it. Fewer than maxSamples come back only when DecodeMore has no
// more to give; what is left in m_Pending waits for the next call.
size_t MediaAudioReader::Read(std::vector<int16_t>& out, size_t maxSamples)
{
    size_t written = 0;
    while (written < maxSamples)
    {
        if (m_PendingRead == m_Pending.size())
        {
            m_Pending.clear();
            m_PendingRead = 0;
            if (!DecodeMore())
                break;
            continue;
        }
        const size_t take = std::min(maxSamples - written, m_Pending.size() - m_PendingRead);
        out.insert(out.end(), m_Pending.begin() + static_cast<ptrdiff_t>(m_PendingRead), m_Pending.begin() + static_cast<ptrdiff_t>(m_PendingRead + take));
        m_PendingRead += take;
        written += take;
    }
    return written;
}

bool MediaAudioReader::DecodeMore()
{
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    while (frame != nullptr && m_Demuxer->NextFrame(frame.get()))
    {
        if (frame->nb_samples > 0 && frame->sample_rate > 0 && frame->ch_layout.nb_channels > 0)
        {
            Resample(*frame);
            // A short frame can yield no output when the step jumps over it: at step 2, one-sample
            // frames produce a sample only every second time. The loop then goes on to the next
            // frame.
            if (!m_Pending.empty())
                return true;
        }
        av_frame_unref(frame.get());
    }
    return false;
}

void MediaAudioReader::Resample(const AVFrame& frame)
{
    // Output sample k lies at input position m_Phase + k * step; between two inputs it is interpolated
    // linearly from the one before (the last of the previous frame at position -1).
    const double step = static_cast<double>(frame.sample_rate) / m_OutputRate;
    const int channels = frame.ch_layout.nb_channels;
    // With 4 input samples and a step of 1.5, outputs fall at 0, 1.5 and 3. The one at 1.5 has at
    // = 1 and fraction 0.5, halfway between samples 0 and 1.
    while (m_Phase < frame.nb_samples)
    {
        const int at = static_cast<int>(std::floor(m_Phase));
        const float fraction = static_cast<float>(m_Phase - at);
        const float before = at > 0 ? MonoSample(frame, channels, at - 1) : m_LastInput;
        const float after = MonoSample(frame, channels, at);
        const float value = before + (after - before) * fraction;
        m_Pending.push_back(static_cast<int16_t>(std::lround(value * kSampleScale)));
        m_Phase += step;
    }
    // Keeps the overshoot for the next frame: in that example the phase ends at 4.5 and carries
    // over 0.5, so the spacing stays even across the boundary.
    m_Phase -= frame.nb_samples;
    m_LastInput = MonoSample(frame, channels, frame.nb_samples - 1);
}

bool MediaAudioReader::Seek(double seconds)
{
    // Samples and interpolation state from the old position must not leak into the new one; the
    // first output then starts from silence.
    m_Pending.clear();
    m_PendingRead = 0;
    m_Phase = 0.0;
    m_LastInput = 0.0f;
    return m_Demuxer->Seek(seconds);
}
