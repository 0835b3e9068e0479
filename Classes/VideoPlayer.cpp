/*
 * Loads a movie, plays it and offers its pictures either through a view or as a texture. A worker
 * probes the file, and callbacks posted to the run loop pick up the result, make the item and
 * settle its status; the delegate hears that the player is ready once both the item and its status
 * are in place. For textures a separate reader supplies pictures, and each request for the current
 * texture moves that reader up to the player's clock. Seeking has to move player, reader and
 * remembered stamps together. Audio route changes are shared by all players through file-level
 * state.
 */
#include "Classes/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "Classes/VideoAssetReader.h"
#include "Platform/Media/MediaAsset.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Platform/Shell/RenderingAPI.h"

namespace
{
constexpr const char* kFileScheme = "file://";
constexpr const char* kPrepareAsset = "prepareAsset";
constexpr const char* kPrepareReader = "prepareReader";

std::vector<VideoPlayer*>& RouteObservers()
{
    static std::vector<VideoPlayer*> observers;
    return observers;
}

// Shared by the whole process; once set it stays set until ForgetAudioRouteChangeForTests clears
// it.
bool s_AudioRouteChanged = false;

std::vector<std::pair<int, std::function<void()>>>& RouteListeners()
{
    static std::vector<std::pair<int, std::function<void()>>> listeners;
    return listeners;
}
// Numbers start at 1 and count up, so 0 never names a listener.
int s_NextRouteListener = 1;

VideoMediaTime StampOf(double seconds)
{
    // Parts below a microsecond are cut off, not rounded: 1.2345678 s becomes 1234567 ticks.
    return VideoMediaTime::FromSeconds(seconds, kVideoStampTimescale);
}

bool SameTime(const VideoMediaTime& a, const VideoMediaTime& b)
{
    // Times are compared as seconds, so 1/1 equals 1000000/1000000, and an invalid time equals
    // zero.
    return a.Seconds() == b.Seconds();
}

// What the media layer opens for a URL: the path of a file URL, any other URL as it is.
std::string MediaPathOf(const std::string& url)
{
    return url.rfind(kFileScheme, 0) == 0 ? url.substr(std::char_traits<char>::length(kFileScheme)) : url;
}
} // namespace

std::string VideoFileURL(const std::string& path)
{
    return kFileScheme + path;
}

// The asset's keys ("tracks", then "playable"), loaded by a worker.
struct VideoPlayer::AssetLoad
{
    struct Result
    {
        bool tracksLoaded = false;
        MediaAssetInfo info;
        std::string error;
    };
    std::string url;
    std::future<Result> result;
};

// Overwrites the texture and buffer pointers without releasing them, so whatever was held must
// have gone through Release first.
void CMVideoSampling::Initialize()
{
    cvTextureCache = CreateCVTextureCache();
    cvTextureCacheTexture = nullptr;
    cvImageBuffer = nullptr;
}

// Makes a texture over the picture and returns its handle, or 0 when no texture could be made. The
// buffer and texture stay held here until the next call or Release, and width and height are set
// from the new buffer.
uintptr_t CMVideoSampling::Sample(const MediaPictureRef& picture, int& width, int& height)
{
    ReleasePixelBuffer(cvImageBuffer);
    cvImageBuffer = CreatePixelBufferOverPicture(picture);
    width = cvImageBuffer->width;
    height = cvImageBuffer->height;
    if (cvTextureCacheTexture != nullptr)
    {
        // The old texture is let go before the flush, so that this object no longer holds it when
        // the cache is cleaned up.
        ReleaseCVTexture(cvTextureCacheTexture);
        cvTextureCacheTexture = nullptr;
        FlushCVTextureCache(cvTextureCache);
    }
    cvTextureCacheTexture = CreateTextureFromCVTextureCache(cvTextureCache, cvImageBuffer, static_cast<size_t>(width), static_cast<size_t>(height));
    const uintptr_t handle = cvTextureCacheTexture != nullptr ? GetTextureFromCVTextureCache(cvTextureCacheTexture) : 0;
    const int api = GetSelectedRenderingAPI();
    if (api == kRenderingAPIOpenGLES2 || api == kRenderingAPIOpenGLES3)
        SetVideoTextureSamplingGLES(cvTextureCacheTexture);
    return handle;
}

// The cache goes last, after the texture made from it. The pointers are set to null because
// seekToTimestamp tells a dropped cache from a live one by that.
void CMVideoSampling::Release()
{
    ReleasePixelBuffer(cvImageBuffer);
    cvImageBuffer = nullptr;
    ReleaseCVTexture(cvTextureCacheTexture);
    cvTextureCacheTexture = nullptr;
    ReleaseCVTextureCache(cvTextureCache);
    cvTextureCache = nullptr;
}

VideoPlayer::VideoPlayer(ShellRunLoop& loop)
    : m_Loop(loop)
{
}

VideoPlayer::~VideoPlayer()
{
    unloadPlayer();
    m_Load.reset();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    // Only file URLs qualify, since prepareReader turns down any other kind.
    return url.rfind(kFileScheme, 0) == 0;
}

bool VideoPlayer::CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight)
{
    // A zero height or screen side has no shape to compare: never fill.
    if (videoHeight == 0.0 || screenWidth == 0.0 || screenHeight == 0.0)
        return false;
    // The result is true when both shapes match, or when the ratio is so little below 1 that
    // rounding up restores both sides. A 1920x1080 video on a 1024x768 screen has a ratio of 1.33
    // and a filled width of 2560, so false; on 2732x1536 it is 0.9995, 1919.06 and 1079.47 round
    // up to 1920 and 1080, so true.
    const double ratio = (videoWidth / videoHeight) / (screenWidth / screenHeight);
    const double filledWidth = std::ceil(static_cast<float>(videoWidth * ratio));
    const double filledHeight = std::ceil(static_cast<float>(videoHeight * ratio));
    return videoWidth == filledWidth && videoHeight == filledHeight;
}

// --- loading ---

bool VideoPlayer::loadVideo(const std::string& url)
{
    if (url.empty() || MediaPathOf(url).empty())
        return false;
    m_AssetURL = url;
    auto load = std::make_shared<AssetLoad>();
    load->url = url;
    const std::string path = MediaPathOf(url);
    // The worker gets its own copy of the path and touches nothing of the player. A future from
    // std::async waits for its worker when destroyed, so whoever drops the last reference to an
    // uncollected load waits for the probe to finish.
    load->result = std::async(std::launch::async, [path] {
        AssetLoad::Result result;
        result.tracksLoaded = MediaProbeFile(path, result.info, result.error);
        return result;
    });
    m_Load = load;
    // The weak pointer lets the callback find out that the player is gone before it touches any
    // member.
    m_Loop.Post([this, alive = std::weak_ptr<int>(m_Alive), load] {
        if (!alive.expired())
            collectLoad(load);
    });
    return true;
}

void VideoPlayer::collectLoad(std::shared_ptr<AssetLoad> load)
{
    // Loads are told apart by pointer, so loading the same URL twice still drops the first result.
    if (load != m_Load)
        return; // unloaded or loaded again since
    // On the virtual clock the load ends on the pass after the call, whatever the worker's speed.
    if (!m_Loop.UsesVirtualClock() && load->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    {
        // While the worker is busy, the check posts itself again instead of blocking the loop.
        m_Loop.Post([this, alive = std::weak_ptr<int>(m_Alive), load] {
            if (!alive.expired())
                collectLoad(load);
        });
        return;
    }
    // This blocks only on the virtual clock; on the real one the result is known to be ready here.
    load->result.wait();
    prepareAsset(load);
}

void VideoPlayer::prepareAsset(const std::shared_ptr<AssetLoad>& load)
{
    // A std::future gives its result only once, so the result is taken here and the load is
    // dropped right after.
    const AssetLoad::Result result = load->result.get();
    m_Load.reset();
    // 1. The "tracks" key failed (the file did not open); "playable" follows it.
    if (!result.tracksLoaded)
    {
        reportError(VideoPlayerError{"The file could not be opened.", result.error}, kPrepareAsset);
        return;
    }
    if (!result.info.playable)
    {
        reportErrorWithString("Item cannot be played", kPrepareAsset);
        return;
    }
    auto item = std::make_shared<VideoPlayerItem>();
    item->url = load->url;
    item->path = MediaPathOf(load->url);
    item->info = result.info;
    _playerItem = item;
    // The item's status is settled on the next pass, as a prepared item reports it.
    m_Loop.Post([this, alive = std::weak_ptr<int>(m_Alive), item] {
        // An unload or a newer load has replaced the item in the meantime, so its status no longer
        // matters.
        if (alive.expired() || item != _playerItem)
            return;
        std::string error;
        // The reader is made only to find out whether the video track can be decoded, and is
        // dropped at once.
        if (item->info.hasVideo && VideoAssetReader::Create(item->path, error) == nullptr)
        {
            item->status = VideoPlayerItem::kStatusFailed;
            item->error = error;
        }
        else
        {
            item->status = VideoPlayerItem::kStatusReadyToPlay;
        }
        observeItemStatus();
    });
    // The player and its observers are made once and kept for later loads, until unloadPlayer.
    if (_player == nullptr)
    {
        _player = std::make_unique<VideoMediaPlayer>(m_Loop, item);
        _player->onCurrentItemChanged = [this] { observeCurrentItem(); };
        _player->onItemDidPlayToEnd = [this] {
            if (m_Delegate != nullptr)
                m_Delegate->onPlayerDidFinishPlayingVideo();
        };
        // The constructor takes the item without calling the observer, so the first notice is
        // given by hand.
        observeCurrentItem(); // the initial value
        _player->SetAllowsExternalPlayback(false);
        RouteObservers().push_back(this);
        m_ObservingRoute = true;
    }
    // A player just made already holds this item and is only set to its start. An older player
    // gets the item swapped in, which calls observeCurrentItem through the observer.
    if (_player->CurrentItem() != item)
        _player->ReplaceCurrentItem(item);
    else
        _player->SeekTo(0.0);
}

void VideoPlayer::observeCurrentItem()
{
    if (_player == nullptr || _player->CurrentItem() == nullptr)
        return;
    _itemReady = true;
    // Readiness needs both flags. Whichever of this method and observeItemStatus completes the
    // pair tells the delegate, and _playerReady keeps the notice from being repeated until
    // unloadPlayer clears it.
    if (_assetReady && !_playerReady)
    {
        _playerReady = true;
        if (m_Delegate != nullptr)
            m_Delegate->onPlayerReady();
    }
}

void VideoPlayer::observeItemStatus()
{
    if (_playerItem == nullptr)
        return;
    if (_playerItem->status == VideoPlayerItem::kStatusFailed)
    {
        reportError(VideoPlayerError{"The item failed to prepare.", _playerItem->error}, kPrepareAsset);
        return;
    }
    if (_playerItem->status != VideoPlayerItem::kStatusReadyToPlay)
        return;
    if (_playerItem->info.hasVideo)
    {
        _videoSize = VideoSize{static_cast<double>(_playerItem->info.videoWidth), static_cast<double>(_playerItem->info.videoHeight)};
    }
    // An unknown duration is kept as an invalid time, which later means reading the whole track
    // and not limiting seeks.
    _duration = _playerItem->info.duration > 0.0 ? StampOf(_playerItem->info.duration) : VideoMediaTime{};
    _assetReady = true;
    if (_itemReady && !_playerReady)
    {
        _playerReady = true;
        if (m_Delegate != nullptr)
            m_Delegate->onPlayerReady();
    }
}

// --- playing ---

bool VideoPlayer::playWithPreparation(bool (VideoPlayer::*prepare)(), VideoPlayerView* view)
{
    if (!_playerReady)
        return false;
    if (view != nullptr)
        view->setPlayer(_player.get());
    // A failed preparation returns before the clock is started.
    if (prepare != nullptr && !(this->*prepare)())
        return false;
    // Both stamps start at zero, so the first picture stamped after zero counts as new in
    // curFrameTexture.
    _lastFrameTimestamp = _curFrameTimestamp = VideoMediaTime::Zero();
    _player->Play();
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return playWithPreparation(nullptr, view);
}

bool VideoPlayer::playToTexture()
{
    return playWithPreparation(&VideoPlayer::prepareReader, nullptr);
}

bool VideoPlayer::playVideoPlayer()
{
    return playWithPreparation(nullptr, nullptr);
}

// Replaces the reader with a fresh one that is already decoding. Each failure leaves _reader null,
// and curFrameTexture then answers 0.
bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    if (_reader != nullptr)
        _reader->CancelReading();
    _reader.reset();
    if (!CanPlayToTexture(_playerItem->url))
    {
        reportErrorWithString("non-file url. no video to texture.", kPrepareReader);
        return false;
    }
    // 1. (A file without a video track has nothing to read: the output cannot be made.)
    if (!_playerItem->info.hasVideo)
    {
        reportErrorWithString("no video track. no video to texture.", kPrepareReader);
        return false;
    }
    std::string error;
    _reader = VideoAssetReader::Create(_playerItem->path, error);
    if (_reader == nullptr)
        reportError(VideoPlayerError{"The reader could not be made.", error}, kPrepareReader);
    if (_reader == nullptr)
    {
        reportErrorWithString("canAddOutput returned false", kPrepareReader);
        return false;
    }
    // The end must be set before StartReading, because the decoding thread reads it without a
    // lock.
    _reader->SetTimeRange(_duration.IsValid() ? _duration.Seconds() : -1.0);
    if (!_reader->StartReading())
    {
        reportError(VideoPlayerError{"The reader could not start reading.", ""}, kPrepareReader);
        _reader.reset();
        return false;
    }
    // Released first, since Initialize would overwrite the pointers of anything still held.
    _videoSampling.Release();
    _videoSampling.Initialize();
    return true;
}

uintptr_t VideoPlayer::curFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    // The texture from the last call is the answer whenever no newer picture is due.
    uintptr_t texture = GetTextureFromCVTextureCache(_videoSampling.cvTextureCacheTexture);
    const VideoMediaTime now = _player != nullptr ? StampOf(_player->CurrentTime()) : VideoMediaTime::Zero();
    if (s_AudioRouteChanged && _player != nullptr && _player->Rate() == 0.0f)
        _player->SetRate(1.0f);
    // Two calls at the same player time give the same texture, so the reader advances at most once
    // per clock value.
    if (SameTime(now, _curTime) || _reader->GetStatus() != VideoAssetReader::kReading)
        return texture;
    // With stamps 0, 0.04 and 0.08 and the player at 0.05, the loop passes over the first two and
    // holds 0.08. A call at 0.07 then reads nothing, because the held stamp is still ahead.
    _curTime = now;
    // 5. The held sample becomes the first whose stamp lies after the player's time.
    while (_reader->GetStatus() == VideoAssetReader::kReading && _curFrameTimestamp.Seconds() <= _curTime.Seconds())
    {
        // The old sample is let go before the next is asked for, so its memory can be reused by
        // the reader.
        releaseSample();
        _cmSampleBuffer = _reader->CopyNextSample();
        if (_cmSampleBuffer == nullptr)
        {
            // The track has run out. Its texture and cache are dropped, and seekToTimestamp sets
            // up a new cache if the movie is played again from another time.
            _videoSampling.Release();
            return 0;
        }
        _curFrameTimestamp = StampOf(_cmSampleBuffer->time);
    }
    // The held picture has been made into a texture already, so it is not done again.
    if (_lastFrameTimestamp.Seconds() >= _curFrameTimestamp.Seconds())
        return texture;
    _lastFrameTimestamp = _curFrameTimestamp;
    int width = 0;
    int height = 0;
    texture = _videoSampling.Sample(_cmSampleBuffer, width, height);
    // The size of the real picture replaces the one found by the probe.
    _videoSize = VideoSize{static_cast<double>(width), static_cast<double>(height)};
    return texture;
}

bool VideoPlayer::isPlaying() const
{
    return _playerReady && _player != nullptr && _player->Rate() != 0.0f;
}

void VideoPlayer::pause()
{
    if (_playerReady && _player->Rate() != 0.0f)
        _player->Pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && _player->Rate() == 0.0f)
        _player->Play();
}

void VideoPlayer::rewind()
{
    seekToTimestamp(VideoMediaTime::Zero());
}

void VideoPlayer::seekTo(float seconds)
{
    // A timescale of 1 keeps whole seconds only, so a seek to 7.9 lands on 7.
    seekToTimestamp(VideoMediaTime::FromSeconds(seconds, 1));
}

void VideoPlayer::seekToTimestamp(VideoMediaTime time)
{
    if (_player == nullptr)
        return;
    // A time past the end stands at the end, so the texture path runs dry there instead of keeping
    // a picture of before the seek.
    if (_duration.IsValid() && time.Seconds() > _duration.Seconds())
        time = _duration;
    _player->SeekTo(time.Seconds());
    // The reader may resume at an earlier key picture, say 4 s for a seek to 5 s. With the stamps
    // at 5, curFrameTexture reads on past the early pictures and makes a texture only from one
    // stamped after 5.
    _curFrameTimestamp = _lastFrameTimestamp = time;
    // The reader reads on from the new time, not from where it stood; a reader that ran dry has
    // dropped its cache and takes a new one.
    if (_reader != nullptr)
    {
        // This also revives a reader that had completed; one that was cancelled stays as it is.
        _reader->Restart(time.Seconds());
        if (_videoSampling.cvTextureCache == nullptr)
            _videoSampling.Initialize();
    }
}

bool VideoPlayer::setAudioVolume(float volume)
{
    // The volume is only stored on the item. A playing movie picks it up at the next audio feed,
    // within about a tenth of a second, and a paused one when it plays again. An item without
    // sound still gives true.
    if (!_playerReady)
        return false;
    // 8. One mix for every audio track of the item.
    if (_playerItem->info.hasAudio)
        _playerItem->volume = volume;
    return true;
}

float VideoPlayer::durationSeconds() const
{
    // An unknown duration reads as 0.
    return _duration.IsValid() ? static_cast<float>(_duration.Seconds()) : 0.0f;
}

void VideoPlayer::unloadPlayer()
{
    releaseSample();
    _videoSampling.Release();
    if (_reader != nullptr)
        _reader->CancelReading();
    _reader.reset();
    if (_player != nullptr)
    {
        if (m_ObservingRoute)
        {
            auto& observers = RouteObservers();
            // The player leaves the list before it goes away, so PostAudioRouteChange does not
            // call a destroyed object.
            observers.erase(std::remove(observers.begin(), observers.end(), this), observers.end());
            m_ObservingRoute = false;
        }
        _player->onCurrentItemChanged = nullptr;
        _player->onItemDidPlayToEnd = nullptr;
        _player->Pause();
        _player.reset();
    }
    _playerItem.reset();
    // A load still running is dropped: its completion finds another load current.
    m_Load.reset();
    _videoSize = VideoSize{};
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = VideoMediaTime{};
    // All three flags fall together, so the next load must gather both conditions again and can
    // announce readiness anew.
    _playerReady = _assetReady = _itemReady = false;
}

// --- errors and notifications ---

void VideoPlayer::reportError(const VideoPlayerError& error, const char* category)
{
    ConsolePrintf("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        ConsolePrintf("%s\n", error.localizedFailureReason.c_str());
    // The callers pass a temporary, so the delegate must copy what it wants to keep after the call
    // returns.
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(&error);
}

void VideoPlayer::reportErrorWithString(const char* message, const char* category)
{
    ConsolePrintf("[%s]Error: %s\n", category, message);
    // An error known only by its message reaches the delegate as null, so a delegate must check
    // the pointer; the text goes to the console alone.
    if (m_Delegate != nullptr)
        m_Delegate->onPlayerError(nullptr);
}

void VideoPlayer::audioRouteChanged()
{
    s_AudioRouteChanged = true;
}

void VideoPlayer::PostAudioRouteChange()
{
    s_AudioRouteChanged = true;
    // Players and listeners are both called from copies, so a callback may add or remove entries
    // without upsetting the loop. A listener removed during the round may still be called once.
    const std::vector<VideoPlayer*> observers = RouteObservers();
    for (VideoPlayer* player : observers)
        player->audioRouteChanged();
    const auto listeners = RouteListeners();
    for (const auto& [id, listener] : listeners)
        listener();
}

int VideoPlayer::AddAudioRouteListener(std::function<void()> listener)
{
    const int id = s_NextRouteListener++;
    RouteListeners().emplace_back(id, std::move(listener));
    return id;
}

void VideoPlayer::RemoveAudioRouteListener(int id)
{
    auto& listeners = RouteListeners();
    // An unknown number matches no entry and leaves the list unchanged.
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [id](const auto& entry) { return entry.first == id; }), listeners.end());
}

bool VideoPlayer::AudioRouteChangeSeen()
{
    return s_AudioRouteChanged;
}

void VideoPlayer::ForgetAudioRouteChangeForTests()
{
    s_AudioRouteChanged = false;
}
