/*
 * Runs a full-screen movie from request to teardown. ShellPlayFullScreenMovie ends the current
 * playback of the same kind and keeps the new one in a static pointer; the playback's constructor
 * pauses the game and posts the real start to the run loop. From then on the player reports
 * through delegate calls, which set up and start the movie or end it. Completion, error, touch,
 * dismissal and destruction lead to finish(), which may run more than once but resumes the game
 * only the first time. It hands objects to a later pass for release, because it can be called from
 * inside the player's own callbacks.
 */
#include "Classes/FullScreenMovie.h"

#include "Classes/TavixAppController.h"
#include "Platform/Media/MediaTypes.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Player/PlayerInterface.h"

namespace
{
constexpr int kGestureStateEnded = 3;

FullScreenMovieHost s_Host;
std::shared_ptr<MPVideoPlayback> s_CurrentMovie;
std::shared_ptr<AVKitVideoPlayback> s_CurrentAVKit;
bool s_AVKitInitialized = false;
bool s_PlayerViewControllerFound = false;
// Installed on the player view controller by the set-up: a movie shown modally turns only as the
// game underneath may.
int (*s_PlayerViewControllerOrientations)() = nullptr;

int RootSupportedOrientations()
{
    const FullScreenMovieHost& host = GetFullScreenMovieHost();
    return host.rootSupportedOrientations ? host.rootSupportedOrientations() : kInterfaceOrientationMaskAll;
}

FullScreenMovieHost ApplicationHost()
{
    FullScreenMovieHost host;
    TavixAppController* controller = TavixAppController::Current();
    // The loop is fetched once, here; the functions that need the controller look it up on each
    // call, so they still answer when it is gone. Without a controller the loop stays null, which
    // marks the host as not yet usable.
    host.loop = controller != nullptr ? &controller->GetRunLoop() : nullptr;
    host.pause = [](int pause) { TavixPause(pause); };
    host.isPaused = [] { return PlayerIsPaused(); };
    host.rootBounds = [](double& width, double& height) {
        TavixAppController* current = TavixAppController::Current();
        const TavixView* view = current != nullptr ? current->GetTavixView() : nullptr;
        width = view != nullptr ? view->GetBoundsWidth() : 0.0;
        height = view != nullptr ? view->GetBoundsHeight() : 0.0;
    };
    host.topMost = []() -> ShellPresentingViewController* {
        TavixAppController* current = TavixAppController::Current();
        return current != nullptr ? current->TopMostController() : nullptr;
    };
    host.rootSupportedOrientations = [] {
        TavixAppController* current = TavixAppController::Current();
        const TavixViewControllerBase* root = current != nullptr ? current->GetRootController() : nullptr;
        return root != nullptr ? root->SupportedInterfaceOrientations() : kInterfaceOrientationMaskAll;
    };
    return host;
}

ShellRunLoop& Loop()
{
    // Needs a host with a loop: ShellPlayFullScreenMovie returns before it creates a playback when
    // there is none.
    return *GetFullScreenMovieHost().loop;
}

void RootBounds(double& width, double& height)
{
    GetFullScreenMovieHost().rootBounds(width, height);
}

// Releases an object on the next pass: a playback ends from inside its players' callbacks.
template <class T>
void ReleaseLater(T object)
{
    if (object == nullptr)
        return;
    // The shared holder keeps the lambda copyable even when T is a unique_ptr, and lets a const
    // capture still reset the object.
    auto held = std::make_shared<T>(std::move(object));
    Loop().Post([held] { held->reset(); });
}

// The first finish of a playback resumes a paused game; later ones leave the pause to its owner.
void ResumeAfterFinish(bool& finished)
{
    // The flag matters when a movie is replaced: the old one's finish() resumes the game, the new
    // one pauses it, and then the old one's destructor calls finish() again. Without the flag that
    // last call would resume the game under the new movie.
    if (finished)
        return;
    finished = true;
    const FullScreenMovieHost& host = GetFullScreenMovieHost();
    const bool paused = host.isPaused();
    ConsolePrintf(paused ? "-> movie finished, game resumed\n" : "-> movie finished\n");
    if (paused)
        host.pause(0);
}
} // namespace

FullScreenMovieHost& GetFullScreenMovieHost()
{
    // The default is rebuilt on each call until an application controller exists, so an early call
    // does not pin down a host without a loop.
    if (s_Host.loop == nullptr)
        s_Host = ApplicationHost();
    return s_Host;
}

void SetFullScreenMovieHost(const FullScreenMovieHost& host)
{
    s_Host = host;
}

// --- the movie player controller ---

std::unique_ptr<MoviePlayerController> MoviePlayerController::Create(ShellRunLoop& loop, const std::string& url)
{
    // Plain new, because the constructor is private and make_unique cannot reach it.
    std::unique_ptr<MoviePlayerController> controller(new MoviePlayerController(loop, url));
    if (!controller->m_Player.loadVideo(url))
        return nullptr;
    return controller;
}

MoviePlayerController::MoviePlayerController(ShellRunLoop& loop, const std::string& url)
    : m_Player(loop)
    , m_URL(url)
{
    const float black[4] = {0, 0, 0, 1};
    m_View = std::make_unique<MoviePresentation>(&m_Player, black, MovieScaling::kAspectFit);
    // Set before Create loads the URL, so a report made during the load already has a receiver.
    m_Player.setDelegate(this);
}

void MoviePlayerController::SetBackgroundColor(const float rgba[4])
{
    // Passes the colour on by building a new presentation with the old scaling. References from an
    // earlier View() are dead after this and the new presentation has not been shown, so call it
    // before View().Show().
    m_View = std::make_unique<MoviePresentation>(&m_Player, rgba, m_View->GetScaling());
}

void MoviePlayerController::SetScalingMode(int64_t mode)
{
    m_ScalingMode = mode;
    // Modes without a case of their own fall to aspect fit: 0 and 1 give kAspectFit, 2 gives
    // kAspectFill and 3 gives kStretch. m_ScalingMode keeps the value as it was passed.
    m_View->SetScaling(mode == kMovieScalingModeAspectFill ? MovieScaling::kAspectFill
                       : mode == kMovieScalingModeFill     ? MovieScaling::kStretch
                                                           : MovieScaling::kAspectFit);
}

void MoviePlayerController::Play()
{
    // Remembered for a player that is still loading: onPlayerReady then starts it. A ready player
    // starts at once, without a look at m_Prepared.
    m_PlayWhenReady = true;
    if (m_Player.readyToPlay())
        m_Player.playVideoPlayer();
}

void MoviePlayerController::Stop()
{
    // Set before the unload, so that an onPlayerReady still on the stack, whose handler led here,
    // sees it and goes no further.
    m_Stopped = true;
    m_Player.unloadPlayer();
}

void MoviePlayerController::onPlayerReady()
{
    // The handlers run in a fixed order: source type, media types, natural size, then play. Any of
    // them may end the playback and so call Stop(), which is why m_Stopped is tested again after
    // each.
    if (onSourceTypeAvailable)
        onSourceTypeAvailable(VideoPlayer::CanPlayToTexture(m_URL) ? kMovieSourceTypeFile : kMovieSourceTypeStreaming);
    if (m_Stopped)
        return;
    double width = 0, height = 0;
    m_Player.videoSize(width, height);
    // Builds the bit mask, taking a width above 0 as proof of a picture: picture and sound give 1
    // | 2 = 3, sound alone gives 2. A result of 0 makes MPVideoPlayback finish.
    int media = width > 0 ? kMovieMediaTypeVideo : 0;
    if (m_Player.setAudioVolume(1.0f) && m_Player.player() != nullptr && m_Player.player()->CurrentItem()->info.hasAudio)
        media |= kMovieMediaTypeAudio;
    if (onMediaTypesAvailable)
        onMediaTypesAvailable(media);
    if (m_Stopped)
        return;
    if (onNaturalSizeAvailable)
        onNaturalSizeAvailable();
    if (m_Prepared && m_PlayWhenReady && !m_Stopped)
        m_Player.playVideoPlayer();
}

void MoviePlayerController::onPlayerDidFinishPlayingVideo()
{
    if (onPlaybackDidFinish)
        onPlaybackDidFinish();
}

void MoviePlayerController::onPlayerError(const VideoPlayerError*)
{
    // A failed load ends the same way as a completed movie; the error's details are not passed on.
    if (onPlaybackDidFinish)
        onPlaybackDidFinish();
}

// --- MPVideoPlayback ---

MPVideoPlayback::MPVideoPlayback(const std::string& url, const float bgColor[4], int64_t controlMode, int64_t scalingMode, bool cancelOnTouch)
    : ViewControllerObserver(kObservesViewDidLayoutSubviews)
    , m_ControlMode(controlMode)
    , m_ScalingMode(scalingMode)
    , m_CancelOnTouch(cancelOnTouch)
{
    // Paused here rather than at the start of the movie, so the game does not run on while the
    // start waits for its pass.
    GetFullScreenMovieHost().pause(1);
    std::copy(bgColor, bgColor + 4, m_BgColor);
    AddViewControllerNotificationObserver(this);
    // The delay lets the caller store this object in s_CurrentMovie first; a finish() during
    // construction would not find it there and could not release it. The weak token expires with
    // m_Alive, so the task does nothing once the playback is destroyed.
    Loop().Post([this, alive = std::weak_ptr<int>(m_Alive), url] {
        if (!alive.expired())
            actuallyStartTheMovie(url);
    });
}

MPVideoPlayback::~MPVideoPlayback()
{
    finish();
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    m_MoviePlayer = MoviePlayerController::Create(Loop(), url);
    if (m_MoviePlayer == nullptr)
    {
        // Nothing would ever end this playback: end it now, as a failed load does.
        finish();
        return;
    }
    m_MoviePlayer->SetBackgroundColor(m_BgColor);
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_ControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);
    // The handlers hold a plain this, and the controller can outlive this playback's finish() by a
    // pass, so finish() must clear them before it lets the controller go.
    m_MoviePlayer->onPlaybackDidFinish = [this] { moviePlayBackDidFinish(); };
    m_MoviePlayer->onSourceTypeAvailable = [this](int type) { moviePlayBackSourceTypeAvailable(type); };
    m_MoviePlayer->onMediaTypesAvailable = [this](int types) { moviePlayBackMediaTypesAvailable(types); };
    m_MoviePlayer->onNaturalSizeAvailable = [this] { moviePlayBackNaturalSizeAvailable(); };
    m_RouteListener = VideoPlayer::AddAudioRouteListener([this] { audioRouteChanged(); });
    double width = 0, height = 0;
    RootBounds(width, height);
    if (m_CancelOnTouch)
    {
        // A touch goes through the static pointer, not through this, so it does nothing when no
        // movie is current.
        m_CancelOnTouchView = std::make_unique<CancelOnTouchView>(&FinishCurrentMoviePlayback, width, height);
        m_CancelOnTouchView->subviews.push_back(CancelOnTouchView::Subview{width, height});
        m_CancelOnTouchView->AddToWindow();
    }
    m_MoviePlayer->View().Show();
    m_MoviePlayer->Play();
}

void MPVideoPlayback::moviePlayBackDidFinish()
{
    finish();
}

void MPVideoPlayback::moviePlayBackSourceTypeAvailable(int sourceType)
{
    if (sourceType == kMovieSourceTypeUnknown)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable(int mediaTypes)
{
    if (mediaTypes == 0)
        finish();
}

void MPVideoPlayback::moviePlayBackNaturalSizeAvailable()
{
    if (m_MoviePlayer == nullptr)
        return;
    double width = 0, height = 0, screenWidth = 0, screenHeight = 0;
    m_MoviePlayer->NaturalSize(width, height);
    RootBounds(screenWidth, screenHeight);
    // Only an aspect-fit request is changed to fill. kMovieScalingModeNone stays as it is,
    // although it is drawn as a fit.
    if (VideoPlayer::CheckScalingModeAspectFill(width, height, screenWidth, screenHeight) && m_ScalingMode == kMovieScalingModeAspectFit)
    {
        m_ScalingMode = kMovieScalingModeAspectFill;
        m_MoviePlayer->SetScalingMode(m_ScalingMode);
    }
    ConsolePrintf("-> movie started %.0fx%.0f\n", width, height);
}

void MPVideoPlayback::audioRouteChanged()
{
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->Play();
}

void MPVideoPlayback::ViewDidLayoutSubviews(const Notification&)
{
    // The player's view fills the root view: the presentation draws over the whole main display.
    if (m_CancelOnTouchView != nullptr)
    {
        double width = 0, height = 0;
        RootBounds(width, height);
        m_CancelOnTouchView->onTavixUpdateViewLayout(width, height);
    }
}

void MPVideoPlayback::finish()
{
    // The moves below leave the members null, so a repeated call, such as the destructor's, skips
    // this block.
    if (m_MoviePlayer != nullptr)
    {
        m_MoviePlayer->onPlaybackDidFinish = nullptr;
        m_MoviePlayer->onSourceTypeAvailable = nullptr;
        m_MoviePlayer->onMediaTypesAvailable = nullptr;
        m_MoviePlayer->onNaturalSizeAvailable = nullptr;
        VideoPlayer::RemoveAudioRouteListener(m_RouteListener);
        m_RouteListener = 0;
        // Hidden and stopped now, since the object itself lives on until its release and could go
        // on drawing and sounding.
        m_MoviePlayer->View().Hide();
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        ReleaseLater(std::move(m_MoviePlayer));
    }
    if (m_CancelOnTouchView != nullptr)
        m_CancelOnTouchView->RemoveFromSuperview();
    ReleaseLater(std::move(m_CancelOnTouchView));
    RemoveViewControllerNotificationObserver(this);
    ResumeAfterFinish(m_Finished);
    // Comes last because s_CurrentMovie may be the final owner of this object: moved into the
    // task, it keeps the object alive until this call has returned. When a newer movie is current,
    // its pointer is left alone.
    if (s_CurrentMovie.get() == this)
        ReleaseLater(std::move(s_CurrentMovie));
}

// --- AVKitVideoPlayback ---

void AVKitVideoPlayback::initialize()
{
    if (s_AVKitInitialized)
        return;
    // Set whatever the outcome, so a failed probe for the media libraries is not repeated.
    s_AVKitInitialized = true;
    s_PlayerViewControllerFound = MediaLibrariesAvailable();
    if (s_PlayerViewControllerFound)
        s_PlayerViewControllerOrientations = &RootSupportedOrientations;
}

int MoviePlayerViewController::supportedInterfaceOrientations() const
{
    // The pointer also stays null when initialize() found no media libraries; every orientation is
    // then allowed.
    return s_PlayerViewControllerOrientations != nullptr ? s_PlayerViewControllerOrientations() : kInterfaceOrientationMaskAll;
}

bool AVKitVideoPlayback::IsSupported()
{
    initialize();
    return s_PlayerViewControllerFound;
}

AVKitVideoPlayback::AVKitVideoPlayback(const std::string& url, const float bgColor[4], bool showControls, const char* videoGravity,
                                       bool cancelOnTouch)
    : m_VideoGravity(videoGravity != nullptr ? videoGravity : kMovieGravityResizeAspect)
    , m_ShowControls(showControls)
    , m_CancelOnTouch(cancelOnTouch)
{
    // Repeated here for a playback that is built without a call to IsSupported() first.
    initialize();
    GetFullScreenMovieHost().pause(1);
    std::copy(bgColor, bgColor + 4, m_BgColor);
    Loop().Post([this, alive = std::weak_ptr<int>(m_Alive), url] {
        if (!alive.expired())
            actuallyStartTheMovie(url);
    });
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    finish();
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    m_Controller = std::make_unique<MoviePlayerViewController>();
    m_Controller->showsPlaybackControls = m_ShowControls;
    std::copy(m_BgColor, m_BgColor + 4, m_Controller->backgroundColor);
    m_Controller->videoGravity = m_VideoGravity;
    // The touch area goes up before the load, so a movie that is slow to get ready can already be
    // cancelled.
    if (m_CancelOnTouch)
    {
        double width = 0, height = 0;
        RootBounds(width, height);
        m_CancelOnTouchView = std::make_unique<CancelOnTouchView>(&FinishCurrentAVKitPlayback, width, height);
        m_CancelOnTouchView->AddToWindow();
    }
    m_VideoPlayer = std::make_unique<VideoPlayer>(Loop());
    m_VideoPlayer->setDelegate(this);
    // A URL no asset can be made of ends the playback as a failed load does.
    if (!m_VideoPlayer->loadVideo(url))
        finish();
}

void AVKitVideoPlayback::onPlayerReady()
{
    if (m_Controller == nullptr || m_VideoPlayer == nullptr)
        return;
    m_Controller->player = m_VideoPlayer.get();
    double width = 0, height = 0, screenWidth = 0, screenHeight = 0;
    m_VideoPlayer->videoSize(width, height);
    RootBounds(screenWidth, screenHeight);
    if (VideoPlayer::CheckScalingModeAspectFill(width, height, screenWidth, screenHeight) && m_VideoGravity == kMovieGravityResizeAspect)
        m_VideoGravity = kMovieGravityResizeAspectFill;
    m_Controller->videoGravity = m_VideoGravity;
    // Built only now, because the gravity may depend on the video's size, which is read once the
    // player is ready.
    m_Controller->presentation =
        std::make_unique<MoviePresentation>(m_VideoPlayer.get(), m_Controller->backgroundColor, MovieScalingOfGravity(m_VideoGravity.c_str()));
    m_VideoPlayer->playVideoPlayer();
    ShellPresentingViewController* topMost = GetFullScreenMovieHost().topMost();
    const bool shown = topMost != nullptr && topMost->PresentedViewController() == &m_Controller->view;
    // A repeated ready report must not present the view twice; beingPresented covers one that
    // arrives from inside PresentViewController.
    if (!shown && !m_Controller->beingPresented)
    {
        m_Controller->beingPresented = true;
        // Without a top-most controller the modal step is skipped and the presentation is shown on
        // its own.
        if (topMost != nullptr)
            topMost->PresentViewController(m_Controller->view, false);
        m_Controller->beingPresented = false;
    }
    m_Controller->presentation->Show();
    ConsolePrintf("-> movie started %.0fx%.0f\n", width, height);
}

void AVKitVideoPlayback::handleTap(int state)
{
    if (m_CancelOnTouch && state == kGestureStateEnded)
        finish();
}

void* AVKitVideoPlayback::animationControllerForDismissedController(const ShellModalView* dismissed)
{
    if (m_Controller != nullptr && dismissed == &m_Controller->view)
    {
        // The system is already taking the view down; the flag keeps finish() from dismissing it a
        // second time.
        m_Controller->beingDismissed = true;
        finish();
    }
    return nullptr;
}

void AVKitVideoPlayback::finish()
{
    if (m_Controller != nullptr)
    {
        ShellPresentingViewController* topMost = GetFullScreenMovieHost().topMost();
        // Dismisses only when the top-most controller is presenting this movie's view, so another
        // modal view stays up.
        if (topMost != nullptr && topMost->PresentedViewController() == &m_Controller->view && !m_Controller->beingDismissed)
            topMost->DismissViewController(false);
        if (m_Controller->presentation != nullptr)
            m_Controller->presentation->Hide();
    }
    if (m_CancelOnTouchView != nullptr)
        m_CancelOnTouchView->RemoveFromSuperview();
    if (m_VideoPlayer != nullptr)
    {
        // Detached first, so that the unload cannot report back and enter finish() again.
        m_VideoPlayer->setDelegate(nullptr);
        m_VideoPlayer->unloadPlayer();
    }
    // The controller draws the player: both go together, after the callbacks that got here.
    ReleaseLater(std::move(m_CancelOnTouchView));
    ReleaseLater(std::move(m_Controller));
    // Posted after the controller, which holds plain pointers to this player.
    ReleaseLater(std::move(m_VideoPlayer));
    ResumeAfterFinish(m_Finished);
    if (s_CurrentAVKit.get() == this)
        ReleaseLater(std::move(s_CurrentAVKit));
}

// --- current playbacks and the entry point ---

void FinishCurrentMoviePlayback()
{
    if (s_CurrentMovie != nullptr)
        s_CurrentMovie->finish();
}

void FinishCurrentAVKitPlayback()
{
    if (s_CurrentAVKit != nullptr)
        s_CurrentAVKit->finish();
}

MPVideoPlayback* CurrentMoviePlayback()
{
    return s_CurrentMovie.get();
}

AVKitVideoPlayback* CurrentAVKitPlayback()
{
    return s_CurrentAVKit.get();
}

bool ShellPlayFullScreenMovie(FullScreenMovieKind kind, const std::string& path, const float bgColor[4], bool showControls,
                              int64_t scalingMode, bool cancelOnTouch)
{
    // Checked before anything is paused or ended: without a loop neither a start nor a release
    // could be posted.
    if (GetFullScreenMovieHost().loop == nullptr)
        return false;
    const std::string url = VideoFileURL(path);
    if (kind == FullScreenMovieKind::kMoviePlayer)
    {
        // The old movie's finish() resumes the game and the new constructor pauses it, so they
        // must run in this order. A playback of the other kind is not touched.
        FinishCurrentMoviePlayback();
        s_CurrentMovie = std::make_shared<MPVideoPlayback>(url, bgColor, showControls ? kMovieControlStyleDefault : kMovieControlStyleNone,
                                                           scalingMode, cancelOnTouch);
        // True means the start was posted, not that the file can be played: a bad one ends later
        // through finish().
        return true;
    }
    // Tested before the current playback is ended, so a refusal leaves that one running.
    if (!AVKitVideoPlayback::IsSupported())
        return false;
    FinishCurrentAVKitPlayback();
    // Follows the same mapping as SetScalingMode(): 2 gives resize-aspect-fill, 3 gives plain
    // resize, and 0, 1 or any other value keeps the aspect.
    const char* gravity = scalingMode == kMovieScalingModeAspectFill ? kMovieGravityResizeAspectFill
                          : scalingMode == kMovieScalingModeFill     ? kMovieGravityResize
                                                                     : kMovieGravityResizeAspect;
    s_CurrentAVKit = std::make_shared<AVKitVideoPlayback>(url, bgColor, showControls, gravity, cancelOnTouch);
    return true;
}
