/*
 * Decodes a movie's sound piece by piece and queues it on a streaming audio clip. FeedUntil works
 * out how many samples are due by a track time and decodes only those not yet queued, creating the
 * channel with the first of them. Volume and pause are also remembered here, so values set before
 * a channel exists take effect once it is made.
 */
#include "Classes/VideoAudioTrack.h"

#include <cmath>
#include <vector>

#include "Platform/Media/MediaAudioReader.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/SampleClip.h"
#include "Runtime/Objects/ObjectLifetime.h"

VideoAudioTrack::~VideoAudioTrack()
{
    if (m_Channel.IsValid())
        m_Channel->Stop();
    // The channel is stopped and let go before the clip it plays is destroyed.
    m_Channel.Release();
    if (m_Clip != nullptr)
        DestroyAndFreeObject(m_Clip);
}

std::unique_ptr<VideoAudioTrack> VideoAudioTrack::Open(const std::string& path, std::string& error)
{
    if (GetAudioManagerPtr() == nullptr || IsAudioDisabledNow())
    {
        error = "no audio system";
        return nullptr;
    }
    std::unique_ptr<MediaAudioReader> reader = MediaAudioReader::Open(path, kMovieRate, error);
    if (reader == nullptr)
        return nullptr;
    std::unique_ptr<VideoAudioTrack> track(new VideoAudioTrack());
    track->m_Reader = std::move(reader);
    track->m_Clip = NewObject<AudioClip>();
    track->m_Clip->SetName("movie audio");
    track->m_Clip->InitStream(nullptr, nullptr, track.get(), true, false, 0);
    return track;
}

void VideoAudioTrack::FeedUntil(double seconds)
{
    // With a start of 10 s and 5513 samples queued, feeding until 10.35 s wants 7717.5, rounded up
    // to 7718, so 2205 more are asked for. A time before the start wants 0 and queues nothing.
    const double wanted = std::max(0.0, seconds - m_StartSeconds) * kMovieRate;
    if (static_cast<double>(m_Queued) >= wanted)
        return;
    std::vector<int16_t> samples;
    m_Reader->Read(samples, static_cast<size_t>(std::ceil(wanted)) - m_Queued);
    // When nothing was decoded the count stays as it is, and the next call asks again.
    if (samples.empty())
        return;
    m_Clip->QueueAudioData(samples.data(), static_cast<unsigned>(samples.size() * sizeof(int16_t)));
    m_Queued += samples.size();
    // The channel starts once there is something to play, so it does not begin on an empty queue.
    if (!m_Channel.IsValid())
    {
        m_Channel = m_Clip->CreateChannel(true);
        AudioManager* manager = GetAudioManagerPtr();
        if (m_Channel.IsValid() && manager != nullptr)
        {
            // The effects group: the listener's and the mixer's volume apply as to any source.
            m_Channel->setChannelGroup(manager->GetChannelGroup_FX_UseVolume());
            m_Channel->m_Volume = m_Volume;
            m_Channel->UpdateVolume();
        }
    }
    if (m_Channel.IsValid() && m_Channel->m_Paused != m_Paused)
    {
        m_Channel->m_Paused = m_Paused;
        m_Channel->UpdatePauseState();
    }
}

void VideoAudioTrack::Seek(double seconds)
{
    m_Reader->Seek(seconds);
    m_StartSeconds = seconds;
    // The count and the start time move together, because FeedUntil measures the samples due from
    // that start.
    m_Queued = 0;
}

void VideoAudioTrack::SetPaused(bool paused)
{
    m_Paused = paused;
    if (m_Channel.IsValid())
    {
        m_Channel->m_Paused = paused;
        m_Channel->UpdatePauseState();
    }
}

void VideoAudioTrack::SetVolume(float volume)
{
    if (volume == m_Volume)
        return;
    m_Volume = volume;
    if (m_Channel.IsValid())
    {
        m_Channel->m_Volume = volume;
        m_Channel->UpdateVolume();
    }
}
