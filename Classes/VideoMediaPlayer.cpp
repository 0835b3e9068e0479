/*
 * Derives a media time from the run loop's clock and hangs the end of the item, its sound and its
 * picture on that time. Nothing ticks: a base time and a base clock value are stored whenever the
 * rate or position changes, and the current time is computed from them on demand. Changes of rate
 * and seeks then plan the end timer anew and bring the audio feeding in line. Pictures are decoded
 * only when asked for, forward from the last one shown.
 */
#include "Classes/VideoMediaPlayer.h"

#include <algorithm>
#include <cmath>

#include "Classes/VideoAudioTrack.h"
#include "Platform/Media/MediaVideoReader.h"

namespace
{
// How often the audio queue is topped up while playing, seconds of the run loop's clock.
constexpr double kAudioFeedInterval = 0.1;
} // namespace

VideoMediaTime VideoMediaTime::FromSeconds(double seconds, int32_t timescale)
{
    if (!std::isfinite(seconds) || timescale <= 0)
        return VideoMediaTime{};
    return VideoMediaTime{static_cast<int64_t>(seconds * timescale), timescale};
}

VideoMediaPlayer::VideoMediaPlayer(ShellRunLoop& loop, std::shared_ptr<VideoPlayerItem> item)
    : m_Loop(loop)
    , m_Item(std::move(item))
{
    m_BaseClock = m_Loop.Now();
}

VideoMediaPlayer::~VideoMediaPlayer()
{
    // Both timers' callbacks capture this player, so they must not outlive it.
    m_Loop.InvalidateTimer(m_EndTimer);
    m_Loop.InvalidateTimer(m_AudioTimer);
}

void VideoMediaPlayer::ReplaceCurrentItem(std::shared_ptr<VideoPlayerItem> item)
{
    m_Item = std::move(item);
    m_Audio.reset();
    m_AudioOpened = false;
    m_Pictures.reset();
    m_Shown.reset();
    m_Next.reset();
    m_PicturesFailed = false;
    // The current time is never below 0, so -1 keeps the first query from counting as a step back.
    m_LastPictureQuery = -1.0;
    m_BaseTime = 0.0;
    m_BaseClock = m_Loop.Now();
    ScheduleEnd();
    if (onCurrentItemChanged)
        onCurrentItemChanged();
}

double VideoMediaPlayer::Duration() const
{
    return m_Item != nullptr && m_Item->info.duration > 0.0 ? m_Item->info.duration : 0.0;
}

double VideoMediaPlayer::CurrentTime() const
{
    // From a base of 4.0 s at rate 2, 1.5 s of clock give 7.0 s. Taking the larger of duration and
    // base as upper limit keeps the time at the base when the duration is unknown.
    const double elapsed = (m_Loop.Now() - m_BaseClock) * m_Rate;
    return std::clamp(m_BaseTime + elapsed, 0.0, std::max(Duration(), m_BaseTime));
}

void VideoMediaPlayer::SetRate(float rate)
{
    // The time reached is stored before the rate changes, since the new rate would otherwise apply
    // to the stretch already played: pausing after 3 s would fall back to the old base.
    m_BaseTime = CurrentTime();
    m_BaseClock = m_Loop.Now();
    m_Rate = std::isfinite(rate) ? std::max(rate, 0.0f) : 0.0f;
    ScheduleEnd();
    UpdateAudio();
}

void VideoMediaPlayer::SeekTo(double seconds)
{
    m_BaseTime = std::clamp(std::isfinite(seconds) ? seconds : 0.0, 0.0, Duration());
    m_BaseClock = m_Loop.Now();
    ScheduleEnd();
    if (m_Audio != nullptr)
        m_Audio->Seek(m_BaseTime);
    UpdateAudio();
}

void VideoMediaPlayer::UpdateAudio()
{
    m_Loop.InvalidateTimer(m_AudioTimer);
    m_AudioTimer = 0;
    const bool playing = m_Rate > 0.0f && m_Item != nullptr && m_Item->status == VideoPlayerItem::kStatusReadyToPlay;
    if (playing && !m_AudioOpened && m_Item->info.hasAudio)
    {
        // Set before the attempt, so a file whose track fails to open is not tried again at each
        // change of rate.
        m_AudioOpened = true;
        std::string error;
        m_Audio = VideoAudioTrack::Open(m_Item->path, error);
    }
    if (m_Audio == nullptr)
        return;
    m_Audio->SetPaused(!playing);
    if (playing)
        FeedAudio();
}

void VideoMediaPlayer::FeedAudio()
{
    m_Audio->SetVolume(m_Item->volume);
    m_Audio->FeedUntil(CurrentTime() + VideoAudioTrack::kFeedLead);
    m_AudioTimer = m_Loop.ScheduleTimer(kAudioFeedInterval, [this] {
        m_AudioTimer = 0;
        FeedAudio();
    });
}

void VideoMediaPlayer::ScheduleEnd()
{
    m_Loop.InvalidateTimer(m_EndTimer);
    m_EndTimer = 0;
    if (m_Rate <= 0.0f || m_Item == nullptr || m_Item->status != VideoPlayerItem::kStatusReadyToPlay || Duration() <= 0.0)
        return;
    // Media time is turned into clock time: 6 s left at rate 2 end in 3 s.
    const double remaining = (Duration() - CurrentTime()) / m_Rate;
    m_EndTimer = m_Loop.ScheduleTimer(remaining, [this] {
        m_EndTimer = 0;
        // At the end the player stands at the item's last time.
        m_BaseTime = Duration();
        m_BaseClock = m_Loop.Now();
        // The rate drops to 0 before UpdateAudio, which then pauses the sound and plans no further
        // feeding.
        m_Rate = 0.0f;
        UpdateAudio();
        // The observer may release this player: call a copy.
        const std::function<void()> observer = onItemDidPlayToEnd;
        if (observer)
            observer();
    });
}

MediaPictureRef VideoMediaPlayer::CurrentPicture()
{
    if (m_Item == nullptr || m_Item->status != VideoPlayerItem::kStatusReadyToPlay || !m_Item->info.hasVideo || m_PicturesFailed)
        return nullptr;
    const double now = CurrentTime();
    const bool wentBack = now < m_LastPictureQuery;
    m_LastPictureQuery = now;
    if (m_Pictures == nullptr || wentBack)
    {
        // First use, or the time went back past the shown picture: decode again from before it.
        std::string error;
        if (m_Pictures == nullptr)
            m_Pictures = MediaVideoReader::Open(m_Item->path, error);
        if (m_Pictures == nullptr)
        {
            m_PicturesFailed = true;
            return nullptr;
        }
        m_Pictures->Seek(now);
        m_Shown.reset();
        m_Next.reset();
    }
    // With stamps 0, 0.04 and 0.08 and the time at 0.05, the picture of 0.04 ends up shown and
    // that of 0.08 waits in m_Next for a later call. While nothing is shown yet, the first picture
    // is taken even if its stamp lies ahead. At the track's end the last one stays.
    for (;;)
    {
        if (m_Next == nullptr)
        {
            auto picture = std::make_shared<MediaPicture>();
            if (!m_Pictures->ReadNext(*picture))
                break;
            m_Next = std::move(picture);
        }
        // Pictures stamped before the shown one (stamps going backwards) are dropped.
        if (m_Next->time > now && m_Shown != nullptr)
            break;
        if (m_Shown == nullptr || m_Next->time >= m_Shown->time)
            m_Shown = std::move(m_Next);
        m_Next.reset();
    }
    return m_Shown;
}
