#pragma once

#include <cstdint>

#include "Classes/DisplaySurface.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/Media/MediaTypes.h"

class VideoPlayer;

// How a movie's picture fills the screen.
enum class MovieScaling : int
{
    kAspectFit,  // whole picture, background colour beside it
    kAspectFill, // the screen covered, the picture cropped
    kStretch,    // the screen covered, the shape lost
};

// The gravity names of the player view controller.
extern const char* const kMovieGravityResizeAspect;
extern const char* const kMovieGravityResizeAspectFill;
extern const char* const kMovieGravityResize;
MovieScaling MovieScalingOfGravity(const char* gravity);

struct MovieRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a picture of video size goes on a screen of screen size under the scaling, in pixels, centred.
MovieRect MovieDestinationRect(int videoWidth, int videoHeight, int screenWidth, int screenHeight, MovieScaling scaling);

// Draws a player's current picture over the main display each display-link tick while a full-screen
// playback is shown: the background colour, then the picture with its scaling. Playback controls are
// not drawn. Main thread, GLES (under OpenGL ES 2 only the background is drawn: no framebuffer blit).
class MoviePresentation
{
public:
    // player: whose current picture is drawn (not owned; its player may come and go).
    MoviePresentation(const VideoPlayer* player, const float backgroundRGBA[4], MovieScaling scaling);
    ~MoviePresentation();
    MoviePresentation(const MoviePresentation&) = delete;
    MoviePresentation& operator=(const MoviePresentation&) = delete;

    void SetScaling(MovieScaling scaling) { m_Scaling = scaling; }
    MovieScaling GetScaling() const { return m_Scaling; }
    // Draws into the surface's rendering framebuffer and answers whether a picture was drawn.
    bool DrawInto(TavixDisplaySurfaceGLES& surface);

    // The one presentation shown (the player's view or controller in the window); null: none.
    static MoviePresentation* Shown();
    void Show();
    void Hide();

private:
    const VideoPlayer* m_Player;
    float m_Background[4];
    MovieScaling m_Scaling;
    VideoTextureCache* m_Cache = nullptr;
    VideoCacheTexture* m_Texture = nullptr;
    MediaPictureRef m_Uploaded;
};

// Called by the application controller at each display-link tick: with a presentation shown, its
// picture is drawn over the main display and presented. Answers whether it drew.
bool DrawShownMoviePresentation();
