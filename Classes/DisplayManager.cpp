/*
 * Keeps one connection per screen, each with a window, a view and a Metal or GLES render surface,
 * and routes the engine's display calls to them. Surfaces are built on demand: asking for a
 * display's size leads to ShellEnsureDisplayActive, which makes the view if needed and then calls
 * RecreateSurface. Each frame the manager starts, ends and presents the connections that have a
 * surface, and a requested resolution waits until after a present. The surface's api field decides
 * between the Metal and GLES paths. The single manager instance and the frame-resolved handler are
 * shared by the whole process.
 */
#include "Classes/DisplayManager.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Classes/GlesHelper.h"
#include "Classes/MetalHelper.h"
#include "Classes/ShellAssert.h"
#include "Classes/TavixView.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Player/PlayerInterface.h"

namespace
{
constexpr const char* kSourcePath = "Classes/Tavix/DisplayManager";
// The platform's overscan choice for external screens: scale the image to fit.
constexpr int kOverscanScale = 2;

DisplayManager* s_Instance = nullptr;
// One handler serves all connections; each present preparation receives it together with its user
// pointer.
void (*s_FrameResolved)(void* user) = nullptr;
void* s_FrameResolvedUser = nullptr;

bool IsFalseValue(double value)
{
    return std::isnan(value);
}

// Rounds to the nearest whole number, halves away from zero, as a single-precision value.
double RoundedSingle(double value)
{
    return static_cast<double>(std::round(static_cast<float>(value)));
}

// Asking for a size also activates the display, so its view and surface may be created here. The
// answer stays 0 x 0 without a manager, for an unknown screen, or while the connection still has
// no surface, as with a main display whose view is not set yet.
void ActivatedSizes(const ShellScreen* screen, int* width, int* height, bool rendering)
{
    *width = *height = 0;
    // Exists is tested first because Instance would create a manager as a side effect of a size
    // query.
    DisplayConnection* connection = DisplayManager::Exists() ? DisplayManager::Instance()[screen] : nullptr;
    if (connection == nullptr)
        return;
    ShellEnsureDisplayActive(*connection);
    const TavixDisplaySurfaceBase* surface = connection->GetSurface();
    if (surface == nullptr)
        return;
    *width = static_cast<int>(rendering ? surface->targetWidth : surface->systemWidth);
    *height = static_cast<int>(rendering ? surface->targetHeight : surface->systemHeight);
}

void RenderingSizeFunction(const ShellScreen* screen, int& width, int& height)
{
    ShellGetDisplayRenderingSizeImpl(screen, &width, &height);
}

void SystemSizeFunction(const ShellScreen* screen, int& width, int& height)
{
    ShellActivateDisplay(screen, &width, &height);
}

const ShellDisplayFunctions kDisplayFunctions{&ShellIsDisplayAvailableImpl, &RenderingSizeFunction, &SystemSizeFunction};
} // namespace

double ScreenScaleFactor(const ShellScreen* screen)
{
    // A native scale of 0 counts as not given and falls back to scale; NaN gives 1.0. With a scale
    // of 3, a native scale of 2.6 answers 2.6 and a native scale of 0 answers 3.
    if (screen->nativeScale != 0.0)
        return IsFalseValue(screen->nativeScale) ? 1.0 : screen->nativeScale;
    return screen->scale;
}

// --- the connection ---

DisplayConnection::DisplayConnection(ShellScreen* screen) : m_Screen(screen)
{
    // The preferred mode has to be selected before the size is read from currentMode. This size
    // holds until a view is attached and its bounds take over.
    m_Screen->currentMode = m_Screen->preferredMode;
    m_Screen->overscanCompensation = kOverscanScale;
    m_ScreenWidth = m_Screen->currentMode.width;
    m_ScreenHeight = m_Screen->currentMode.height;
}

DisplayConnection::~DisplayConnection()
{
    // The surface goes before the view, since a GLES surface's layer pointer leads into the view.
    // m_OwnView and m_OwnWindow are released only after this body has run.
    if (TavixDisplaySurfaceMTL* metal = GetSurfaceMTL())
    {
        DeleteDisplaySurfaceMTL(metal);
        // Clearing the pointer keeps the GLES branch below from running on the deleted Metal
        // record.
        m_Surface = nullptr;
    }
    if (m_Surface != nullptr)
    {
        // Each piece opens its own context scope, and only while the device lives.
        TavixDisplaySurfaceGLES* surface = GetSurfaceGLES();
        DestroySystemSurfaceGLES(surface);
        DestroyRenderingSurfaceGLES(surface);
        DestroyDepthBufferGLES(surface);
        DestroyRenderBuffersGLES(surface);
        TAVIX_DELETE(surface, MemoryLabel::GfxDevice);
        m_Surface = nullptr;
    }
    m_View = nullptr;
    m_Window = nullptr;
}

void DisplayConnection::CreateWithWindow(DisplayWindow* window, TavixRenderingView* view)
{
    m_Window = window;
    m_View = view;
    // Bounds times scale, rounded to whole pixels: 414 points at a scale of 2.608 give 1079.712,
    // stored as 1080.
    m_ScreenWidth = RoundedSingle(view->GetContentScaleFactor() * view->GetBoundsWidth());
    m_ScreenHeight = RoundedSingle(view->GetContentScaleFactor() * view->GetBoundsHeight());
}

void DisplayConnection::CreateView(bool, bool showRightAway)
{
    SHELL_ASSERT(!m_Screen->isMain, "DisplayConnection for mainScreen should be created with createWithWindow:andView:", kSourcePath);
    // An existing view is kept, so a repeated call neither replaces the window nor shows it.
    if (m_View != nullptr)
        return;
    m_OwnWindow = std::make_unique<DisplayWindow>();
    m_OwnWindow->screen = m_Screen;
    m_OwnView = std::make_unique<TavixRenderingView>(m_Screen->width, m_Screen->height);
    // The scale must be set before CreateWithWindow, which multiplies the view's bounds by it. The
    // window and view are owned here, while m_Window and m_View only point at them, just as they
    // point at the controller's for the main display.
    m_OwnView->SetContentScaleFactor(ScreenScaleFactor(m_Screen));
    CreateWithWindow(m_OwnWindow.get(), m_OwnView.get());
    if (showRightAway)
    {
        m_OwnWindow->rootView = m_View;
        m_OwnWindow->visible = true;
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    // Hiding also detaches the window from its screen; showing attaches the screen and leaves the
    // visible flag as it was.
    if (!show)
        m_Window->visible = false;
    m_Window->screen = show ? m_Screen : nullptr;
}

void DisplayConnection::InitRendering()
{
    // Later calls keep the existing record, which is why RecreateSurface can call this every time.
    // The API chosen at the first successful call therefore stays with the connection until it is
    // destroyed.
    if (m_Surface != nullptr)
        return;
    const bool mainScreen = m_Screen != nullptr && m_Screen->isMain;
    if (GetSelectedRenderingAPI() == apiMetal)
    {
        // The main screen's drawables come from the shell's layer, the one a window shows.
        m_Surface = NewDisplaySurfaceMTL(mainScreen);
        // If no Metal record could be made, m_Surface stays null; RecreateSurface then falls
        // through to RecreateSurfaceGLES, which returns at its own null test.
        if (m_Surface != nullptr)
            m_Surface->allowScreenshot = mainScreen ? 1 : 0;
        return;
    }
    // The memory label must match the TAVIX_DELETE in the destructor.
    TavixDisplaySurfaceGLES* surface = TAVIX_NEW(TavixDisplaySurfaceGLES, MemoryLabel::GfxDevice);
    *surface = TavixDisplaySurfaceGLES{};
    if (m_View != nullptr)
    {
        surface->layer = &m_View->GetLayer();
        surface->layer->view = m_View;
        surface->layer->presentsToContextSurface = m_Screen->isMain;
    }
    // Framebuffer objects belong to one context and the engine renders from the main display's: every
    // display's surface lives there (its share group holds the textures and renderbuffers).
    surface->context = ShellMainDisplayContextGLES();
    surface->api = GetSelectedRenderingAPI();
    // Screen captures read the main screen's frame.
    surface->allowScreenshot = mainScreen ? 1 : 0;
    m_Surface = surface;
}

TavixDisplaySurfaceGLES* DisplayConnection::GetSurfaceGLES() const
{
    // A null surface passes the assertion and comes back as null, so callers must test for it. A
    // Metal record must not get here, as the cast would read it with the wrong layout; ask
    // GetSurfaceMTL first.
    SHELL_ASSERT(m_Surface == nullptr || m_Surface->api != apiMetal, "_surface->api != apiMetal", kSourcePath);
    return static_cast<TavixDisplaySurfaceGLES*>(m_Surface);
}

TavixDisplaySurfaceMTL* DisplayConnection::GetSurfaceMTL() const
{
    return m_Surface != nullptr && m_Surface->api == apiMetal ? static_cast<TavixDisplaySurfaceMTL*>(m_Surface) : nullptr;
}

void DisplayConnection::UpdateScreenSize()
{
    // Without a view the size taken from the screen mode stays in force.
    if (m_View == nullptr)
        return;
    const double scale = ScreenScaleFactor(m_Screen);
    m_ScreenWidth = m_View->GetBoundsWidth() * scale;
    m_ScreenHeight = m_View->GetBoundsHeight() * scale;
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    // The record must exist first, because its api field picks the path below.
    InitRendering();
    if (TavixDisplaySurfaceMTL* metal = GetSurfaceMTL())
    {
        // The size is read from the view again on each rebuild, so changed bounds or scale take
        // effect here; fractions of a pixel are cut off by the casts.
        UpdateScreenSize();
        RecreateSurfaceMTL(metal, static_cast<uint32_t>(m_ScreenWidth), static_cast<uint32_t>(m_ScreenHeight), params);
        return;
    }
    RecreateSurfaceGLES(params);
}

void DisplayConnection::RecreateSurfaceGLES(const RenderingSurfaceParams& params)
{
    TavixDisplaySurfaceGLES* surface = GetSurfaceGLES();
    if (surface == nullptr)
        return;
    const ShellRenderingFlagsGLES& flags = GetShellRenderingFlagsGLES();
    UpdateScreenSize();

    // 3. Against the values before anything changes.
    const uint32_t oldSystemWidth = surface->systemWidth, oldSystemHeight = surface->systemHeight;
    const bool screenChanged = static_cast<double>(oldSystemWidth) != m_ScreenWidth || static_cast<double>(oldSystemHeight) != m_ScreenHeight;
    // Without multisampling support the count is stored as 0 below, so a requested count must not
    // be compared, or each call would see a change and rebuild.
    const bool samplesChanged = flags.supportsMSAA && surface->msaaSampleCount != params.msaaSampleCount;
    // A render size of 0 or less means "follow the screen". With a 1920x1080 screen and a 1280x720
    // target, a request for 1280x720 changes nothing, while -1 x -1 does, because 1280 differs
    // from 1920.
    const bool targetChanged = (params.renderWidth > 0 && static_cast<uint32_t>(params.renderWidth) != surface->targetWidth) ||
                               (params.renderHeight > 0 && static_cast<uint32_t>(params.renderHeight) != surface->targetHeight) ||
                               (params.renderWidth <= 0 && surface->targetWidth != oldSystemWidth) ||
                               (params.renderHeight <= 0 && surface->targetHeight != oldSystemHeight);
    const bool cacheChanged = surface->useTextureCache != params.useTextureCache;
    const bool depthChanged = surface->disableDepthAndStencil != params.disableDepthAndStencil;

    // The create calls below receive only the surface, so every parameter has to be in the record
    // before them. The comparisons above needed the old values and therefore come first.
    surface->disableDepthAndStencil = params.disableDepthAndStencil;
    surface->systemWidth = static_cast<uint32_t>(m_ScreenWidth);
    surface->systemHeight = static_cast<uint32_t>(m_ScreenHeight);
    surface->targetWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : surface->systemWidth;
    surface->targetHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : surface->systemHeight;
    surface->msaaSampleCount = flags.supportsMSAA ? params.msaaSampleCount : 0;
    surface->useTextureCache = params.useTextureCache;
    surface->srgb = params.srgb;
    // Clamping comes after all fields are set and before any storage is made from them.
    ClampSurfaceToDeviceGLES(surface);

    // 5.-8.
    const bool systemRebuilt = screenChanged || surface->systemFramebuffer == 0;
    if (systemRebuilt)
        CreateSystemSurfaceGLES(surface);
    // The texture cache concerns only the colour storage and the depth switch only the depth
    // buffer. Sample count and sizes concern both, since the attachments of one framebuffer must
    // agree in their samples.
    const bool colorRebuilt = samplesChanged || cacheChanged || screenChanged || targetChanged;
    if (colorRebuilt)
        CreateRenderingSurfaceGLES(surface);
    const bool depthRebuilt = samplesChanged || depthChanged || screenChanged || targetChanged;
    if (depthRebuilt)
        CreateDepthBufferGLES(surface);
    // A new depth buffer alone also needs the engine's depth surface over it: the old one's is gone.
    if (colorRebuilt || systemRebuilt || depthRebuilt)
        CreateRenderBuffersGLES(surface);
    // depthChanged is the one cause of a depth rebuild that does not also set colorRebuilt, so
    // nothing was rebuilt when this returns.
    if (!systemRebuilt && !colorRebuilt && !depthChanged)
        return;

    // A surface the driver cannot complete would draw nowhere: the screen's size without
    // multisampling is the fall-back.
    std::string what;
    if (surface->systemFramebuffer == 0 || IsSurfaceCompleteGLES(surface, what))
        return;
    // The text is put together before the fields are overwritten, so it names the size and sample
    // count that failed. snprintf cuts a reason too long for the buffer.
    char text[300];
    std::snprintf(text, sizeof(text), "Display surface %ux%u with %d samples is incomplete (%s): falling back to %ux%u without anti-aliasing.",
                  surface->targetWidth, surface->targetHeight, surface->msaaSampleCount, what.c_str(), surface->systemWidth,
                  surface->systemHeight);
    ErrorString(text);
    surface->targetWidth = surface->systemWidth;
    surface->targetHeight = surface->systemHeight;
    surface->msaaSampleCount = 0;
    // The system surface is kept: it already has the screen's size, and only the target and the
    // samples change in the fall-back.
    CreateRenderingSurfaceGLES(surface);
    CreateDepthBufferGLES(surface);
    CreateRenderBuffersGLES(surface);
    // There is no second fall-back: a failure here is logged and the surface stays as it is.
    if (!IsSurfaceCompleteGLES(surface, what))
    {
        std::snprintf(text, sizeof(text), "Display surface %ux%u is incomplete (%s).", surface->systemWidth, surface->systemHeight,
                      what.c_str());
        ErrorString(text);
    }
}

void DisplayConnection::Present()
{
    // A surface not built yet presents nothing, and a pending request waits for it.
    if (TavixDisplaySurfaceMTL* metal = GetSurfaceMTL())
    {
        if (metal->renderColorBuffer == nullptr)
            return;
        PreparePresentMTL(metal, s_FrameResolved, s_FrameResolvedUser);
        PresentMTL(metal);
        // The resolution changes only after the present, so the finished frame is shown from the
        // storage it was drawn into.
        ApplyPendingResolution();
        return;
    }
    TavixDisplaySurfaceGLES* surface = GetSurfaceGLES();
    if (surface == nullptr || surface->systemFramebuffer == 0)
        return;
    PreparePresentGLES(surface, s_FrameResolved, s_FrameResolvedUser);
    PresentGLES(surface);
    ApplyPendingResolution();
}

void DisplayConnection::ApplyPendingResolution()
{
    // RecreateSurface rebuilds the storage inside the same record, so this pointer is still good
    // after the call, while the colour and depth buffers must be read from it anew.
    TavixDisplaySurfaceBase* surface = m_Surface;
    if (!m_NeedRecreateSurface)
        return;
    // Only the size comes from the request; the sample count and depth choice are carried over
    // from the current surface.
    const RenderingSurfaceParams params{surface->msaaSampleCount, static_cast<int32_t>(m_RequestedWidth),
                                        static_cast<int32_t>(m_RequestedHeight), 0, surface->disableDepthAndStencil,
                                        surface->textureCache != nullptr ? 1 : 0};
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // The request now holds the size really reached: on a GLES surface, -1 x -1 on a 1920x1080
    // screen becomes 1920 x 1080.
    m_RequestedWidth = surface->targetWidth;
    m_RequestedHeight = surface->targetHeight;
    // The engine's copy of the main pair follows the rebuilt storage.
    if (m_Screen->isMain)
        PlayerMainSurfacesRecreated(surface->renderColorBuffer, surface->renderDepthBuffer);
}

void DisplayConnection::RequestRenderingResolution(double width, double height)
{
    // Nothing is rebuilt here. Of several requests before a present, the last one wins.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::SetFrameResolvedHandler(void (*handler)(void* user), void* user)
{
    // The user pointer is kept as it is, so its object must live until another handler is set.
    s_FrameResolved = handler;
    s_FrameResolvedUser = user;
}

// --- the manager ---

void DisplayManager::Initialize()
{
    // Instance also creates the manager, so any use of it before Initialize trips this assertion.
    SHELL_ASSERT(s_Instance == nullptr, "[DisplayManager Initialize] called after creating handler", kSourcePath);
    s_Instance = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new DisplayManager();
    return *s_Instance;
}

bool DisplayManager::Exists()
{
    return s_Instance != nullptr;
}

void DisplayManager::Destroy()
{
    delete s_Instance;
    s_Instance = nullptr;
}

DisplayManager::DisplayManager()
{
    SetShellScreenListener(this);
    SetShellDisplayFunctions(&kDisplayFunctions);
    EngineCallbackTable::Instance().playerCleanup().Register(&ShellDestroyDisplays, nullptr, nullptr);
    // s_Instance is not set until this constructor returns. Nothing called from here may go
    // through Instance, which would build a second manager; that is why the members are used
    // directly.
    for (int i = 0; i < ShellScreenCount(); ++i)
        RegisterScreen(ShellGetScreen(i));
    m_MainDisplay = (*this)[ShellGetMainScreen()];
}

DisplayManager::~DisplayManager()
{
    // The callbacks are removed before any connection goes, so none of them can reach a manager
    // that is half torn down.
    EngineCallbackTable::Instance().playerCleanup().Unregister(&ShellDestroyDisplays, nullptr);
    SetShellDisplayFunctions(nullptr);
    SetShellScreenListener(nullptr);
    // Further screens first: the main display's context outlives them.
    while (!m_Connections.empty())
        m_Connections.pop_back();
}

DisplayConnection* DisplayManager::operator[](const ShellScreen* screen) const
{
    for (const auto& entry : m_Connections)
    {
        if (entry.first == screen)
            return entry.second.get();
    }
    // An unknown screen gives null, which DisplayAvailable relies on.
    return nullptr;
}

void DisplayManager::RegisterScreen(ShellScreen* screen)
{
    auto connection = std::make_unique<DisplayConnection>(screen);
    for (auto& entry : m_Connections)
    {
        if (entry.first == screen)
        {
            // Registering a screen again replaces its connection. The main pointer has to move
            // first, because the assignment below destroys the old connection. The entry keeps its
            // place, so the order of enumeration and teardown does not change.
            if (m_MainDisplay == entry.second.get())
                m_MainDisplay = connection.get();
            entry.second = std::move(connection);
            return;
        }
    }
    m_Connections.emplace_back(screen, std::move(connection));
}

void DisplayManager::StartFrameRendering()
{
    // EnumerateDisplays skips connections without a surface, so a null from GetSurfaceMTL means a
    // GLES surface here and GetSurfaceGLES cannot be null.
    EnumerateDisplays([](DisplayConnection& display) {
        if (TavixDisplaySurfaceMTL* metal = display.GetSurfaceMTL())
            StartFrameRenderingMTL(metal);
        else
            StartFrameRenderingGLES(display.GetSurfaceGLES());
    });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& display) {
        if (TavixDisplaySurfaceMTL* metal = display.GetSurfaceMTL())
            EndFrameRenderingMTL(metal);
        else
            EndFrameRenderingGLES(display.GetSurfaceGLES());
    });
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& display) { display.Present(); });
}

void DisplayManager::UpdateDisplayListInTavix()
{
    PlayerUpdateDisplayList();
}

void DisplayManager::OnScreenConnected(ShellScreen* screen)
{
    // The connection must be in the list before the engine renews its own. It starts without a
    // surface, which is built when the display is first activated.
    RegisterScreen(screen);
    UpdateDisplayListInTavix();
}

void DisplayManager::OnScreenDisconnected(ShellScreen* screen)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first != screen)
            continue;
        // No camera may keep drawing into the display that goes.
        if (const TavixDisplaySurfaceBase* surface = it->second->GetSurface())
            PlayerDisplayDisconnected(surface->renderColorBuffer, surface->renderDepthBuffer);
        // Erasing destroys the connection and its surface, so the engine has to be told about the
        // buffers before this. The iterator is invalid afterwards, hence the break.
        m_Connections.erase(it);
        break;
    }
    UpdateDisplayListInTavix();
}

// --- the engine's entry points ---

int ShellGetDisplayCount()
{
    // This creates the manager when there is none, unlike the entry points below that test Exists
    // first.
    return DisplayManager::Instance().DisplayCount();
}

bool ShellIsDisplayAvailableImpl(const ShellScreen* screen)
{
    return DisplayManager::Exists() && DisplayManager::Instance().DisplayAvailable(screen);
}

void ShellActivateDisplay(const ShellScreen* screen, int* width, int* height)
{
    // Answers the system size, that of the screen's own surface; the rendering size below is the
    // target's, which a resolution request can make different.
    ActivatedSizes(screen, width, height, false);
}

void ShellGetDisplayRenderingSizeImpl(const ShellScreen* screen, int* width, int* height)
{
    ActivatedSizes(screen, width, height, true);
}

void ShellStartFrameRendering()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().StartFrameRendering();
}

void ShellEndFrameRendering()
{
    if (DisplayManager::Exists())
        DisplayManager::Instance().EndFrameRendering();
}

void ShellDestroyDisplays()
{
    if (!DisplayManager::Exists())
        return;
    // Runs as the player-cleanup callback the manager registers. Only the render buffers go;
    // windows, views and connections stay until DisplayManager::Destroy.
    DisplayManager::Instance().EnumerateDisplays([](DisplayConnection& display) {
        if (TavixDisplaySurfaceMTL* metal = display.GetSurfaceMTL())
            DestroyRenderBuffersMTL(metal);
        else
            DestroyRenderBuffersGLES(display.GetSurfaceGLES());
    });
}

void ShellEnsureDisplayActive(DisplayConnection& connection)
{
    // 1. The main display's view comes from the controller; before that there is nothing to activate.
    if (connection.GetView() == nullptr)
    {
        if (connection.GetScreen()->isMain)
            return;
        // The window is shown by default, so merely asking for a further screen's size makes its
        // window visible.
        connection.CreateView(true);
    }
    if (const TavixDisplaySurfaceMTL* metal = connection.GetSurfaceMTL(); metal != nullptr && metal->renderColorBuffer != nullptr)
        return;
    // GetSurfaceMTL is asked first because GetSurfaceGLES asserts on a Metal surface. A system
    // framebuffer of 0 means the surface is not built yet.
    const TavixDisplaySurfaceGLES* surface = connection.GetSurfaceMTL() == nullptr ? connection.GetSurfaceGLES() : nullptr;
    if (surface != nullptr && surface->systemFramebuffer != 0)
        return;
    // First activation uses no multisampling, and the size of -1 x -1 makes the target follow the
    // screen.
    const RenderingSurfaceParams params{0, -1, -1, 0, PlayerDisableDepthAndStencilSetting(), 0};
    connection.RecreateSurface(params);
    // Leaves the main display's context current after the build, as all GLES surfaces live in it;
    // Metal has no current context.
    if (GetSelectedRenderingAPI() != apiMetal)
        ShellMakeCurrentContextGLES(ShellMainDisplayContextGLES());
}
