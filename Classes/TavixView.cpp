/*
 * Keeps the main display's surface in step with the view's bounds and the player's surface
 * settings. A bounds change only marks the surface stale during layout; the rebuild comes later,
 * through the rotation step or the check for changed settings, which share one rebuild routine.
 * The content orientation is kept beside the size and goes to the engine with each size report.
 * The shell state, held by reference, tells whether graphics and the engine are up and lends the
 * callback that runs a frame.
 */
#include "Classes/TavixView.h"

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/MetalHelper.h"
#include "Classes/RenderPluginDelegate.h"
#include "Platform/Shell/ShellMotion.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/ScreenOrientation.h"

namespace
{
struct WantedSurface
{
    int width = 0;
    int height = 0;
    int samples = 0;
    int srgb = 0;
    int disableDepthAndStencil = 0;
};

// Read fresh each time; sizes and samples the device cannot make are taken at its maxima, as a rebuild
// would take them.
WantedSurface GetWantedSurface(int api)
{
    WantedSurface wanted;
    PlayerGetRenderingResolution(&wanted.width, &wanted.height);
    wanted.samples = PlayerGetDesiredMSAASampleCount(0);
    wanted.srgb = PlayerSurfaceColorSetting() ? 1 : 0;
    wanted.disableDepthAndStencil = PlayerDisableDepthAndStencilSetting();
    // The Metal surface falls back to a sample count the device makes on its own.
    if (api == apiMetal)
        return wanted;
    const SurfaceLimitsGLES limits = GetSurfaceLimitsGLES(api);
    // A maximum of 0 clamps nothing. Otherwise each side is cut on its own, so 5000 x 2000 with a
    // maximum of 4096 becomes 4096 x 2000 and the aspect ratio changes.
    if (limits.maxSize > 0)
    {
        const int maxSize = static_cast<int>(limits.maxSize);
        wanted.width = wanted.width > maxSize ? maxSize : wanted.width;
        wanted.height = wanted.height > maxSize ? maxSize : wanted.height;
    }
    // With 8 samples wanted, a maximum of 4 gives 4, while a maximum of 1 gives 0, which is no
    // multisampling at all.
    if (wanted.samples > limits.maxSamples)
        wanted.samples = limits.maxSamples > 1 ? limits.maxSamples : 0;
    return wanted;
}

bool SurfaceSupportsMSAA(int api)
{
    return api == apiMetal ? ShellMetalSupportsMSAA() : GetShellRenderingFlagsGLES().supportsMSAA;
}
} // namespace

namespace
{
RenderingLayerClass s_LayerClass = kRenderingLayerClassNone;
}

RenderingLayerClass TavixRenderingView::LayerClass()
{
    return s_LayerClass;
}

void TavixRenderingView::InitializeForAPI(int api)
{
    s_LayerClass = api == apiOpenGLES2 || api == apiOpenGLES3 ? kRenderingLayerClassGLES : kRenderingLayerClassNone;
}

TavixRenderingView::TavixRenderingView(double width, double height) : m_Width(width), m_Height(height)
{
    // The layer points back at its view; the pointer stays right because the view can be neither
    // copied nor assigned.
    m_Layer.view = this;
}

void TavixRenderingView::SetBounds(double width, double height)
{
    m_Width = width;
    m_Height = height;
    // The bounds are stored first because the layout override reads them back.
    LayoutSubviews();
}

TavixView::TavixView(double width, double height, double scale, TavixViewShellState& shell)
    : TavixRenderingView(width, height), m_Shell(shell)
{
    // The scale must be set before the size report, which multiplies by it: 400 x 300 points at
    // scale 2 report 800 x 600 pixels, but would report 400 x 300 at the default scale of 1.
    SetContentScaleFactor(scale);
    OnUpdateSurfaceSize(width, height);
}

void TavixView::OnUpdateSurfaceSize(double width, double height)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    const int pixelWidth = static_cast<int>(static_cast<unsigned>(width * GetContentScaleFactor()));
    const int pixelHeight = static_cast<int>(static_cast<unsigned>(height * GetContentScaleFactor()));
    // Until the root controller gives the first orientation the report carries 0 (not yet known): the
    // engine keeps the orientation it was asked for.
    m_CurOrientation = PlayerOrientationChanged(pixelWidth, pixelHeight, m_CurOrientation);
    ShellSetContentOrientation(m_CurOrientation);
}

void TavixView::LayoutSubviews()
{
    // Compare before the call below, which overwrites the stored surface size and would hide the
    // change. The flag is only raised here, so returning to the old bounds before a rebuild leaves
    // it set.
    if (GetBoundsWidth() != m_SurfaceWidth || GetBoundsHeight() != m_SurfaceHeight)
        m_RecreateView = true;
    OnUpdateSurfaceSize(GetBoundsWidth(), GetBoundsHeight());
}

void TavixView::WillRotateToOrientation(int newOrientation, int oldOrientation)
{
    newOrientation = NormalizeOrientation(newOrientation);
    oldOrientation = NormalizeOrientation(oldOrientation);
    // Without a known old orientation there is no turn to apply. Otherwise the content moves by
    // the relative turn, so it can end at a value other than the new interface orientation.
    if (oldOrientation == kScreenOrientationUnknown)
        m_CurOrientation = newOrientation;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(oldOrientation, newOrientation));
}

void TavixView::DidRotate()
{
    if (!m_RecreateView)
        return;
    RecreateGLESSurface();
    // The rebuild has already run a frame with forcedRepaint set; this second one runs with the
    // flag cleared, so it can be presented.
    if (m_Shell.engineRunning && !PlayerIsPaused() && m_Shell.frameStep != nullptr)
        m_Shell.frameStep(m_Shell.user);
}

void TavixView::RecreateGLESSurfaceIfNeeded()
{
    // Without a display manager, main display or surface there is nothing to compare, and the
    // rebuild routine is called to decide.
    DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
    const TavixDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    if (!m_RecreateView && surface != nullptr)
    {
        const WantedSurface wanted = GetWantedSurface(surface->api);
        // The sample count is left out where the API has no multisampling; a wanted count the
        // surface cannot take would otherwise force a rebuild on every call.
        const bool same = static_cast<int>(surface->targetWidth) == wanted.width &&
                          static_cast<int>(surface->targetHeight) == wanted.height &&
                          surface->disableDepthAndStencil == wanted.disableDepthAndStencil &&
                          (!SurfaceSupportsMSAA(surface->api) || surface->msaaSampleCount == wanted.samples) &&
                          surface->srgb == wanted.srgb;
        if (same)
            return;
    }
    RecreateGLESSurface();
}

void TavixView::RecreateGLESSurface()
{
    DisplayConnection* main = DisplayManager::Exists() ? DisplayManager::Instance().MainDisplay() : nullptr;
    if (m_Shell.graphicsInitialized && main != nullptr)
    {
        const TavixDisplaySurfaceBase* current = main->GetSurface();
        const WantedSurface wanted = GetWantedSurface(current != nullptr ? current->api : apiOpenGLES3);
        RenderingSurfaceParams params{wanted.samples, wanted.width, wanted.height, wanted.srgb, wanted.disableDepthAndStencil, 0};
        // The delegate gets the parameters by address before the rebuild uses them, so what it
        // changes here takes effect.
        if (RenderPluginDelegate* delegate = GetRenderDelegate(); delegate != nullptr && delegate->Answers(kOnBeforeMainDisplaySurfaceRecreate))
            delegate->OnBeforeMainDisplaySurfaceRecreate(&params);
        // 4.-5.
        main->RecreateSurface(params);
        // Ask for the surface again: the earlier pointer was read before the rebuild and may be
        // null.
        const TavixDisplaySurfaceBase* surface = main->GetSurface();
        PlayerMainSurfacesRecreated(surface->renderColorBuffer, surface->renderDepthBuffer);
        if (RenderPluginDelegate* delegate = GetRenderDelegate(); delegate != nullptr && delegate->Answers(kOnAfterMainDisplaySurfaceRecreate))
            delegate->OnAfterMainDisplaySurfaceRecreate();
        // 7. One frame into the new surface, not shown.
        if (m_Shell.engineRunning)
        {
            // Raised only around this frame, so that later frames are presented again. A paused
            // player runs no frame here.
            m_Shell.forcedRepaint = true;
            if (!PlayerIsPaused() && m_Shell.frameStep != nullptr)
                m_Shell.frameStep(m_Shell.user);
            m_Shell.forcedRepaint = false;
        }
    }
    m_RecreateView = false;
}
