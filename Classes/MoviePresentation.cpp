/*
 * Uploads a movie's current picture into a GL texture and blits it, scaled, over the main display.
 * At each tick the drawing function takes the shown presentation from one static pointer, has it
 * draw into the main display's surface, then presents. The texture is kept between ticks and
 * replaced when the player hands out a different picture, so ticks on an unchanged picture cost a
 * clear and a blit. Where the picture lands is worked out by a plain rectangle calculation that
 * touches no GL state.
 */
#include "Classes/MoviePresentation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/VideoPlayer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Player/PlayerInterface.h"

const char* const kMovieGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kMovieGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const kMovieGravityResize = "AVLayerVideoGravityResize";

namespace
{
constexpr int kDrawBinding = 0;
constexpr int kReadBinding = 1;
MoviePresentation* s_Shown = nullptr;

} // namespace

// Null and unknown names fall through to aspect fit, which is why the aspect name has no
// comparison of its own.
MovieScaling MovieScalingOfGravity(const char* gravity)
{
    if (gravity != nullptr && std::strcmp(gravity, kMovieGravityResizeAspectFill) == 0)
        return MovieScaling::kAspectFill;
    if (gravity != nullptr && std::strcmp(gravity, kMovieGravityResize) == 0)
        return MovieScaling::kStretch;
    return MovieScaling::kAspectFit;
}

MovieRect MovieDestinationRect(int videoWidth, int videoHeight, int screenWidth, int screenHeight, MovieScaling scaling)
{
    // A video without a size yet would divide by zero below, so it gets the whole screen, as
    // stretching does.
    if (scaling == MovieScaling::kStretch || videoWidth <= 0 || videoHeight <= 0)
        return MovieRect{0, 0, screenWidth, screenHeight};
    // scale = min (fit) or max (fill) of the two sides' ratios
    const double sx = static_cast<double>(screenWidth) / videoWidth;
    const double sy = static_cast<double>(screenHeight) / videoHeight;
    // A 1920x1080 video on a 1024x768 screen has ratios 0.533 and 0.711: fit takes 0.533 and gives
    // 1024x576 at (0, 96), fill takes 0.711 and gives 1365x768 at (-170, 0).
    const double scale = scaling == MovieScaling::kAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const int width = static_cast<int>(std::lround(videoWidth * scale));
    const int height = static_cast<int>(std::lround(videoHeight * scale));
    // Under fill an offset can be negative: the rectangle then reaches past the screen on both
    // sides, and the overhang is the cropped part.
    return MovieRect{(screenWidth - width) / 2, (screenHeight - height) / 2, width, height};
}

MoviePresentation::MoviePresentation(const VideoPlayer* player, const float backgroundRGBA[4], MovieScaling scaling)
    : m_Player(player)
    , m_Scaling(scaling)
{
    std::copy(backgroundRGBA, backgroundRGBA + 4, m_Background);
}

MoviePresentation::~MoviePresentation()
{
    // Without this the static pointer would outlive the object and the next tick would draw
    // through it.
    Hide();
    ReleaseCVTexture(m_Texture);
    ReleaseCVTextureCache(m_Cache);
}

MoviePresentation* MoviePresentation::Shown()
{
    return s_Shown;
}

void MoviePresentation::Show()
{
    s_Shown = this;
}

void MoviePresentation::Hide()
{
    // A presentation that another one has since replaced must not take the newer one down.
    if (s_Shown == this)
        s_Shown = nullptr;
}

bool MoviePresentation::DrawInto(TavixDisplaySurfaceGLES& surface)
{
    GfxDeviceGLES* device = ShellDeviceGLES();
    if (device == nullptr)
        return false;
    VideoMediaPlayer* player = m_Player != nullptr ? m_Player->player() : nullptr;
    const MediaPictureRef picture = player != nullptr ? player->CurrentPicture() : nullptr;
    // With no player or no current picture the last texture stays, so the last uploaded picture
    // goes on being drawn.
    if (picture != nullptr && picture != m_Uploaded)
    {
        if (m_Cache == nullptr)
            m_Cache = CreateCVTextureCache();
        // The old texture is let go before the flush, so the cache no longer has it in use when it
        // is asked to clean up.
        ReleaseCVTexture(m_Texture);
        m_Texture = nullptr;
        FlushCVTextureCache(m_Cache);
        VideoPixelBuffer* buffer = CreatePixelBufferOverPicture(picture);
        m_Texture = CreateTextureFromCVTextureCache(m_Cache, buffer, static_cast<size_t>(picture->width), static_cast<size_t>(picture->height));
        ReleasePixelBuffer(buffer);
        m_Uploaded = picture;
    }

    ScopedGfxBackEndAccess access;
    ContextScopeGLES scope(&surface);
    GLESApiLayer& api = device->GetApi();
    // First framebuffer that exists, in rendering order: multisampled, then off-screen target,
    // then the system's own.
    const uint32_t target = surface.msaaFramebuffer != 0 ? surface.msaaFramebuffer
                            : surface.targetFramebuffer != 0 ? surface.targetFramebuffer
                                                             : surface.systemFramebuffer;
    const int width = static_cast<int>(surface.targetWidth);
    const int height = static_cast<int>(surface.targetHeight);
    PlayerBindFramebufferGLES(kDrawBinding, target);
    // A scissor box left by earlier rendering would clip both the clear and the blit.
    api.glDisable(GL_SCISSOR_TEST);
    api.glViewport(0, 0, width, height);
    api.glClearColor(m_Background[0], m_Background[1], m_Background[2], m_Background[3]);
    api.glClear(GL_COLOR_BUFFER_BIT);
    // False here still leaves the background drawn, and the caller presents it.
    if (m_Texture == nullptr || surface.api < apiOpenGLES3)
        return false;
    const MovieRect rect = MovieDestinationRect(m_Texture->width, m_Texture->height, width, height, m_Scaling);
    GLuint source = 0;
    // A blit reads from a framebuffer, not a texture, so the picture is attached to a temporary
    // one that lasts for this draw.
    api.glGenFramebuffers(1, &source);
    PlayerBindFramebufferGLES(kReadBinding, source);
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture->glName, 0);
    // The picture's top row is the texture's first row: the blit turns it to the framebuffer's
    // bottom-up rows.
    api.glBlitFramebuffer(0, m_Texture->height, m_Texture->width, 0, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    PlayerBindFramebufferGLES(kReadBinding, 0);
    api.glDeleteFramebuffers(1, &source);
    return true;
}

bool DrawShownMoviePresentation()
{
    MoviePresentation* shown = MoviePresentation::Shown();
    if (shown == nullptr || !DisplayManager::Exists())
        return false;
    DisplayConnection* main = DisplayManager::Instance().MainDisplay();
    TavixDisplaySurfaceGLES* surface = main != nullptr ? main->GetSurfaceGLES() : nullptr;
    if (surface == nullptr)
        return false;
    const bool drew = shown->DrawInto(*surface);
    // Presented whatever the draw answered, so the background shows even before the first picture
    // arrives.
    DisplayManager::Instance().Present();
    return drew;
}
