#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Classes/VideoMediaPlayer.h"
#include "Classes/VideoTextureCache.h"

class VideoAssetReader;

// An error handed to the delegate: its localised description and, when it has one, the reason.
struct VideoPlayerError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // error: null for the errors reported with a string.
    virtual void onPlayerError(const VideoPlayerError* error) = 0;
};

// The texture cache state of the texture path.
struct CMVideoSampling
{
    VideoTextureCache* cvTextureCache = nullptr;
    VideoCacheTexture* cvTextureCacheTexture = nullptr;
    VideoPixelBuffer* cvImageBuffer = nullptr;

    void Initialize();
    // The sample's picture becomes the texture; answers its handle (0 when none was made).
    uintptr_t Sample(const MediaPictureRef& picture, int& width, int& height);
    // The picture, the texture and the cache, in that order.
    void Release();
};

// A view that shows a player's picture: its player property is the layer's player.
class VideoPlayerView
{
public:
    ~VideoPlayerView() { setPlayer(nullptr); }
    VideoMediaPlayer* player() const { return m_Player; }
    void setPlayer(VideoMediaPlayer* player) { m_Player = player; }

private:
    VideoMediaPlayer* m_Player = nullptr;
};

// The video URL of a file path ("file://" and the absolute path).
std::string VideoFileURL(const std::string& path);

// Plays one video file or stream: loads it on a worker (the asset's keys), reports readiness, the end
// and errors to its delegate, plays to a view, to a texture (a second decoder reading ahead to the
// first picture after the player's clock, turned into textures only when the clock moved) or plain;
// pauses, resumes and seeks. The clock is the run loop's (a replay's virtual clock in replays).
// Main thread.
class VideoPlayer
{
public:
    explicit VideoPlayer(ShellRunLoop& loop);
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    static bool CanPlayToTexture(const std::string& url);
    static bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight);

    bool loadVideo(const std::string& url);
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();
    uintptr_t curFrameTexture();
    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(VideoMediaTime time);
    bool setAudioVolume(float volume);
    bool readyToPlay() const { return _playerReady; }
    void videoSize(double& width, double& height) const
    {
        width = _videoSize.width;
        height = _videoSize.height;
    }
    VideoMediaTime duration() const { return _duration; }
    float durationSeconds() const;
    void unloadPlayer();
    void reportError(const VideoPlayerError& error, const char* category);
    void reportErrorWithString(const char* message, const char* category);

    VideoPlayerDelegate* delegate() const { return m_Delegate; }
    void setDelegate(VideoPlayerDelegate* delegate) { m_Delegate = delegate; }
    VideoMediaPlayer* player() const { return _player.get(); }

    // The audio route changed (a device came or went): every player sees it; the flag stays set.
    static void PostAudioRouteChange();
    static bool AudioRouteChangeSeen();
    // Tests only: the flag is otherwise never cleared, so one test's route change would reach the next.
    static void ForgetAudioRouteChangeForTests();
    // Others that observe route changes (the movie player's playback); the id removes the listener.
    static int AddAudioRouteListener(std::function<void()> listener);
    static void RemoveAudioRouteListener(int id);

private:
    struct AssetLoad;

    void prepareAsset(const std::shared_ptr<AssetLoad>& load);
    void collectLoad(std::shared_ptr<AssetLoad> load);
    void observeCurrentItem();
    void observeItemStatus();
    bool playWithPreparation(bool (VideoPlayer::*prepare)(), VideoPlayerView* view);
    bool prepareReader();
    void releaseSample() { _cmSampleBuffer.reset(); }
    void audioRouteChanged();

    ShellRunLoop& m_Loop;
    VideoPlayerDelegate* m_Delegate = nullptr;
    std::shared_ptr<VideoPlayerItem> _playerItem;
    std::unique_ptr<VideoMediaPlayer> _player;
    std::unique_ptr<VideoAssetReader> _reader;
    MediaPictureRef _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    VideoMediaTime _duration;
    VideoMediaTime _curTime;
    VideoMediaTime _curFrameTimestamp;
    VideoMediaTime _lastFrameTimestamp;
    struct VideoSize
    {
        double width = 0.0;
        double height = 0.0;
    } _videoSize;
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;
    // The asset's URL (the asset outlives unloads, as the asset of a reused player does).
    std::string m_AssetURL;
    std::shared_ptr<AssetLoad> m_Load;
    bool m_ObservingRoute = false;
    // Tasks posted to the run loop find the player gone through this token.
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};
