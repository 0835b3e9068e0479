#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Classes/MoviePresentation.h"
#include "Classes/UI/CancelOnTouchView.h"
#include "Classes/UI/TavixViewController.h"
#include "Classes/VideoPlayer.h"
#include "Platform/Shell/ShellViewPresentation.h"

// Full-screen movie playback over the paused game, in its two kinds: MPVideoPlayback on the movie
// player controller, AVKitVideoPlayback on the player view controller driven by a VideoPlayer. At
// most one playback of each kind is current; the current one is what the stop functions and the
// cancel view's block reach. Main thread.

// What a playback needs of the application: the run loop, the engine's pause, the root view's bounds
// and the top-most view controller. The default one is the application controller's.
struct FullScreenMovieHost
{
    ShellRunLoop* loop = nullptr;
    std::function<void(int)> pause;
    std::function<bool()> isPaused;
    std::function<void(double& width, double& height)> rootBounds;
    std::function<ShellPresentingViewController*()> topMost;
    // The interface orientations (a mask of InterfaceOrientationBit) the root view controller allows.
    std::function<int()> rootSupportedOrientations;
};
FullScreenMovieHost& GetFullScreenMovieHost();
// Tests replace it; an empty host returns the application controller's.
void SetFullScreenMovieHost(const FullScreenMovieHost& host);

// Movie control styles and scaling modes of the movie player controller.
enum MovieControlStyle : int64_t
{
    kMovieControlStyleNone = 0,
    kMovieControlStyleEmbedded = 1,
    kMovieControlStyleFullscreen = 2,
    kMovieControlStyleDefault = kMovieControlStyleFullscreen,
};
enum MovieScalingMode : int64_t
{
    kMovieScalingModeNone = 0,
    kMovieScalingModeAspectFit = 1,
    kMovieScalingModeAspectFill = 2,
    kMovieScalingModeFill = 3,
};
// Source types and media type bits the movie player reports.
constexpr int kMovieSourceTypeUnknown = 0;
constexpr int kMovieSourceTypeFile = 1;
constexpr int kMovieSourceTypeStreaming = 2;
constexpr int kMovieMediaTypeVideo = 1 << 0;
constexpr int kMovieMediaTypeAudio = 1 << 1;

// The movie player controller: a VideoPlayer that plays as soon as it is ready, its view (the
// presentation) and the notifications of what it found.
class MoviePlayerController : private VideoPlayerDelegate
{
public:
    // Null when no movie can be made for the URL.
    static std::unique_ptr<MoviePlayerController> Create(ShellRunLoop& loop, const std::string& url);

    void SetBackgroundColor(const float rgba[4]);
    void SetControlStyle(int64_t style) { m_ControlStyle = style; }
    int64_t GetControlStyle() const { return m_ControlStyle; }
    void SetScalingMode(int64_t mode);
    int64_t GetScalingMode() const { return m_ScalingMode; }
    void PrepareToPlay() { m_Prepared = true; }
    void Play();
    void Pause() { m_Player.pause(); }
    void Stop();
    MoviePresentation& View() { return *m_View; }
    VideoPlayer& Player() { return m_Player; }
    void NaturalSize(double& width, double& height) const { m_Player.videoSize(width, height); }

    // The notifications; the error of a failed load comes with did-finish.
    std::function<void()> onPlaybackDidFinish;
    std::function<void(int)> onSourceTypeAvailable;
    std::function<void(int)> onMediaTypesAvailable;
    std::function<void()> onNaturalSizeAvailable;

private:
    MoviePlayerController(ShellRunLoop& loop, const std::string& url);
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const VideoPlayerError* error) override;

    VideoPlayer m_Player;
    std::unique_ptr<MoviePresentation> m_View;
    std::string m_URL;
    int64_t m_ControlStyle = kMovieControlStyleDefault;
    int64_t m_ScalingMode = kMovieScalingModeAspectFit;
    bool m_Prepared = false;
    bool m_PlayWhenReady = false;
    bool m_Stopped = false;
};

class MPVideoPlayback : public ViewControllerObserver
{
public:
    // initAndPlay: pauses the game and starts the movie on the next run-loop pass.
    MPVideoPlayback(const std::string& url, const float bgColor[4], int64_t controlMode, int64_t scalingMode, bool cancelOnTouch);
    ~MPVideoPlayback() override;

    void moviePlayBackDidFinish();
    void moviePlayBackSourceTypeAvailable(int sourceType);
    void moviePlayBackMediaTypesAvailable(int mediaTypes);
    void moviePlayBackNaturalSizeAvailable();
    void audioRouteChanged();
    void ViewDidLayoutSubviews(const Notification& notification) override;
    void actuallyStartTheMovie(const std::string& url);
    void finish();

    MoviePlayerController* moviePlayer() const { return m_MoviePlayer.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return m_CancelOnTouchView.get(); }
    int64_t scalingMode() const { return m_ScalingMode; }

private:
    std::unique_ptr<MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
    float m_BgColor[4];
    int64_t m_ControlMode;
    int64_t m_ScalingMode;
    bool m_CancelOnTouch;
    bool m_Finished = false;
    int m_RouteListener = 0;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

// The player view controller: shown modally over the top-most controller, it draws its player.
struct MoviePlayerViewController
{
    ShellModalView view{"AVPlayerViewController"};
    std::unique_ptr<MoviePresentation> presentation;
    const VideoPlayer* player = nullptr;
    bool showsPlaybackControls = true;
    std::string videoGravity = kMovieGravityResizeAspect;
    float backgroundColor[4] = {0, 0, 0, 1};
    bool beingPresented = false;
    bool beingDismissed = false;

    // What the controller allows while it shows: the root view controller's orientations once the
    // playback class has set itself up, every orientation before.
    int supportedInterfaceOrientations() const;
};

class AVKitVideoPlayback : private VideoPlayerDelegate
{
public:
    static void initialize();
    // The player view controller here is our presentation: supported when the decoder libraries load.
    static bool IsSupported();

    AVKitVideoPlayback(const std::string& url, const float bgColor[4], bool showControls, const char* videoGravity, bool cancelOnTouch);
    ~AVKitVideoPlayback() override;

    void actuallyStartTheMovie(const std::string& url);
    // A gesture recogniser's state; 3: ended.
    void handleTap(int state);
    // The system dismissed a controller (its dismissal gesture); answers none.
    void* animationControllerForDismissedController(const ShellModalView* dismissed);
    void finish();

    MoviePlayerViewController* videoViewController() const { return m_Controller.get(); }
    VideoPlayer* videoPlayer() const { return m_VideoPlayer.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return m_CancelOnTouchView.get(); }
    const std::string& videoGravity() const { return m_VideoGravity; }

private:
    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override { finish(); }
    void onPlayerError(const VideoPlayerError*) override { finish(); }

    std::unique_ptr<MoviePlayerViewController> m_Controller;
    std::unique_ptr<VideoPlayer> m_VideoPlayer;
    std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
    float m_BgColor[4];
    std::string m_VideoGravity;
    bool m_ShowControls;
    bool m_CancelOnTouch;
    bool m_Finished = false;
    std::shared_ptr<int> m_Alive = std::make_shared<int>(0);
};

void FinishCurrentMoviePlayback();
void FinishCurrentAVKitPlayback();
MPVideoPlayback* CurrentMoviePlayback();
AVKitVideoPlayback* CurrentAVKitPlayback();

// The shell's entry point: starts a full-screen playback of a file and records it as the current one
// of its kind. Scaling: a MovieScalingMode (the player view controller takes the matching gravity).
enum class FullScreenMovieKind
{
    kMoviePlayer,
    kPlayerViewController,
};
bool ShellPlayFullScreenMovie(FullScreenMovieKind kind, const std::string& path, const float bgColor[4], bool showControls,
                              int64_t scalingMode, bool cancelOnTouch);
