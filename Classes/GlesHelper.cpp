/*
 * Builds and tears down the GL objects of a display surface, then resolves, copies, discards and
 * presents its image at the end of a frame. The object names live in the surface itself, where 0
 * means absent, and later steps pick their path by testing them. Order matters: sizes are clamped
 * first, the system surface sets the colour format, the rendering surface adds its optional
 * framebuffers, depth attaches to whichever framebuffer is drawn into, and the engine's surfaces
 * wrap the result. Per frame, PreparePresentGLES must run before PresentGLES. The capability flags
 * are shared by the whole shell and filled once by InitRenderingGLES.
 */
#include "Classes/GlesHelper.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <cstdio>

#include "Classes/RenderPluginDelegate.h"
#include "Classes/ShellAssert.h"
#include "Classes/VideoTextureCache.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Platform/iOS/PlayerRenderSurfaces.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Player/PlayerInterface.h"

namespace
{
constexpr const char* kSourcePath = "Classes/Tavix/GlesHelper";
constexpr GLenum kDepth24Stencil8 = 0x88F0;
constexpr GLenum kDepthComponent24 = 0x81A6;
// Binding points as PlayerBindFramebufferGLES takes them; they are indices, not GL enums such as
// GL_READ_FRAMEBUFFER, which the raw GL calls here need.
constexpr int kDrawBinding = 0;
constexpr int kReadBinding = 1;
// The multisample extension of ES 2 devices resolves up to four samples.
constexpr int kMaxSamplesES2 = 4;

// All false until InitRenderingGLES runs, so a surface built earlier gets no multisampling and no
// packed depth-stencil.
ShellRenderingFlagsGLES s_Flags;

using DiscardFramebufferEXT = void (*)(GLenum target, GLsizei count, const GLenum* attachments);
using RenderbufferStorageMultisampleAPPLE = void (*)(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                                     GLsizei height);
using ResolveMultisampleFramebufferAPPLE = void (*)();

GfxDeviceGLES* Device()
{
    return ShellDeviceGLES();
}

// The surface's own API code decides between core entry points and extensions. The comparison
// relies on the API codes being ordered by level.
bool CoreCalls(const TavixDisplaySurfaceGLES* surface)
{
    return surface->api >= apiOpenGLES3;
}

// Sample counts of 0 and 1 both mean off. Colour and depth storage are chosen by this same test,
// which keeps their sample counts equal; a framebuffer with mixed counts would be incomplete.
bool Multisampled(const TavixDisplaySurfaceGLES* surface)
{
    return s_Flags.supportsMSAA && surface->msaaSampleCount > 1;
}

// Whether anything reads this frame's resolved image: the context's surface, a copy to the display,
// a capture or a plug-in told of the resolved frame. Off screen mostly nothing does, and the
// multisampled image is discarded at the frame's end either way.
bool ResolvedFrameRead(const TavixDisplaySurfaceGLES* surface)
{
    if (GLContextHasSurface(surface->context) || surface->targetColorRT != 0)
        return true;
    // A pending screenshot counts only on a surface that allows captures, the same pair of
    // conditions PreparePresentGLES tests before it captures.
    if (surface->allowScreenshot && PlayerScreenshotPending())
        return true;
    const RenderPluginDelegate* delegate = GetRenderDelegate();
    return delegate != nullptr && delegate->Answers(kOnFrameResolved);
}

// Multisampled storage of the bound renderbuffer: the core call under ES 3, the extension's below.
void MultisampleStorage(GLESApiLayer& api, const TavixDisplaySurfaceGLES* surface, GLenum format)
{
    // The caller must have bound the renderbuffer already. The size is the rendering size, not the
    // screen's. If the extension's entry point cannot be found nothing is allocated, and the
    // framebuffer then fails the completeness check.
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);
    if (CoreCalls(surface))
        api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->msaaSampleCount, format, width, height);
    else if (auto storage = reinterpret_cast<RenderbufferStorageMultisampleAPPLE>(
                 GLContextGetProcAddress("glRenderbufferStorageMultisampleAPPLE")))
        storage(GL_RENDERBUFFER, surface->msaaSampleCount, format, width, height);
}

// The framebuffer to discard from must already be bound to target. The named attachments are
// undefined afterwards, so this belongs after the last read of them. It is only a hint to the
// driver: where no entry point exists, skipping it costs speed and not correctness.
void Invalidate(GLESApiLayer& api, const TavixDisplaySurfaceGLES* surface, GLenum target, int count, const GLenum* attachments)
{
    if (CoreCalls(surface))
    {
        if (api.glInvalidateFramebuffer != nullptr)
            api.glInvalidateFramebuffer(target, count, attachments);
        // An ES 3 surface ends here even without the entry point; the extension below is for ES 2
        // surfaces only.
        return;
    }
    if (!s_Flags.supportsDiscard)
        return;
    if (auto discard = reinterpret_cast<DiscardFramebufferEXT>(GLContextGetProcAddress("glDiscardFramebufferEXT")))
        discard(target, count, attachments);
}

// The name is taken by reference and zeroed, so a second teardown does nothing and later tests
// against 0 see the framebuffer as absent.
void DeleteFramebuffer(GLESApiLayer& api, uint32_t& framebuffer)
{
    if (framebuffer != 0)
        api.glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
}

void DeleteRenderbuffer(GLESApiLayer& api, uint32_t& renderbuffer)
{
    if (renderbuffer != 0)
        api.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = 0;
}

// The layer's pixel size: its view's bounds times the content scale.
void LayerPixelSize(const TavixDisplaySurfaceGLES* surface, GLsizei& width, GLsizei& height)
{
    width = static_cast<GLsizei>(surface->systemWidth);
    height = static_cast<GLsizei>(surface->systemHeight);
}

// Clears the handle after destroying it, so releasing the same field twice is harmless and
// CreateRenderBuffersGLES can call this on fields that were not filled.
void Release(RenderSurfaceHandle& surface)
{
    if (surface != nullptr)
        PlayerDestroyRenderBuffer(surface);
    surface = nullptr;
}

// GL_FRAMEBUFFER_UNSUPPORTED is also the status IsSurfaceCompleteGLES starts from, so a system
// framebuffer that was not created reads as "unsupported formats" too. The default covers every
// other status, including the 0 that GL returns on an error.
const char* FramebufferStatusText(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "incomplete attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "missing attachment";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "mismatched samples";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "unsupported formats";
    default: return "incomplete";
    }
}
} // namespace

// Presence is tested first because the device comes back as a reference, which cannot express
// "none". The dynamic_cast then turns a device of another back-end into null.
GfxDeviceGLES* ShellDeviceGLES()
{
    return IsGfxDevicePresent() ? dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice()) : nullptr;
}

void SetLinearClampSamplingGLES(GLESApiLayer& api)
{
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The default minification filter reads mipmaps. The off-screen target has level 0 only, so
    // without this line its texture would be incomplete and sample as black.
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Under ES 2 a texture whose sides are not powers of two must clamp to its edges to be usable,
    // and rendering sizes rarely are powers of two.
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// --- contexts ---

ContextScopeGLES::ContextScopeGLES(GLContextHandle context)
{
    Open(context);
}

ContextScopeGLES::ContextScopeGLES(const TavixDisplaySurfaceBase* surface)
{
    // Both handles keep their initial 0 here, so the destructor finds them equal and switches
    // nothing.
    if (surface == nullptr || surface->api == apiMetal)
        return;
    Open(static_cast<const TavixDisplaySurfaceGLES*>(surface)->context);
}

// Records the context to go back to before switching. When the wanted context is already current
// no switch happens, so nested scopes on one context, as when a Create function calls its Destroy
// function, cost no extra switch.
void ContextScopeGLES::Open(GLContextHandle context)
{
    m_Previous = ShellGetCurrentContextGLES();
    m_Current = context;
    if (m_Current != m_Previous)
        ShellMakeCurrentContextGLES(m_Current);
}

ContextScopeGLES::~ContextScopeGLES()
{
    // Compares the two recorded handles, not the context that is current now. Code inside a scope
    // that switches contexts by hand must switch back itself: if the scope opened on a context
    // already current, nothing is restored here.
    if (m_Current != m_Previous)
        ShellMakeCurrentContextGLES(m_Previous);
}

void ShellMakeCurrentContextGLES(GLContextHandle context)
{
    ShellMakeCurrentContext(context);
}

GLContextHandle ShellGetCurrentContextGLES()
{
    return ShellGetCurrentContext();
}

GLContextHandle ShellCreateContextGLES(GLContextHandle parent, int fallbackAPI)
{
    GLContextDesc desc = GetGLContextDefaults();
    // The new context is asked for without a pbuffer or a window.
    desc.pbufferSurface = false;
    desc.nativeWindow = 0;
    // fallbackAPI matters only without a parent: apiOpenGLES2 then gives major version 2, and
    // apiOpenGLES3 or above gives 3.
    if (parent == 0)
        desc.esMajorVersion = fallbackAPI >= apiOpenGLES3 ? 3 : 2;
    return GLContextCreate(desc, parent);
}

// --- set-up ---

void InitRenderingGLES()
{
    const int api = GetSelectedRenderingAPI();
    SHELL_ASSERT(api == apiOpenGLES2 || api == apiOpenGLES3, "api == apiOpenGLES2 || api == apiOpenGLES3", kSourcePath);
    if (api == apiOpenGLES3)
    {
        // Discard, multisampling and packed depth-stencil are all core in ES 3, so no extension is
        // looked up.
        s_Flags = ShellRenderingFlagsGLES{true, true, true};
        return;
    }
    // Under ES 2 each flag stands for the very extension whose entry points or formats are used
    // later. A device offering multisampling through a different extension counts as having none.
    s_Flags.supportsDiscard = PlayerHasGLESExtension("GL_EXT_discard_framebuffer");
    s_Flags.supportsMSAA = PlayerHasGLESExtension("GL_APPLE_framebuffer_multisample");
    s_Flags.supportsPackedDepthStencil = PlayerHasGLESExtension("GL_OES_packed_depth_stencil");
}

const ShellRenderingFlagsGLES& GetShellRenderingFlagsGLES()
{
    return s_Flags;
}

void ResetShellRenderingFlagsGLES()
{
    s_Flags = ShellRenderingFlagsGLES{};
}

// --- the system surface ---

void CreateSystemSurfaceGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    // Destroying first lets this be called on a live surface without leaking names. When rendering
    // goes straight to the screen it also deletes the depth renderbuffer, so CreateDepthBufferGLES
    // must run again afterwards.
    DestroySystemSurfaceGLES(surface);
    GfxDeviceGLES* device = Device();
    if (device == nullptr)
        return;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();

    // 2. An opaque layer with non-retained RGBA8 storage; no other colour format is used.
    if (surface->layer != nullptr)
        surface->layer->opaque = true;
    // Read later as the format of the multisampled storage and of the engine's colour surfaces, so
    // this function has to run before CreateRenderingSurfaceGLES and CreateRenderBuffersGLES.
    surface->colorFormat = GL_RGBA8;

    // 3. The layer's storage: a renderbuffer of the screen's pixel size.
    api.glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    // Storage is allocated for whatever renderbuffer is bound, so the bind has to come before
    // glRenderbufferStorage.
    api.glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    GLsizei width = 0, height = 0;
    LayerPixelSize(surface, width, height);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);

    api.glGenFramebuffers(1, &surface->systemFramebuffer);
    // The attach call below addresses GL_FRAMEBUFFER, which is the draw binding, so the new
    // framebuffer must be bound there first.
    PlayerBindFramebufferGLES(kDrawBinding, surface->systemFramebuffer);
    api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
}

void DestroySystemSurfaceGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = Device();
    if (device == nullptr)
        return;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();
    api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // Unbound through the player's call, so that its cached binding does not keep a name about to
    // be deleted.
    PlayerBindFramebufferGLES(kDrawBinding, 0);
    DeleteRenderbuffer(api, surface->systemColorRenderbuffer);
    // Straight to the screen the depth buffer hangs on the system framebuffer: it goes with it.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        DeleteRenderbuffer(api, surface->depthRenderbuffer);
    DeleteFramebuffer(api, surface->systemFramebuffer);
}

// --- the off-screen target and the multisampled colour ---

void CreateRenderingSurfaceGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    // Starts from a clean state, so a change of size, sample count or cache use is made by simply
    // calling this again. The new values must already be in the surface.
    DestroyRenderingSurfaceGLES(surface);
    GfxDeviceGLES* device = Device();
    if (device == nullptr)
        return;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();
    const GLsizei width = static_cast<GLsizei>(surface->targetWidth);
    const GLsizei height = static_cast<GLsizei>(surface->targetHeight);

    // 2. An off-screen target when the rendering size is not the screen's or the cache is asked for;
    // a cache that cannot be made leaves a plain texture.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight || surface->useTextureCache)
    {
        if (surface->useTextureCache)
            surface->textureCache = CreateCVTextureCache();
        auto* cache = static_cast<VideoTextureCache*>(surface->textureCache);
        if (cache != nullptr)
        {
            VideoPixelBuffer* pixelBuffer = nullptr;
            // The cache supplies both the storage and the texture name. All three objects are kept
            // in the surface because teardown has to release each of them.
            VideoCacheTexture* texture = CreateReadableRTFromCVTextureCache(cache, surface->targetWidth, surface->targetHeight, &pixelBuffer);
            surface->textureCacheTexture = texture;
            surface->pixelBuffer = pixelBuffer;
            surface->targetColorRT = GetGLTextureFromCVTextureCache(texture);
        }
        else
        {
            api.glGenTextures(1, &surface->targetColorRT);
        }
        // The texture bound on entry is remembered and bound again below, so the set-up does not
        // disturb the state that other code left in this context.
        GLint previous = 0;
        api.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        api.glBindTexture(GL_TEXTURE_2D, surface->targetColorRT);
        SetLinearClampSamplingGLES(api);
        // A texture from the cache already has the pixel buffer as its storage; only a plain
        // texture needs an image allocated. Passing nullptr leaves its contents undefined until
        // the first draw or clear.
        if (cache == nullptr)
            api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        api.glGenFramebuffers(1, &surface->targetFramebuffer);
        PlayerBindFramebufferGLES(kDrawBinding, surface->targetFramebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorRT, 0);
        api.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }

    // Independent of the off-screen target. With one, the samples resolve into it; without one,
    // the rendering size equals the screen's and they resolve straight into the system
    // framebuffer.
    if (Multisampled(surface))
    {
        api.glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
        api.glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        api.glGenFramebuffers(1, &surface->msaaFramebuffer);
        PlayerBindFramebufferGLES(kDrawBinding, surface->msaaFramebuffer);
        MultisampleStorage(api, surface, surface->colorFormat);
        api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
    }
}

void DestroyRenderingSurfaceGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = Device();
    if (device == nullptr)
        return;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();
    // Only a plain texture was generated here and may be deleted by name. One made by the cache
    // goes when its cache texture is released below, so this test must come before textureCache is
    // cleared.
    if (surface->targetColorRT != 0 && surface->textureCache == nullptr)
        api.glDeleteTextures(1, &surface->targetColorRT);
    surface->targetColorRT = 0;
    // Both bindings are cleared, since the frame's end may have left the multisampled framebuffer
    // on the read side and the target on the draw side.
    PlayerBindFramebufferGLES(kDrawBinding, 0);
    PlayerBindFramebufferGLES(kReadBinding, 0);
    // Released in the reverse order of creation: what came out of the cache goes before the cache
    // itself.
    ReleaseCVTexture(static_cast<VideoCacheTexture*>(surface->textureCacheTexture));
    ReleasePixelBuffer(static_cast<VideoPixelBuffer*>(surface->pixelBuffer));
    ReleaseCVTextureCache(static_cast<VideoTextureCache*>(surface->textureCache));
    surface->textureCacheTexture = surface->pixelBuffer = surface->textureCache = nullptr;
    DeleteFramebuffer(api, surface->targetFramebuffer);
    DeleteRenderbuffer(api, surface->msaaColorRenderbuffer);
    DeleteFramebuffer(api, surface->msaaFramebuffer);
}

// --- depth ---

void CreateDepthBufferGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    // Comes before the disabled test, so switching depth off on a live surface still frees the old
    // buffer.
    DestroyDepthBufferGLES(surface);
    if (surface->disableDepthAndStencil)
        return;
    GfxDeviceGLES* device = Device();
    if (device == nullptr)
        return;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();

    // 2.-3.
    surface->depthFormat = s_Flags.supportsPackedDepthStencil ? kDepth24Stencil8 : kDepthComponent24;
    api.glGenRenderbuffers(1, &surface->depthRenderbuffer);
    api.glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    // Must match the choice made for the colour buffer, with the same size and samples, or the
    // framebuffer that holds both would be incomplete.
    if (Multisampled(surface))
        MultisampleStorage(api, surface, surface->depthFormat);
    else
        api.glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, static_cast<GLsizei>(surface->targetWidth),
                                  static_cast<GLsizei>(surface->targetHeight));

    // Depth goes to the framebuffer the engine draws into: the multisampled one if present, else
    // the off-screen target, else the screen's. For example, with 4 samples and an off-screen
    // target, the target itself gets no depth. This is why the colour framebuffers must exist
    // before this call.
    const uint32_t framebuffer = surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
                                 : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                   : surface->systemFramebuffer;
    PlayerBindFramebufferGLES(kDrawBinding, framebuffer);
    api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    // The packed format holds both, so one renderbuffer serves both attachment points. Without
    // packed support the surface has depth but no stencil.
    if (s_Flags.supportsPackedDepthStencil)
        api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
}

void DestroyDepthBufferGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = Device();
    if (device == nullptr || surface->depthRenderbuffer == 0)
        return;
    ContextScopeGLES scope(surface);
    DeleteRenderbuffer(device->GetApi(), surface->depthRenderbuffer);
}

// --- the engine's surfaces ---

void CreateRenderBuffersGLES(TavixDisplaySurfaceGLES* surface)
{
    ContextScopeGLES scope(surface);
    // The surface uses 0 for "off", but the descriptor counts real samples: 0 and 1 both become 1,
    // while 4 stays 4.
    const int samples = surface->msaaSampleCount > 1 ? surface->msaaSampleCount : 1;
    const RenderSurfaceDesc target{static_cast<int32_t>(surface->targetWidth), static_cast<int32_t>(surface->targetHeight), 1,
                                   samples, 1};
    const RenderSurfaceDesc system{static_cast<int32_t>(surface->systemWidth), static_cast<int32_t>(surface->systemHeight), 1, 1, 1};

    // Starts from straight-to-screen rendering and is overridden below in the same order of
    // preference as the depth attachment. The two must agree, since colour and depth are
    // registered as a pair over this framebuffer. Exactly one of texture and renderbuffer
    // describes the colour storage in each case.
    uint32_t framebuffer = surface->systemFramebuffer;
    uint32_t texture = 0;
    uint32_t renderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        framebuffer = surface->msaaFramebuffer;
        renderbuffer = surface->msaaColorRenderbuffer;
    }
    else if (surface->targetFramebuffer != 0)
    {
        framebuffer = surface->targetFramebuffer;
        texture = surface->targetColorRT;
        renderbuffer = 0;
    }

    // 5. first: a release forgets every framebuffer over the released surface's storage, and the screen's
    // renderbuffer is the new main pair's too once the engine renders straight to the screen again.
    Release(surface->systemColorBuffer);
    Release(surface->systemDepthBuffer);
    Release(surface->resolvedColorBuffer);

    // 2.-4.
    surface->renderColorBuffer =
        PlayerCreateRenderSurfaceGLES(surface->renderColorBuffer, true, texture, renderbuffer, surface->colorFormat, target);
    // Registration takes a colour and a depth handle, so a depth surface is created even when
    // depth is disabled and there is no renderbuffer to wrap.
    if (surface->depthRenderbuffer != 0)
        surface->renderDepthBuffer = PlayerCreateRenderSurfaceGLES(surface->renderDepthBuffer, false, 0, surface->depthRenderbuffer,
                                                                   surface->depthFormat, target);
    else
        surface->renderDepthBuffer = PlayerCreateRenderBuffer(surface->renderDepthBuffer, false, target);
    PlayerRegisterFramebufferGLES(surface->renderColorBuffer, surface->renderDepthBuffer, framebuffer);

    // 6. Off screen: the screen's own pair, and the resolved image the final copy reads.
    if (surface->msaaFramebuffer == 0 && surface->targetFramebuffer == 0)
        return;
    surface->systemColorBuffer =
        PlayerCreateRenderSurfaceGLES(nullptr, true, 0, surface->systemColorRenderbuffer, surface->colorFormat, system);
    surface->systemDepthBuffer = PlayerCreateRenderBuffer(nullptr, false, system);
    PlayerRegisterFramebufferGLES(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
    // Needed only when both exist. With a target alone, renderColorBuffer already is the
    // single-sampled texture; with multisampling alone, the resolve lands in the system
    // framebuffer and no copy follows.
    if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
    {
        // A resolved image has one sample whatever the multisampled one had.
        RenderSurfaceDesc resolved = target;
        resolved.samples = 1;
        surface->resolvedColorBuffer =
            PlayerCreateRenderSurfaceGLES(nullptr, true, surface->targetColorRT, 0, surface->colorFormat, resolved);
    }
}

void DestroyRenderBuffersGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    // Without a device nothing can release the records any more: only the handles are dropped.
    if (Device() == nullptr)
    {
        surface->renderColorBuffer = surface->renderDepthBuffer = nullptr;
        surface->systemColorBuffer = surface->systemDepthBuffer = surface->resolvedColorBuffer = nullptr;
        return;
    }
    // The surface's context is made current for the releases, so GL objects belonging to these
    // records are dealt with in the context that holds them.
    ContextScopeGLES scope(surface);
    Release(surface->renderColorBuffer);
    Release(surface->systemColorBuffer);
    Release(surface->renderDepthBuffer);
    Release(surface->systemDepthBuffer);
    Release(surface->resolvedColorBuffer);
}

// --- device limits and completeness ---

SurfaceLimitsGLES GetSurfaceLimitsGLES(int apiCode)
{
    SurfaceLimitsGLES limits;
    GfxDeviceGLES* device = Device();
    if (device == nullptr)
        return limits;
    GLESApiLayer& api = device->GetApi();
    GLint renderbufferSize = 0, textureSize = 0, maxSamples = 0;
    // These queries answer for the current context, so the caller must have made one current;
    // ClampSurfaceToDeviceGLES does so with its scope.
    api.glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSize);
    api.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSize);
    // GL_MAX_SAMPLES is not part of ES 2, so there the limit comes from the flag: 4 with the
    // extension, 0 without.
    if (apiCode >= apiOpenGLES3)
        api.glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    else
        maxSamples = s_Flags.supportsMSAA ? kMaxSamplesES2 : 0;
    // One limit serves both kinds of storage, as the same size may be used for a texture and for
    // renderbuffers. With 8192 for renderbuffers and 4096 for textures the answer is 4096.
    limits.maxSize = static_cast<uint32_t>(renderbufferSize < textureSize ? renderbufferSize : textureSize);
    limits.maxSamples = maxSamples;
    return limits;
}

// Changes the surface's sizes and sample count in place, so it has to run before the Create
// functions read them. False without a device only means nothing was checked.
bool ClampSurfaceToDeviceGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    if (Device() == nullptr)
        return false;
    ContextScopeGLES scope(surface);
    const SurfaceLimitsGLES limits = GetSurfaceLimitsGLES(surface->api);
    const uint32_t maxSize = limits.maxSize;
    const int maxSamples = limits.maxSamples;
    bool clamped = false;
    char text[200];
    // A limit of 0 means it is unknown, and clamping to it would wipe out the sizes.
    if (maxSize > 0 && (surface->targetWidth > maxSize || surface->targetHeight > maxSize || surface->systemWidth > maxSize ||
                        surface->systemHeight > maxSize))
    {
        std::snprintf(text, sizeof(text), "Rendering resolution %ux%u (screen %ux%u) is beyond the device's largest surface %u: clamped.",
                      surface->targetWidth, surface->targetHeight, surface->systemWidth, surface->systemHeight, maxSize);
        // Logged before the loop below, so the message shows the sizes that were asked for.
        ErrorString(text);
        // Each side is clamped on its own, without keeping the proportions: with a limit of 4096,
        // 5000x3000 becomes 4096x3000.
        for (uint32_t* size : {&surface->targetWidth, &surface->targetHeight, &surface->systemWidth, &surface->systemHeight})
            *size = *size > maxSize ? maxSize : *size;
        clamped = true;
    }
    if (surface->msaaSampleCount > maxSamples)
    {
        std::snprintf(text, sizeof(text), "%d anti-aliasing samples are beyond the device's %d: clamped.", surface->msaaSampleCount,
                      maxSamples);
        ErrorString(text);
        // A limit of 4 turns 8 samples into 4. A limit of 0 or 1 turns multisampling off, written
        // as 0.
        surface->msaaSampleCount = maxSamples > 1 ? maxSamples : 0;
        clamped = true;
    }
    return clamped;
}

bool IsSurfaceCompleteGLES(TavixDisplaySurfaceGLES* surface, std::string& what)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = Device();
    // Without a device the answer is false and what keeps its old content, so a caller cannot
    // count on a description.
    if (device == nullptr)
        return false;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();
    const struct
    {
        uint32_t framebuffer;
        const char* name;
    } framebuffers[] = {{surface->systemFramebuffer, "system"}, {surface->targetFramebuffer, "target"}, {surface->msaaFramebuffer, "multisampled"}};
    bool complete = true;
    // Stops at the first failure, so what describes one framebuffer only. The framebuffer checked
    // last stays on the draw binding.
    for (size_t i = 0; i < sizeof(framebuffers) / sizeof(framebuffers[0]) && complete; ++i)
    {
        // Only the system framebuffer always exists.
        if (framebuffers[i].framebuffer == 0 && i > 0)
            continue;
        // Kept as the result when the system framebuffer is missing, so its absence counts as a
        // failure; the other two are skipped when absent.
        GLenum status = GL_FRAMEBUFFER_UNSUPPORTED;
        if (framebuffers[i].framebuffer != 0)
        {
            PlayerBindFramebufferGLES(kDrawBinding, framebuffers[i].framebuffer);
            status = api.glCheckFramebufferStatus(GL_FRAMEBUFFER);
        }
        if (status != GL_FRAMEBUFFER_COMPLETE)
        {
            what = std::string("the ") + framebuffers[i].name + " framebuffer: " + FramebufferStatusText(status);
            complete = false;
        }
    }
    return complete;
}

// --- per frame ---

void StartFrameRenderingGLES(TavixDisplaySurfaceGLES*)
{
}

void EndFrameRenderingGLES(TavixDisplaySurfaceGLES*)
{
}

void PreparePresentGLES(TavixDisplaySurfaceGLES* surface, void (*frameResolved)(void* user), void* user)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = Device();
    if (device == nullptr)
        return;
    GLESApiLayer& api = device->GetApi();
    const GLenum depthStencil[2] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    {
        ContextScopeGLES scope(surface);
        // Where the finished single-sampled image ends up: the off-screen target if there is one,
        // else the screen's framebuffer. The resolve writes it and the capture reads it.
        const uint32_t shown = surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer;

        if (Multisampled(surface) && surface->msaaFramebuffer != 0 && ResolvedFrameRead(surface))
        {
            PlayerBindFramebufferGLES(kReadBinding, surface->msaaFramebuffer);
            api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shown);
            // Only colour is resolved, so depth and stencil can be dropped beforehand and need not
            // be written out to memory. Colour must not be in this list: the resolve is about to
            // read it.
            Invalidate(api, surface, GL_READ_FRAMEBUFFER, 2, depthStencil);
            const GLint width = static_cast<GLint>(surface->targetWidth), height = static_cast<GLint>(surface->targetHeight);
            // Source and destination rectangles are identical because a multisampled blit can
            // neither scale nor move the image.
            if (CoreCalls(surface))
                api.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            else if (auto resolve = reinterpret_cast<ResolveMultisampleFramebufferAPPLE>(
                         GLContextGetProcAddress("glResolveMultisampleFramebufferAPPLE")))
                resolve();
            // The draw binding went round the state cache.
            PlayerBindFramebufferGLES(kDrawBinding, shown);
        }

        // 3. A capture reads the resolved image, never the multisampled one.
        if (surface->allowScreenshot && PlayerScreenshotPending())
        {
            // The device reads back its draw binding: with the engine's pending target bound first,
            // both bindings name the resolved frame for the capture, and the engine's target is bound
            // again before its next draw.
            FramebufferStateGLES* framebuffers = device->GetContextRecord();
            if (framebuffers != nullptr)
                framebuffers->ApplyPendingBind();
            PlayerBindFramebufferGLES(kReadBinding, shown);
            api.BindFramebuffer(kDrawBinding, FramebufferHandleGLES{shown, api.GetContext()});
            PlayerCaptureScreenshot();
            // The bindings were changed behind the engine's record, so the record is told not to
            // rely on what it last bound.
            if (framebuffers != nullptr)
                framebuffers->MarkBindingUnknown();
        }
    }

    // Called after the scope above has closed, thus with the context that was current on entry. It
    // comes before the final copy and the discards, while the frame's images still have their
    // contents.
    if (frameResolved != nullptr)
        frameResolved(user);

    if (surface->targetColorRT != 0)
    {
        // The copy is made by the engine, so it runs in the main display context and not in the
        // surface's own.
        ContextScopeGLES scope(ShellMainDisplayContextGLES());
        SHELL_ASSERT(surface->systemColorBuffer != nullptr && surface->systemDepthBuffer != nullptr,
                     "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0", kSourcePath);
        // The copy needs a single-sampled source: the resolved image when multisampling rendered
        // into a target, else renderColorBuffer, which is then the target's texture itself.
        PlayerBlitToDisplay(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer : surface->renderColorBuffer,
                            surface->systemColorBuffer, surface->systemDepthBuffer);
    }

    if (!s_Flags.supportsDiscard)
        return;
    // Discarding starts only now, because the copy above was the last reader of the off-screen
    // images.
    ContextScopeGLES scope(surface);
    const GLenum all[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    if (surface->msaaFramebuffer != 0)
    {
        // Read from the multisampled buffer itself: after a final copy the read binding is the screen's.
        PlayerBindFramebufferGLES(kReadBinding, surface->msaaFramebuffer);
        Invalidate(api, surface, GL_READ_FRAMEBUFFER, 3, all);
    }
    if (surface->targetFramebuffer != 0)
    {
        // The target's colour has been copied to the screen's renderbuffer by now, so all of its
        // attachments can go.
        PlayerBindFramebufferGLES(kDrawBinding, surface->targetFramebuffer);
        Invalidate(api, surface, GL_FRAMEBUFFER, 3, all);
    }
    PlayerBindFramebufferGLES(kDrawBinding, surface->systemFramebuffer);
    // Only depth and stencil are discarded here. The system colour is the finished image that
    // PresentGLES still has to show.
    Invalidate(api, surface, GL_FRAMEBUFFER, 2, depthStencil);
}

void PresentGLES(TavixDisplaySurfaceGLES* surface)
{
    ScopedGfxBackEndAccess backEndAccess;
    GfxDeviceGLES* device = Device();
    // Without a context or a screen renderbuffer there is no image to show, so the call does
    // nothing.
    if (device == nullptr || surface->context == 0 || surface->systemColorRenderbuffer == 0)
        return;
    ContextScopeGLES scope(surface);
    GLESApiLayer& api = device->GetApi();
    api.glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    // The layer's storage is the image; the main screen's also reaches the context's own surface,
    // when it has one (off screen it has none: nothing would show the copy).
    if (surface->layer == nullptr || !surface->layer->presentsToContextSurface || !GLContextHasSurface(surface->context))
        return;
    if (api.glBlitFramebuffer != nullptr)
    {
        PlayerBindFramebufferGLES(kReadBinding, surface->systemFramebuffer);
        // Framebuffer 0 is the context's own surface, which takes the copy of the layer's image.
        api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const GLint width = static_cast<GLint>(surface->systemWidth), height = static_cast<GLint>(surface->systemHeight);
        api.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // GL already draws to 0 after the raw bind above; going through the player's call brings
        // its cached binding into line.
        PlayerBindFramebufferGLES(kDrawBinding, 0);
    }
    GLContextPresent(surface->context);
}
