/*
 * Implements the graphics device on OpenGL ES and desktop GL: start-up and teardown,
 * fixed-function state, clears, render targets and the mip queue. Setters compare with the state
 * cached in m_State to avoid repeated GL calls, so whatever changes GL behind that cache must be
 * followed by InvalidateState. Render-target requests, viewport and scissor go to the current
 * context's framebuffer record, where a requested setup can wait until ApplyPendingBind. Init has
 * to succeed before the device is used, and the destructor acquires the context before it deletes
 * GL objects.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <cstring>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevicePluginEvents.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Platform/Shell/RenderingAPI.h"

namespace
{
constexpr const char* kPluginErrorHeading = "OPENGL NATIVE PLUG-IN ERROR";
constexpr const char* kDeviceSourcePath = "Runtime/GfxDevice/opengles/GfxDeviceGLES";
constexpr uint32_t kColorRow = 3;  // RGBA8
constexpr uint32_t kDepthRow = 31; // depth 24 with stencil 8 where packed
// Load action that BeginFrame puts on both back-buffer surfaces.
constexpr uint8_t kLoadDontCare = 2;
constexpr uint8_t kForceSetFlag = GfxRenderTargetSetup::kFlagForceSet;

const GraphicsCapsGLES& GLCapsOf() { return GetGraphicsCaps().gles; }

GLboolean Bit(uint8_t mask, uint8_t bit) { return (mask & bit) != 0 ? GL_TRUE : GL_FALSE; }

// Factors and equations are compared separately because GL sets them with separate calls; a change
// in one need not resend the other.
bool SameFactors(const GfxBlendStateGLES::Target& a, const GfxBlendStateGLES::Target& b)
{
    return a.srcColor == b.srcColor && a.dstColor == b.dstColor && a.srcAlpha == b.srcAlpha && a.dstAlpha == b.dstAlpha;
}

bool SameEquations(const GfxBlendStateGLES::Target& a, const GfxBlendStateGLES::Target& b)
{
    return a.colorOp == b.colorOp && a.alphaOp == b.alphaOp;
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES() = default;

// Teardown order matters. The context is acquired first because GL deletes need a current one,
// plug-ins hear of the shutdown while the device's objects still exist, and the contexts go last.
// After a failed Init m_Initialized is still false, so the GL part is skipped and just the
// registry, the contexts and the global pointers are dealt with.
GfxDeviceGLES::~GfxDeviceGLES()
{
    if (m_Initialized)
    {
        AcquireGLESPlatformContext();
        SendDeviceEventToPlugins(1);
        ReleaseImmediateAndDefaultBuffers();
        ReleaseProgramsAndDraws();
        ReleaseComputeResources();
        ReleaseTransformFeedbackSkinning();
        m_State.constantBuffers.Clear();
        DestroyDynamicVBO();
        // The reference wrappers make the loop work on the members themselves, so the null written
        // at the end lands in m_BackBufferColor and m_BackBufferDepth and not in copies.
        for (RenderSurfaceBase*& surface : {std::ref(m_BackBufferColor), std::ref(m_BackBufferDepth)})
        {
            if (surface == nullptr)
                continue;
            DestroyRenderSurfaceGL(m_Api, AsGLES(surface));
            DeallocRenderSurface(surface);
            surface = nullptr;
        }
        DestroyBufferManager();
        if (GLCapsOf().hasSamplerObjects && m_Api.glDeleteSamplers != nullptr)
        {
            // A zero name means no sampler was created in that slot. Names are zeroed after
            // deletion so that none is left dangling in the state.
            for (uint32_t& sampler : m_State.samplers)
            {
                if (sampler != 0)
                    TAVIX_GL_CHECK(m_Api.glDeleteSamplers(1, &sampler));
                sampler = 0;
            }
        }
    }
    ClearSparseTextureRegistryGLES();
    delete m_Registry;
    m_Registry = nullptr;
    ShellDestroyGLContexts();
    // The globals are cleared only while they still point into this device; another device may
    // have installed its own by now.
    if (gGLESApi == &m_Api)
        gGLESApi = nullptr;
    if (gDeviceStateGLES == &m_State)
        gDeviceStateGLES = nullptr;
}

// --- start-up ---

bool GfxDeviceGLES::Init(int contextLevel)
{
    // Rejects a bad level before anything global is touched, so a failure here leaves the context
    // defaults and gDeviceStateGLES as they were.
    if (contextLevel < kGLESContextES20 || contextLevel > kGLESContextGL45)
    {
        ErrorString("GLES: the renderer has no OpenGL ES context level");
        return false;
    }
    GLESContextLevel level = static_cast<GLESContextLevel>(contextLevel);

    // 1. The master context speaks ES 2 for level 1, ES 3 (or the desktop profile's equivalent) otherwise.
    GLContextDesc desc = GetGLContextDefaults();
    desc.esMajorVersion = level == kGLESContextES20 ? 2 : 3;
    SetGLContextDefaults(desc);

    // 2.-3.
    gDeviceStateGLES = &m_State;
    // Three-way choice: the ES 2 level, then the ES 3 levels, and what remains is desktop core. It
    // has to be settled before the plug-in event at the end of Init, which passes the renderer on.
    m_Renderer = level == kGLESContextES20 ? kGfxRendererOpenGLES20 : IsGLES3Level(level) ? kGfxRendererOpenGLES3x : kGfxRendererOpenGLCore;

    // 4. A device without a context must not report success: nothing it does afterwards could reach GL.
    m_Registry = new ContextRegistryGLES();
    m_Registry->SetFramebufferHooks(this);
    m_State.api = &m_Api;
    if (!InitGLESDeviceContext(m_Api, *m_Registry, level))
        return false;
    // From here on the destructor releases GL objects; the failure return above leaves the flag
    // false because there is no context to release them in.
    m_Initialized = true;

    // The window target: framebuffer 0 of the display context, as big as its surface.
    GLint viewport[4] = {0, 0, 0, 0};
    // GL sets a context's viewport to the size of the surface it is first made current with, so
    // this reads the window size without asking the platform.
    TAVIX_GL_CHECK(m_Api.glGetIntegerv(GL_VIEWPORT, viewport));
    NativeSurfaceDesc window;
    window.width = viewport[2];
    window.height = viewport[3];
    window.backBuffer = 1;
    m_BackBufferColor = CreateExternalSurface(m_Api, AsGLES(AllocRenderSurface(true)), true, 2, kTextureIDNone, 0,
                                              kColorRow, 0, window);
    m_BackBufferDepth = CreateExternalSurface(m_Api, AsGLES(AllocRenderSurface(false)), false, 2, kTextureIDNone, 0,
                                              kDepthRow, 0, window);
    // Kept so that ResetBackBufferToWindow can rebuild the window surfaces after a display surface
    // has replaced them.
    m_WindowWidth = window.width;
    m_WindowHeight = window.height;
    // The record is used without a null test, so InitGLESDeviceContext must have left a current
    // one. Framebuffer 0 is paired with the context it belongs to.
    m_Registry->GetCurrentFramebufferState()->SetDefaultSurfaces(AsGLES(m_BackBufferColor), AsGLES(m_BackBufferDepth),
                                                                 FramebufferHandleGLES{0, m_Api.context});

    // Makes the main context's record current and hands it the cached viewport and scissor.
    ResetRenderContextState(kGLMainContext);

    const GraphicsCaps& caps = GetGraphicsCaps();
    ConsolePrintf("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n",
                  IsGLESLevel(level) ? " ES " : " ", caps.glMajorVersion, caps.glMinorVersion,
                  GetContextLevelName(level), static_cast<int>(GetGLESPlatformCurrentContext()));

    // 7.-8.
    m_State.InitialState();
    m_State.Reset(m_Registry);
    InvalidateState();

    // 9.-11.
    m_IsThreadable = 1;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_AtomicCounterBuffer = nullptr;
    std::memset(m_CounterSlots, 0, sizeof(m_CounterSlots));

    // Plug-ins are told last, when the window surfaces and the state cache are ready for them. The
    // destructor sends the matching event 1.
    SendDeviceEventToPlugins(0);
    return true;
}

// Picks the context level for the renderer and returns a ready device, or null when Init fails. A
// renderer outside the three cases keeps kGLESContextNone, which Init's range check is there to
// turn down.
GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer)
{
    const int api = GetSelectedRenderingAPI();
    GfxDeviceGLES* device = TAVIX_NEW(GfxDeviceGLES, MemoryLabel::GfxDevice);
    int level = kGLESContextNone;
    switch (renderer)
    {
    case kGfxRendererOpenGLES20: level = kGLESContextES20; break;
    // Selected APIs 2 to 5 map to the level one below, so 3 asks for level 2. Any other selection
    // asks for the ES 3.1 level with the extension pack.
    case kGfxRendererOpenGLES3x: level = api >= 2 && api <= 5 ? api - 1 : kGLESContextES31AEP; break;
    case kGfxRendererOpenGLCore: level = kGLESContextGL45; break;
    default: break;
    }
    if (device->Init(level))
        return device;
    // Deleting a half-started device is allowed for: the destructor skips its GL releases while
    // m_Initialized is false.
    TAVIX_DELETE(device, MemoryLabel::GfxDevice);
    return nullptr;
}

void InstallGfxDeviceGLESFactory()
{
    SetGfxDeviceFactory(kGfxBackEndGLES, &CreateGfxDeviceGLES);
}

// --- lifetime, frame and context ---

FramebufferStateGLES* GfxDeviceGLES::GetContextRecord() const
{
    // Null before Init has created the registry, and whenever the registry has no current record;
    // callers have to test the result.
    return m_Registry != nullptr ? m_Registry->GetCurrentFramebufferState() : nullptr;
}

// Files a framebuffer made elsewhere under its colour and depth pair.
// SetBackBufferColorDepthSurface looks the pair up again, so a registration has to come before
// that call to have an effect there.
void GfxDeviceGLES::RegisterFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer)
{
    FramebufferStateGLES* record = GetContextRecord();
    if (record == nullptr)
        return;
    GfxRenderTargetSetup setup;
    InitRenderTargetSetupGLES(setup, color, depth);
    record->SetCachedFramebuffer(setup, FramebufferHandleGLES{framebuffer, m_Api.GetContext()});
}

// Target 1 binds for reading alone; any other value binds the same framebuffer for drawing and for
// reading.
void GfxDeviceGLES::BindFramebuffer(int target, uint32_t framebuffer)
{
    const FramebufferHandleGLES handle{framebuffer, m_Api.GetContext()};
    if (target != 1)
        m_Api.BindFramebuffer(0, handle);
    m_Api.BindFramebuffer(1, handle);
    // The render-target state's idea of what is bound is stale now.
    if (FramebufferStateGLES* record = GetContextRecord(); record != nullptr && target != 1)
        record->MarkBindingUnknown();
}

// The two inversion flags cancel each other out: with neither or both set the front face is
// clockwise, with exactly one set it is counter-clockwise.
void GfxDeviceGLES::SendFrontFace()
{
    TAVIX_GL_CHECK(m_Api.glFrontFace((m_State.objectFrontFaceInverted != 0) == (m_UserFrontFaceInverted != 0) ? GL_CW : GL_CCW));
}

// Drops what the cache believes about GL, so that later setters send their values again. Needed
// after foreign code has used the context or the context itself has changed.
void GfxDeviceGLES::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_State.dirtyMatrices = kWorldMatrixDirty | kViewMatrixDirty | kProjectionMatrixDirty;
    m_State.Reset(m_Registry);
    // Until the next SetRasterState with a real state, a forced cull change starts from the
    // current raster state instead of the one last asked for.
    m_RequestedRaster = nullptr;
    // Has to follow the reset, because it reads the object's inversion flag from m_State.
    SendFrontFace();
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->MarkBindingUnknown();
}

// The requested target may still be unbound, so it is bound now; otherwise the plug-in would draw
// into the previous one. Draining the error queue here means that what AfterPluginEvent finds was
// raised since.
void GfxDeviceGLES::BeforePluginEvent()
{
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->ApplyPendingBind();
    CheckGLError(m_Api, kPluginErrorHeading, kDeviceSourcePath, 299);
}

// The plug-in may have changed any GL state, so errors are collected first and then the whole
// cache is invalidated.
void GfxDeviceGLES::AfterPluginEvent()
{
    CheckGLError(m_Api, kPluginErrorHeading, kDeviceSourcePath, 304);
    InvalidateState();
}

int GfxDeviceGLES::GetContextLevel()
{
    return GetGraphicsCaps().glesContextLevel;
}

void GfxDeviceGLES::SetProjectionFlipY(bool)
{
}

// Advanced blend equations read the destination, and without the coherent variant GL gives no
// defined result for overlapping draws unless a barrier separates them. Coherent drivers order
// this themselves, so the call is skipped there.
void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;
    if (caps.hasBlendAdvanced && !g.hasAdvancedBlendCoherent && m_Api.glBlendBarrierKHR != nullptr)
        TAVIX_GL_CHECK(m_Api.glBlendBarrierKHR());
}

bool GfxDeviceGLES::IsReady()
{
    return true;
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = 1;
    // Last frame's back buffer contents are not needed: the framebuffer state may drop instead of load.
    if (m_BackBufferColor != nullptr)
        m_BackBufferColor->loadAction = kLoadDontCare;
    if (m_BackBufferDepth != nullptr)
        m_BackBufferDepth->loadAction = kLoadDontCare;
    // The frame starts on the back buffer. This records the request; the record performs the
    // actual bind.
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
    {
        GfxRenderTargetSetup setup;
        InitRenderTargetSetupGLES(setup, m_BackBufferColor, m_BackBufferDepth);
        framebuffers->SetRequestedSetup(setup);
    }
}

// The default depth buffer is discarded while the frame is still current, since presenting shows
// colour alone. The buffer manager advances once per frame here, so a frame that skips EndFrame
// does not move it on.
void GfxDeviceGLES::EndFrame()
{
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->DiscardDefaultDepth();
    GetBufferManager().AdvanceFrame();
    m_InsideFrame = 0;
}

void GfxDeviceGLES::PresentFrameImpl()
{
    PresentGLESPlatformFrame();
}

bool GfxDeviceGLES::IsValidState()
{
    return IsGLESPlatformStateValid();
}

// Returns false when the platform cannot restore a usable context, and then nothing is reset. On
// success the cache is invalidated whether or not objects had to be recreated, and the framebuffer
// record goes back to the default target.
bool GfxDeviceGLES::HandleInvalidState()
{
    bool recreate = false;
    if (!HandleGLESPlatformInvalidState(recreate))
        return false;
    if (recreate)
        RecreateDeviceResources();
    InvalidateState();
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->ResetToDefault();
    return true;
}

void GfxDeviceGLES::Flush()
{
    TAVIX_GL_CHECK(m_Api.glFlush());
}

void GfxDeviceGLES::Finish()
{
    TAVIX_GL_CHECK(m_Api.glFinish());
}

void GfxDeviceGLES::AcquireContextOnCurrentThread()
{
    AcquireGLESPlatformContext();
}

void GfxDeviceGLES::ReleaseContextFromCurrentThread()
{
    // Commands still queued in this context are pushed to the driver before the thread lets go of
    // it; another thread that takes over should not wait on work never submitted.
    TAVIX_GL_CHECK(m_Api.glFlush());
    ReleaseGLESPlatformContext();
}

// Switches the registry to the given context and brings the device in line with it: the cache is
// reset because its contents described the previous context. Does nothing before Init has created
// the registry.
void GfxDeviceGLES::ResetRenderContextState(uint64_t contextHandle)
{
    if (m_Registry == nullptr)
        return;
    m_Registry->MakeCurrent(m_Api, contextHandle);
    m_State.Reset(m_Registry);
    m_RequestedRaster = nullptr;
    // Issues GL calls, so it has to wait until the context's record is current and the cached
    // bindings have been reset.
    GeneratePendingMips();
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
    {
        // The newly current record may hold another viewport and scissor, so it is given the
        // device's values.
        const int32_t* v = m_State.viewport;
        const int32_t* s = m_State.scissorRect;
        framebuffers->SetViewport(FramebufferStateGLES::Rect{v[0], v[1], v[2], v[3]});
        framebuffers->SetScissor(FramebufferStateGLES::Rect{s[0], s[1], s[2], s[3]});
    }
}

// Releases the objects that lived in the lost context, the registry's own last, and then starts
// over from an invalidated state. HandleInvalidState calls it only when the platform asks for
// recreation.
void GfxDeviceGLES::RecreateDeviceResources()
{
    ReleaseTransformFeedbackSkinning();
    GetBufferManager().ReleaseAll();
    DestroyDynamicVBO();
    if (m_Registry != nullptr)
    {
        m_Registry->ReleaseContextObjects();
        // The state reset below needs a current record: the main context's, as at start-up.
        m_Registry->MakeCurrent(m_Api, kGLMainContext);
    }
    InvalidateState();
}

int GfxDeviceGLES::GetDefaultRenderTextureFormat()
{
    return GetGraphicsCaps().backBufferRenderTextureFormat;
}

int GfxDeviceGLES::GetDefaultHDRRenderTextureFormat()
{
    // Serves both as the index into the support table and as the format returned; without support
    // the ordinary back-buffer format is used.
    constexpr int kARGBHalf = 2;
    return GetGraphicsCaps().renderTextureFormatSupported[kARGBHalf] ? kARGBHalf : GetDefaultRenderTextureFormat();
}

// Zero selects the left back buffer and any other value the right one. Without stereo support the
// current draw buffer stays.
void GfxDeviceGLES::SetStereoTarget(int eye)
{
    if (!GetGraphicsCaps().hasStereo)
        return;
    const GLenum buffer = eye != 0 ? 0x0403u : 0x0402u; // GL_BACK_RIGHT, GL_BACK_LEFT (desktop GL)
    m_Api.SetDrawBuffers(1, &buffer);
}

void* GfxDeviceGLES::ReservedQueryZero()
{
    return nullptr;
}

bool GfxDeviceGLES::SetActiveDisplay(int)
{
    return false;
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Streaming: chunks share large buffers filled front to back. Otherwise every chunk gets a buffer
    // of its own, sized to the request.
    constexpr int kStreamingBuffers = 2;
    constexpr int kOneBufferPerChunk = 1;
    // These minimums are 1 MiB of vertices and 64 KiB of indices. The one-buffer-per-chunk variant
    // below passes zero for both, so small requests are not rounded up to them.
    constexpr size_t kStreamingMinVertexBytes = 0x100000;
    constexpr size_t kStreamingMinIndexBytes = 0x10000;
    if (GetGraphicsCaps().useStreamingDynamicVBO)
        return TAVIX_NEW(GenericDynamicVBO, MemoryLabel::GfxDevice, *this, kStreamingBuffers, kStreamingMinVertexBytes,
                         kStreamingMinIndexBytes);
    return TAVIX_NEW(GenericDynamicVBO, MemoryLabel::GfxDevice, *this, kOneBufferPerChunk, 0, 0);
}

FramebufferHandleGLES GfxDeviceGLES::GetDefaultFramebuffer()
{
    const FramebufferStateGLES* framebuffers = GetContextRecord();
    return framebuffers != nullptr ? framebuffers->GetDefaultFramebuffer() : kGLNoFramebuffer;
}

// Line smoothing exists in desktop GL but not in OpenGL ES, where enabling it would raise an
// invalid enum error.
void GfxDeviceGLES::ToggleOptionalGLCapability(bool enable)
{
    if (!IsDesktopGLLevel(GetGraphicsCaps().glesContextLevel))
        return;
    if (enable)
        m_Api.Enable(kGLCapLineSmooth);
    else
        m_Api.Disable(kGLCapLineSmooth);
}

// --- state objects ---

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state)
{
    // The Apply and Set methods detect an unchanged state by comparing pointers, so states given
    // to them have to come from the Intern functions and not from hand-built records.
    return m_State.InternBlend(state);
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state)
{
    return m_State.InternDepth(state);
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state)
{
    return m_State.InternStencil(state);
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state)
{
    return m_State.InternRaster(state);
}

// Null is ignored. When the first colour target has no storage, the blend state in force is
// applied with its write masks cleared, since there is nothing to write to. A state that writes no
// channel of target 0 is replaced by the shared noColorWrite state.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    if (state == nullptr)
        return;
    const DeviceBlendStateGLES* chosen = static_cast<const DeviceBlendStateGLES*>(state);
    const RenderSurfaceBase* color = GetActiveRenderColorSurface(0);
    if (color != nullptr && IsNoStorageSurface(color))
    {
        GfxBlendState masked = m_State.currentBlend->sourceState;
        for (RenderTargetBlendState& target : masked.renderTargets)
            target.writeMask = 0;
        chosen = m_State.InternBlend(masked);
    }
    else if (chosen->sourceState.renderTargets[0].writeMask == 0)
        chosen = m_State.noColorWrite;
    ApplyBlend(chosen, GetActiveRenderTargetCount());
}

// Sends the difference between the current blend state and the next one. The previous state is
// read without a null test, so m_State must hold a current blend state before the first call.
void GfxDeviceGLES::ApplyBlend(const DeviceBlendStateGLES* next, int targetCount)
{
    const DeviceBlendStateGLES* previous = m_State.currentBlend;
    if (next == previous)
        return;
    m_State.currentBlend = next;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool perTarget = (next->sourceState.flags & GfxBlendState::kSeparateMRTBlend) != 0;
    // Moving between shared and per-target blending resends the colour masks even when they are
    // equal, because glColorMask covers all targets and glColorMaski a single one.
    const bool perTargetChanged = perTarget != ((previous->sourceState.flags & GfxBlendState::kSeparateMRTBlend) != 0);

    if (next->blendingEnabled)
    {
        // While blending is off the factors and equations are not sent, so GL may hold values
        // older than those in the previous state. Turning blending on therefore sends both,
        // whatever the comparison says.
        const bool justEnabled = !previous->blendingEnabled;
        if (justEnabled)
            m_Api.Enable(kGLCapBlend);
        // Shared blending needs one pass. Per-target blending needs one per bound target, clamped
        // to 1 through kMaxRenderTargets, so a count of 0 still sends target 0 and a too large
        // count cannot run past the arrays.
        const int count = perTarget ? (targetCount < 1 ? 1 : targetCount > kMaxRenderTargets ? kMaxRenderTargets : targetCount) : 1;
        for (int i = 0; i < count; ++i)
        {
            const RenderTargetBlendState& n = next->sourceState.renderTargets[i];
            const RenderTargetBlendState& p = previous->sourceState.renderTargets[i];
            const GfxBlendStateGLES::Target& ng = next->targets[i];
            const GfxBlendStateGLES::Target& pg = previous->targets[i];
            const GLuint index = static_cast<GLuint>(i);
            if (n.writeMask != p.writeMask || perTargetChanged)
            {
                if (perTarget)
                    TAVIX_GL_CHECK(m_Api.glColorMaski(index, Bit(n.writeMask, kColorWriteR), Bit(n.writeMask, kColorWriteG),
                                       Bit(n.writeMask, kColorWriteB), Bit(n.writeMask, kColorWriteA)));
                else
                    TAVIX_GL_CHECK(m_Api.glColorMask(Bit(n.writeMask, kColorWriteR), Bit(n.writeMask, kColorWriteG),
                                      Bit(n.writeMask, kColorWriteB), Bit(n.writeMask, kColorWriteA)));
            }
            if (!SameFactors(ng, pg) || justEnabled)
            {
                if (perTarget)
                    TAVIX_GL_CHECK(m_Api.glBlendFuncSeparatei(index, ng.srcColor, ng.dstColor, ng.srcAlpha, ng.dstAlpha));
                else
                    TAVIX_GL_CHECK(m_Api.glBlendFuncSeparate(ng.srcColor, ng.dstColor, ng.srcAlpha, ng.dstAlpha));
            }
            if (!SameEquations(ng, pg) || justEnabled)
            {
                // Bit 2 of blendKind marks an advanced equation. GL accepts those only in the
                // non-separate calls, so colorOp is used for colour and alpha alike. Without
                // driver support no call is made and the earlier equation stays.
                if ((ng.blendKind & 2) != 0)
                {
                    if (caps.hasBlendAdvanced)
                    {
                        if (perTarget)
                            TAVIX_GL_CHECK(m_Api.glBlendEquationi(index, ng.colorOp));
                        else
                            TAVIX_GL_CHECK(m_Api.glBlendEquation(ng.colorOp));
                    }
                }
                else if ((ng.blendKind & 1) != 0 && !caps.hasBlendMinMax)
                {
                    // The driver cannot do min or max: keep the previous equation.
                }
                else if (perTarget)
                    TAVIX_GL_CHECK(m_Api.glBlendEquationSeparatei(index, ng.colorOp, ng.alphaOp));
                else
                    TAVIX_GL_CHECK(m_Api.glBlendEquationSeparate(ng.colorOp, ng.alphaOp));
            }
        }
    }
    else
    {
        if (previous->blendingEnabled)
            m_Api.Disable(kGLCapBlend);
        // With blending off, target 0's mask is the one compared and sent, and glColorMask applies
        // it to all draw buffers.
        const uint8_t mask = next->sourceState.renderTargets[0].writeMask;
        if (mask != previous->sourceState.renderTargets[0].writeMask || perTargetChanged)
            TAVIX_GL_CHECK(m_Api.glColorMask(Bit(mask, kColorWriteR), Bit(mask, kColorWriteG), Bit(mask, kColorWriteB), Bit(mask, kColorWriteA)));
    }
    // Sent whenever the state object changes, without comparing it with the previous flag.
    if ((next->sourceState.flags & 2u) != 0)
        m_Api.Enable(kGLCapAlphaToCoverage);
    else
        m_Api.Disable(kGLCapAlphaToCoverage);
}

// A depth surface without storage gets the shared noDepthWrite state, whatever was asked for.
// Since this looks at the requested target, the render target should be set before the depth
// state.
void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        return;
    const RenderSurfaceBase* depth = GetActiveRenderDepthSurface();
    ApplyDepth(depth != nullptr && IsNoStorageSurface(depth) ? m_State.noDepthWrite : static_cast<const DeviceDepthStateGLES*>(state));
}

// A null previous state means that GL's values are unknown, so both the function and the write
// mask are sent.
void GfxDeviceGLES::ApplyDepth(const DeviceDepthStateGLES* next)
{
    const DeviceDepthStateGLES* previous = m_State.currentDepth;
    if (next == previous)
        return;
    m_State.currentDepth = next;
    if (previous == nullptr || next->sourceState.depthFunc != previous->sourceState.depthFunc)
        TAVIX_GL_CHECK(m_Api.glDepthFunc(next->glFunc));
    if (previous == nullptr || next->sourceState.depthWrite != previous->sourceState.depthWrite)
        TAVIX_GL_CHECK(m_Api.glDepthMask(next->sourceState.depthWrite != 0 ? GL_TRUE : GL_FALSE));
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == nullptr)
        return;
    const DeviceStencilStateGLES* next = static_cast<const DeviceStencilStateGLES*>(state);
    // The reference value is not part of the interned state, so the same pointer with another
    // reference still has to be sent.
    if (next == m_State.currentStencil && stencilRef == m_State.stencilRef)
        return;
    m_State.currentStencil = next;
    m_State.stencilRef = stencilRef;
    m_Api.SetStencilState(&next->sourceState, stencilRef);
}

// Applies a raster state with the global bias and the forced cull mode laid over it. Null
// re-applies the last requested state, or the current one if none was requested since the last
// invalidation; with neither there is nothing to do.
void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    // The state as asked for, before bias and forced culling: lifting a forced cull mode re-applies it.
    if (state != nullptr)
        m_RequestedRaster = static_cast<const DeviceRasterStateGLES*>(state);
    const DeviceRasterStateGLES* chosen = m_RequestedRaster != nullptr ? m_RequestedRaster : m_State.currentRaster;
    if (chosen == nullptr)
        return;
    // A copy, because the interned record is shared and must not change. Both adjustments below
    // edit this copy, so forced culling keeps the bias added before it.
    GfxRasterState description = chosen->sourceState;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        // The sum is made in floating point and then truncated towards zero: a state bias of 1
        // with a global bias of 0.5 gives 1.5 and is stored as 1. The slope bias stays a float.
        description.depthBias = static_cast<int32_t>(static_cast<float>(description.depthBias) + m_GlobalDepthBias);
        description.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
        chosen = m_State.InternRaster(description);
    }
    if (m_ForcedCullMode != kCullUnknown)
    {
        description.cullMode = m_ForcedCullMode;
        chosen = m_State.InternRaster(description);
    }
    const DeviceRasterStateGLES* previous = m_State.currentRaster;
    if (chosen == previous)
        return;
    m_State.currentRaster = chosen;
    m_Api.SetCullMode(chosen->sourceState.cullMode);
    const float bias = static_cast<float>(chosen->sourceState.depthBias);
    const float slope = chosen->sourceState.slopeScaledDepthBias;
    // An offset of zero on both counts switches the GL feature off instead of leaving it on with
    // no effect. With no previous state the values are always sent.
    if (previous == nullptr || slope != previous->sourceState.slopeScaledDepthBias ||
        bias != static_cast<float>(previous->sourceState.depthBias))
    {
        TAVIX_GL_CHECK(m_Api.glPolygonOffset(slope, bias));
        if (slope != 0.0f || bias != 0.0f)
            m_Api.Enable(kGLCapPolygonOffsetFill);
        else
            m_Api.Disable(kGLCapPolygonOffsetFill);
    }
}

// Brings the sRGB write switch in line with the request and the current target. SetSRGBWrite
// changes the first and SetRenderTargets the second, and both end here.
void GfxDeviceGLES::UpdateSRGBWrite()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasSRGBReadWrite)
        return;
    bool wanted = m_State.sRGBWriteRequested != 0;
    // On contexts with this cap a linear target overrides the request: targetIsLinear 1 turns sRGB
    // writes off, while 0 or a negative value lets the request through.
    if (caps.gles.targetsAlwaysResolved)
        wanted = wanted && m_State.targetIsLinear <= 0;
    if (static_cast<int32_t>(wanted) == m_State.sRGBWriteApplied)
        return;
    if (caps.gles.canToggleFramebufferSRGB)
    {
        if (wanted)
            m_Api.Enable(kGLCapFramebufferSRGB);
        else
            m_Api.Disable(kGLCapFramebufferSRGB);
    }
    // Recorded even where the driver has no toggle, so that the early return above works there as
    // well.
    m_State.sRGBWriteApplied = wanted ? 1 : 0;
}

void GfxDeviceGLES::SetSRGBWrite(bool enable)
{
    m_State.sRGBWriteRequested = enable ? 1 : 0;
    UpdateSRGBWrite();
}

// Reports the request and not the applied value, so it can be true while a linear target keeps the
// switch off. Where the switch cannot be toggled the answer is false.
bool GfxDeviceGLES::GetSRGBWrite()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasSRGBReadWrite && caps.gles.canToggleFramebufferSRGB && m_State.sRGBWriteRequested != 0;
}

// Independent of the per-object flag; SendFrontFace combines the two, so a change in either one
// flips the winding.
void GfxDeviceGLES::SetUserFrontFaceInverted(bool inverted)
{
    if ((m_UserFrontFaceInverted != 0) == inverted)
        return;
    m_UserFrontFaceInverted = inverted ? 1 : 0;
    SendFrontFace();
}

void GfxDeviceGLES::SetObjectFrontFaceInverted(bool inverted)
{
    if ((m_State.objectFrontFaceInverted != 0) == inverted)
        return;
    m_State.objectFrontFaceInverted = inverted ? 1 : 0;
    SendFrontFace();
}

// kCullUnknown lifts the override. The null argument makes SetRasterState work from the last
// requested state, which still has its own cull mode.
void GfxDeviceGLES::SetForcedCullMode(int cullMode)
{
    if (m_ForcedCullMode == cullMode)
        return;
    m_ForcedCullMode = cullMode;
    SetRasterState(nullptr);
}

void GfxDeviceGLES::SetWireframe(bool)
{
}

bool GfxDeviceGLES::GetWireframe()
{
    return false;
}

// The rectangle is kept here for GetViewport and for ResetRenderContextState, which passes it to
// the next context's record. The record for the current context gets it at once.
void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_State.viewport[0] = rect.x;
    m_State.viewport[1] = rect.y;
    m_State.viewport[2] = rect.width;
    m_State.viewport[3] = rect.height;
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->SetViewport(FramebufferStateGLES::Rect{rect.x, rect.y, rect.width, rect.height});
}

RectInt GfxDeviceGLES::GetViewport()
{
    return RectInt{m_State.viewport[0], m_State.viewport[1], m_State.viewport[2], m_State.viewport[3]};
}

// Setting a rectangle also switches the scissor test on. The enable is sent only on the first call
// after a disable, while the rectangle is passed on each time.
void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (m_State.scissorEnabled == 0)
    {
        m_Api.Enable(kGLCapScissorTest);
        m_State.scissorEnabled = 1;
    }
    m_State.scissorRect[0] = rect.x;
    m_State.scissorRect[1] = rect.y;
    m_State.scissorRect[2] = rect.width;
    m_State.scissorRect[3] = rect.height;
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->SetScissor(FramebufferStateGLES::Rect{rect.x, rect.y, rect.width, rect.height});
}

// Leaves the stored rectangle alone, so GetScissorRect still returns the last one set.
void GfxDeviceGLES::DisableScissor()
{
    if (m_State.scissorEnabled == 0)
        return;
    m_Api.Disable(kGLCapScissorTest);
    m_State.scissorEnabled = 0;
}

bool GfxDeviceGLES::IsScissorEnabled()
{
    return m_State.scissorEnabled != 0;
}

RectInt GfxDeviceGLES::GetScissorRect()
{
    return RectInt{m_State.scissorRect[0], m_State.scissorRect[1], m_State.scissorRect[2], m_State.scissorRect[3]};
}

// --- clearing ---

void GfxDeviceGLES::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil)
{
    // The record knows which target is requested, so the clear goes through it; without a current
    // record nothing is cleared.
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->ClearActive(flags, color.GetPtr(), depth, stencil);
}

// GL clears obey the write masks, so each buffer to be cleared first gets a state that writes
// everything. These states stay current afterwards, and because they went through the cache, the
// next state set by the caller is compared with them and sent as needed.
void GfxDeviceGLES::ClearWithWriteStates(uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GLbitfield bits = 0;
    if ((clearFlags & kGfxClearColor) != 0)
    {
        // The current state is copied and only its masks are opened, which leaves factors and
        // equations equal and avoids resending them.
        GfxBlendState writeAll = m_State.currentBlend->sourceState;
        for (RenderTargetBlendState& target : writeAll.renderTargets)
            target.writeMask = kColorWriteAll;
        ApplyBlend(m_State.InternBlend(writeAll), 1);
        bits |= GL_COLOR_BUFFER_BIT;
        // The extra bit is added only on contexts with NV coverage sampling; others would reject
        // it as an invalid value.
        if (GLCapsOf().hasNVCoverageSample)
            bits |= 0x8000;
    }
    if ((clearFlags & kGfxClearDepth) != 0)
    {
        GfxDepthState write = m_State.currentDepth->sourceState;
        write.depthWrite = 1;
        ApplyDepth(m_State.InternDepth(write));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        GfxStencilState write = m_State.currentStencil->sourceState;
        // Opens all eight stencil bits. The reference value stays as it was, since a clear takes
        // its value from its own argument.
        write.writeMask = 0xFF;
        SetStencilState(m_State.InternStencil(write), m_State.stencilRef);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_Api.Clear(bits, color, depth, stencil, false);
}

// --- render targets ---

void GfxDeviceGLES::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    FramebufferStateGLES* framebuffers = GetContextRecord();
    if (framebuffers == nullptr)
        return;
    // 1. The same attachments at the same level, face and slice need nothing.
    const GfxRenderTargetSetup& requested = framebuffers->GetRequestedSetup();
    // The force flag skips this shortcut. The memcmp covers the whole colour array, so entries
    // past colorCount count too: a leftover pointer there makes two otherwise equal setups differ.
    if (framebuffers->IsRequestedSetupValid() && (setup.flags & kForceSetFlag) == 0 &&
        FramebufferKeyGLES::Make(setup) == FramebufferKeyGLES::Make(requested) && setup.mipLevel == requested.mipLevel &&
        setup.cubemapFace == requested.cubemapFace && setup.depthSlice == requested.depthSlice &&
        setup.flags == requested.flags && setup.colorCount == requested.colorCount && setup.depth == requested.depth &&
        std::memcmp(setup.color, requested.color, sizeof(setup.color)) == 0)
        return;

    // 2.-3.
    GetFrameStats().GetCounters().renderTargetChanges++;
    // The variable requested refers to the setup held by the record, so the comparison above has
    // to be finished before it is replaced.
    framebuffers->SetRequestedSetup(setup);
    // A forced setup is bound immediately; otherwise the bind is left pending, so targets that are
    // replaced before use need not be bound.
    if ((setup.flags & kForceSetFlag) != 0)
        framebuffers->ApplyPendingBind();

    if (GLCapsOf().targetsAlwaysResolved)
    {
        // The target counts as linear when no colour attachment is sRGB and the first is not the
        // back buffer. A single non-sRGB texture gives 1, which holds sRGB writes off; the back
        // buffer gives 0 and leaves the choice to the request.
        bool anySRGB = false;
        for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
            anySRGB = anySRGB || (setup.color[i] != nullptr && (setup.color[i]->flags & kSurfaceSRGB) != 0);
        const bool backBuffer = setup.color[0] != nullptr && setup.color[0]->backBuffer != 0;
        m_State.targetIsLinear = !anySRGB && !backBuffer ? 1 : 0;
        UpdateSRGBWrite();
    }
}

// Answers from the requested setup, which may not be bound in GL yet. An index outside the setup
// gives null, as does a missing record.
RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index)
{
    const FramebufferStateGLES* framebuffers = GetContextRecord();
    if (framebuffers == nullptr)
        return nullptr;
    const GfxRenderTargetSetup& setup = framebuffers->GetRequestedSetup();
    return index >= 0 && index < setup.colorCount && index < kMaxRenderTargets ? setup.color[index] : nullptr;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface()
{
    const FramebufferStateGLES* framebuffers = GetContextRecord();
    return framebuffers != nullptr ? framebuffers->GetRequestedSetup().depth : nullptr;
}

int GfxDeviceGLES::GetActiveRenderTargetCount()
{
    const FramebufferStateGLES* framebuffers = GetContextRecord();
    return framebuffers != nullptr ? framebuffers->GetRequestedSetup().colorCount : 0;
}

int GfxDeviceGLES::RenderSurfaceStructSize(bool)
{
    // Colour and depth surfaces use the same record type, so the argument makes no difference.
    return sizeof(RenderSurfaceGLES);
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurfaceHandle surface, int colorFormat)
{
    // The surface's sRGB flag has to be set before creation, because it takes part in choosing the
    // format row.
    const uint32_t row = m_Api.translator->GetRenderTextureFormatRow(colorFormat, (surface->flags & kSurfaceSRGB) != 0);
    CreateColorSurfaceGL(m_Api, AsGLES(surface), row);
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurfaceHandle surface, int depthFormat)
{
    const uint32_t row = m_Api.translator->GetDepthFormatRow(depthFormat);
    // A depth surface of the "no depth" format holds nothing: it gets a record but no GL storage.
    if (row == 0)
        surface->flags |= kSurfaceNoNativeStorage;
    CreateDepthSurfaceGL(m_Api, AsGLES(surface), row);
    return true;
}

// Handles a display surface first, while the record can still be pointed elsewhere, and then gives
// up the GL objects. Null is ignored.
void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    FramebufferStateGLES* framebuffers = GetContextRecord();
    if ((surface->flags & kSurfaceShellStorage) != 0)
    {
        // A display surface that goes is no error: the back buffer it stood behind becomes framebuffer
        // 0 again, and a target that used it falls back to the back buffer.
        if (SameStorage(surface, m_BackBufferColor) || SameStorage(surface, m_BackBufferDepth))
            ResetBackBufferToWindow();
        // The fallback to the back buffer comes before the surface is destroyed, so that the
        // requested setup does not keep a pointer to it.
        if (framebuffers != nullptr && (GetActiveRenderColorSurface(0) == surface || GetActiveRenderDepthSurface() == surface))
        {
            GfxRenderTargetSetup setup;
            InitRenderTargetSetupGLES(setup, m_BackBufferColor, m_BackBufferDepth);
            SetRenderTargets(setup);
        }
    }
    if (framebuffers != nullptr)
        framebuffers->OnSurfaceDestroyed(AsGLES(surface), m_Registry);
    else
    {
        // With no record to do the cleanup, the surface is taken out of the mip queue here. The
        // queue holds plain pointers, and GeneratePendingMips would otherwise follow a dead one.
        ForgetSurface(surface);
        DestroyRenderSurfaceGL(m_Api, AsGLES(surface));
    }
}

void GfxDeviceGLES::RetargetRenderSurfaceTexture(RenderSurfaceHandle surface, TextureID previous)
{
    if (surface != nullptr)
        RetargetRenderSurfaceTextureGL(AsGLES(surface), previous);
}

// Tells whether two different records stand for the same GL object. A record compared with itself
// gives false, and so do two window surfaces: they have neither texture nor renderbuffer, and
// their equal empty values must not count as a match.
bool GfxDeviceGLES::SameStorage(const RenderSurfaceBase* surface, const RenderSurfaceBase* backBuffer)
{
    if (surface == nullptr || backBuffer == nullptr || surface == backBuffer)
        return false;
    const RenderSurfaceGLES* a = static_cast<const RenderSurfaceGLES*>(surface);
    const RenderSurfaceGLES* b = static_cast<const RenderSurfaceGLES*>(backBuffer);
    return (a->textureID != kTextureIDNone || a->renderbuffer != 0) && a->textureID == b->textureID && a->renderbuffer == b->renderbuffer;
}

// Refills the existing back-buffer records in place, so pointers to them stay valid, with the
// window size saved by Init. The record is then told that the default is framebuffer 0 again.
void GfxDeviceGLES::ResetBackBufferToWindow()
{
    NativeSurfaceDesc window;
    window.width = m_WindowWidth;
    window.height = m_WindowHeight;
    window.backBuffer = 1;
    CreateExternalSurface(m_Api, AsGLES(m_BackBufferColor), true, 2, kTextureIDNone, 0, kColorRow, 0, window);
    CreateExternalSurface(m_Api, AsGLES(m_BackBufferDepth), false, 2, kTextureIDNone, 0, kDepthRow, 0, window);
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->SetDefaultSurfaces(AsGLES(m_BackBufferColor), AsGLES(m_BackBufferDepth), FramebufferHandleGLES{0, m_Api.context});
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
    {
        // A pair the shell registered keeps its framebuffer; any other pair takes the current default's.
        GfxRenderTargetSetup setup;
        InitRenderTargetSetupGLES(setup, color, depth);
        const FramebufferHandleGLES framebuffer = framebuffers->FindCachedFramebuffer(setup, framebuffers->GetDefaultFramebuffer());
        framebuffers->SetDefaultSurfaces(AsGLES(color), AsGLES(depth), framebuffer);
    }
    // The base copies the pair into the device's own back-buffer records; they keep their own storage
    // count, so the records and the shell's surfaces never free each other's objects.
    std::atomic<int32_t>* colorCount = m_BackBufferColor != nullptr ? AsGLES(m_BackBufferColor)->sharedCount : nullptr;
    std::atomic<int32_t>* depthCount = m_BackBufferDepth != nullptr ? AsGLES(m_BackBufferDepth)->sharedCount : nullptr;
    // Overwrites the device's records, so the counts have to be read before this call and put back
    // after it.
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    if (m_BackBufferColor != nullptr)
        AsGLES(m_BackBufferColor)->sharedCount = colorCount;
    if (m_BackBufferDepth != nullptr)
        AsGLES(m_BackBufferDepth)->sharedCount = depthCount;
}

void GfxDeviceGLES::SetRenderSurfaceFlags(RenderSurfaceHandle, uint32_t, uint32_t)
{
}

// Marks the contents as no longer needed; the surface itself stays alive. Null, or no current
// record, makes this a no-op.
void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->MarkSurfaceDiscardable(surface);
}

// Resolves, read-back and framebuffer copies: GfxDeviceGLESRenderTargets.cpp.

// --- mip generation queue ---

void GfxDeviceGLES::GeneratePendingMips()
{
    TextureIdMap* map = GetTextureIdMap();
    // The texture is looked up now and not when the surface was queued, so a surface whose texture
    // has since gone, or has no GL name, is passed over.
    for (RenderSurfaceBase* surface : m_PendingMips)
    {
        const GLESTexture* texture = map != nullptr ? map->LookupAs<GLESTexture>(surface->textureID) : nullptr;
        if (texture == nullptr || texture->name == 0)
            continue;
        // glGenerateMipmap works on the bound texture. Binding through the helper with m_State
        // lets the cached bindings take part.
        BindTextureUnitGLES(m_Api, &m_State, texture->name, surface->dim, 0, 4);
        TAVIX_GL_CHECK(m_Api.glGenerateMipmap(m_Api.translator->GetTextureTarget(surface->dim)));
    }
    // Skipped entries are dropped as well and are not tried again later.
    m_PendingMips.clear();
}

// Stores the pointer without taking ownership and without looking for duplicates, so a surface
// queued twice has its mips built twice. A surface that dies first has to go through
// ForgetSurface.
void GfxDeviceGLES::QueueMipGeneration(RenderSurfaceBase* surface)
{
    m_PendingMips.push_back(surface);
}

// Compacts the queue in place and keeps the order. All matches go: with A, B, A queued, forgetting
// A moves B to the front and leaves a length of 1.
void GfxDeviceGLES::ForgetSurface(RenderSurfaceBase* surface)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_PendingMips.size(); ++i)
    {
        if (m_PendingMips[i] != surface)
            m_PendingMips[kept++] = m_PendingMips[i];
    }
    m_PendingMips.resize_uninitialized(kept);
}

// --- textures (uploads and the rest in GfxDeviceGLESTextures.cpp) ---

void GfxDeviceGLES::GenerateMips(RenderSurfaceHandle color)
{
    if (color == nullptr)
        return;
    // Queues and flushes at once, so mips of surfaces queued earlier are built by this call too.
    QueueMipGeneration(color);
    GeneratePendingMips();
}

// --- sub-program deletion and plug-in events ---

void GfxDeviceGLES::DestroySubProgram(ShadeForm::SubProgram* subProgram)
{
    // Draws run on this thread, so nothing still uses the variant.
    DeleteShadeFormSubProgram(subProgram);
}
// Init sends event 0 and the destructor event 1. The renderer type goes along, which is why Init
// sets m_Renderer before it gets here.
void GfxDeviceGLES::SendDeviceEventToPlugins(int event)
{
    // The OpenGL ES device hands plug-ins no native device.
    SendGfxDeviceEventToPlugins(nullptr, static_cast<int>(GetRenderer()), event);
}
