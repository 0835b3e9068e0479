#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "Runtime/Audio/sound/SoundChannel.h"

class AudioClip;
class MediaAudioReader;

// A movie's audio track on its way to the audio system: decoded by the media layer at the movie rate
// (mono 16-bit) and queued on an audio clip fed by a movie source, which plays on a channel of its
// own. Fed a little ahead of the player's clock. Main thread.
class VideoAudioTrack
{
public:
    // The rate movie-fed clips play at.
    static constexpr int kMovieRate = 22050;
    // How far ahead of the clock the queue is kept, seconds.
    static constexpr double kFeedLead = 0.25;

    ~VideoAudioTrack();
    VideoAudioTrack(const VideoAudioTrack&) = delete;
    VideoAudioTrack& operator=(const VideoAudioTrack&) = delete;

    // Null when the file has no decodable audio track or no audio system runs (the movie plays silent).
    static std::unique_ptr<VideoAudioTrack> Open(const std::string& path, std::string& error);

    // Queues the samples up to seconds of the track (those already queued are not queued again).
    void FeedUntil(double seconds);
    // The track restarts at seconds: what was queued before plays out first.
    void Seek(double seconds);
    void SetPaused(bool paused);
    void SetVolume(float volume);
    size_t SamplesQueued() const { return m_Queued; }
    AudioClip* Clip() const { return m_Clip; }

private:
    VideoAudioTrack() = default;

    AudioClip* m_Clip = nullptr;
    SoundChannel m_Channel;
    std::unique_ptr<MediaAudioReader> m_Reader;
    // Samples queued since the track's start or its last seek, and the track time that start was.
    size_t m_Queued = 0;
    double m_StartSeconds = 0.0;
    float m_Volume = 1.0f;
    bool m_Paused = false;
};
