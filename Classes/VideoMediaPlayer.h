#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Media/MediaTypes.h"
#include "Platform/Shell/RunLoop.h"

class MediaVideoReader;
class VideoAudioTrack;

// A time on a media timeline: value / timescale seconds (timescale 0: not valid).
struct VideoMediaTime
{
    int64_t value = 0;
    int32_t timescale = 0;

    static VideoMediaTime Zero() { return VideoMediaTime{0, 1}; }
    // Whole units of 1 / timescale: 2.6 s at timescale 1 is 2 s.
    static VideoMediaTime FromSeconds(double seconds, int32_t timescale);
    bool IsValid() const { return timescale > 0; }
    double Seconds() const { return IsValid() ? static_cast<double>(value) / timescale : 0.0; }
};

// The media timeline's ticks: pictures' stamps are kept in microseconds.
constexpr int32_t kVideoStampTimescale = 1000000;

// What a player plays: one file's tracks, its status once prepared, the volume of its audio mix.
struct VideoPlayerItem
{
    enum Status : int
    {
        kStatusUnknown = 0,
        kStatusReadyToPlay = 1,
        kStatusFailed = 2,
    };

    std::string url;
    std::string path; // what the media layer opens
    MediaAssetInfo info;
    Status status = kStatusUnknown;
    std::string error;
    float volume = 1.0f;
};

// The player under a VideoPlayer: a clock that runs at the rate from the media time where it last
// started (the run loop's clock: real time, or the replay's virtual clock), one item, the end of the
// item announced by a timer, the picture shown at the current time (for views and the full-screen
// presentation), and the item's audio fed to the audio system while it plays (silent without an
// audio track or audio system). Main thread.
class VideoMediaPlayer
{
public:
    VideoMediaPlayer(ShellRunLoop& loop, std::shared_ptr<VideoPlayerItem> item);
    ~VideoMediaPlayer();
    VideoMediaPlayer(const VideoMediaPlayer&) = delete;
    VideoMediaPlayer& operator=(const VideoMediaPlayer&) = delete;

    std::shared_ptr<VideoPlayerItem> CurrentItem() const { return m_Item; }
    void ReplaceCurrentItem(std::shared_ptr<VideoPlayerItem> item);

    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    VideoAudioTrack* AudioTrack() const { return m_Audio.get(); }
    // Seconds on the item's timeline, within 0..duration.
    double CurrentTime() const;
    void SeekTo(double seconds);

    void SetAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }
    bool AllowsExternalPlayback() const { return m_AllowsExternalPlayback; }

    // Observers (the key-value and notification observers of the VideoPlayer); empty: none.
    std::function<void()> onCurrentItemChanged;
    std::function<void()> onItemDidPlayToEnd;

    // The picture shown now (the last one whose stamp is at or before the current time); null when
    // the item has no pictures. Decoded on the calling thread by the player's own decoder.
    MediaPictureRef CurrentPicture();

    ShellRunLoop& GetRunLoop() { return m_Loop; }

private:
    void ScheduleEnd();
    // The audio track follows the rate: fed on a timer while playing, paused otherwise.
    void UpdateAudio();
    void FeedAudio();
    double Duration() const;

    ShellRunLoop& m_Loop;
    std::shared_ptr<VideoPlayerItem> m_Item;
    std::unique_ptr<MediaVideoReader> m_Pictures;
    std::unique_ptr<VideoAudioTrack> m_Audio;
    bool m_AudioOpened = false;
    MediaPictureRef m_Shown;
    MediaPictureRef m_Next;
    float m_Rate = 0.0f;
    double m_BaseTime = 0.0;  // media seconds at m_BaseClock
    double m_BaseClock = 0.0; // run-loop seconds when the rate or time last changed
    ShellRunLoop::TimerId m_EndTimer = 0;
    ShellRunLoop::TimerId m_AudioTimer = 0;
    bool m_AllowsExternalPlayback = true;
    double m_LastPictureQuery = -1.0;
    bool m_PicturesFailed = false;
};
