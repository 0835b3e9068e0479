/*
 * Creates the Metal device, fills its capability table and drives the frame life cycle:
 * back-buffer surfaces, command buffers and the limit on frames in flight. The shell supplies
 * screen, device, queue and surfaces through optional hooks, so each hook is tested before it is
 * called. BeginFrame fetches the surfaces and opens a command buffer. PresentFrameImpl ends the
 * pass, submits the buffer and calls SetMetalBackBufferSurfaces, which starts the next frame
 * number. The render thread and the completion handlers meet only in atomics and the frame
 * semaphore, and the destructor relies on that semaphore to know that no handler is still due.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <cstring>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/GraphicsPluginInterface.h"
#include "Runtime/GfxDevice/GfxDevicePluginEvents.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/GfxDevice/TextureDimension.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"

// Starts one ahead of the completed number, so nothing stamped with frame 1 counts as finished
// before a completion handler has stored 1.
std::atomic<int32_t> MetalFrameNumber{1};
std::atomic<int32_t> MetalCompletedFrameNumber{0};
bool MetalShaderDebugLogging = false;

namespace
{
constexpr int kRenderingAPIMetalCode = 4;
constexpr int kMSAASampleCounts[] = {2, 4, 8};

// Texture format codes the device samples: 1-8, 13-21, 30-33, 41-47 (9 is not); ASTC 48-59 on
// family-2 devices.
constexpr int kSupportedTextureFormatRanges[][2] = {{1, 8}, {13, 21}, {30, 33}, {41, 47}};
constexpr int kASTCFormats[2] = {48, 59};
constexpr int kDXTFormats[2] = {10, 12}; // DXT1, DXT3, DXT5: the BC1-BC3 pixel formats
// Render-texture format codes: 0-6, 8, 11-19, 22, and 7 and 9 (the defaults).
constexpr int kSupportedRenderTextureFormatRanges[][2] = {{0, 9}, {11, 19}, {22, 22}};
constexpr int kUnsupportedRenderTextureFormat = 10;

// The plug-in table is registered from the start-up list, before any device exists.
InitCleanupRegistrar s_MetalPluginInterfaceRegistrar([](void*) { RegisterMetalPluginInterface(); }, nullptr);

// Smallest power of two not below the value: 3000 gives 4096, 4096 stays, 0 and 1 give 1. The
// value must not exceed 2^63, since the next shift would give 0 and the loop would not end.
uint64_t NextPowerOfTwo(uint64_t value)
{
    uint64_t power = 1;
    while (power < value)
        power <<= 1;
    return power;
}

// Writes into the engine's shared caps, so both format tables are cleared before formats are
// claimed; a format outside the ranges then reads as unsupported, whatever the table held before.
void FillMetalCaps(GraphicsCaps& caps, MTLDevice& device)
{
    ConsolePrintf("Initializing Metal device caps: %s\n", device.name().c_str());
    caps.rendererName = device.name();
    caps.vendorName = "Apple";
    caps.versionText = caps.apiVersionText = caps.driverText = "Metal";
    caps.shaderLevel = 40;
    caps.activeTier = 1;
    // A quarter of the physical memory after rounding up to a power of two: 3000 MB becomes 4096,
    // which reports 1024.
    caps.videoMemoryMB = static_cast<float>(NextPowerOfTwo(GetPhysicalMemoryMB()) / 4);

    caps.maxAnisotropy = 16;
    caps.maxTextureUnits = 16;
    caps.maxTextureSize = 4096;
    caps.maxCubemapSize = 4096;
    caps.maxRenderTextureSize = 4096;
    caps.maxTextureArraySlices = 2048;
    caps.maxRenderTargets = 4;
    caps.maxRandomWriteTargets = 8;

    caps.hasAnisoFilter = caps.hasMultiSample = caps.hasSeparateAlphaBlend = caps.hasSeparateRenderTargetBlend = true;
    caps.hasBlendSubtract = caps.hasBlendMinMax = caps.hasRenderTextureMips = true;
    caps.has3DTextures = caps.has2DArrayTextures = true;
    caps.npotTextures = caps.npotRenderTextures = 2;
    caps.hasSRGBReadWrite = caps.hasInstancing = caps.has3DRenderTextures = true;
    caps.hasDepthTextures = caps.hasSampleableDepthSurfaces = true;
    caps.clearHonoursViewport = false;
    caps.hasComputeShaders = false;
    caps.hasCubeArrayTextures = false;
    caps.hasTransformFeedbackSkinning = false;
    caps.usesReverseZ = true;
    caps.usesGLClipSpace = false;
    caps.hasUsesLoadStoreActions = true;

    // The phone's formats, less those the layer holds no pixel format for (its compressed families among
    // them): the textures code decompresses those, with its warning, instead of handing the device a
    // texture it cannot make.
    const auto claim = [&caps](int format) {
        // The lookup needs somewhere to write the upload format; only whether a pixel format
        // exists matters here.
        int uploadFormat = 0;
        caps.textureFormatSupported[format] = MetalTexturePixelFormat(format, false, &uploadFormat) != MTLPixelFormatInvalid;
    };
    for (bool& supported : caps.textureFormatSupported)
        supported = false;
    for (const auto& range : kSupportedTextureFormatRanges)
        for (int format = range[0]; format <= range[1]; ++format)
            claim(format);
    if (device.supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily2_v1))
        for (int format = kASTCFormats[0]; format <= kASTCFormats[1]; ++format)
            claim(format);
    // Not the phone's, but a device of the layer may sample them; without, the textures code decodes them.
    if (device.supportsBCTextureCompression())
        for (int format = kDXTFormats[0]; format <= kDXTFormats[1]; ++format)
            claim(format);
    for (bool& supported : caps.renderTextureFormatSupported)
        supported = false;
    for (const auto& range : kSupportedRenderTextureFormatRanges)
        for (int format = range[0]; format <= range[1]; ++format)
            caps.renderTextureFormatSupported[format] = format != kUnsupportedRenderTextureFormat;

    // The bit index is the sample count itself, not its logarithm: a device with 2 and 4 samples
    // gets (1 << 2) | (1 << 4) = 20. Code testing these masks must shift by the count.
    uint32_t sampleMask = 0;
    for (int count : kMSAASampleCounts)
        if (device.supportsTextureSampleCount(static_cast<uint64_t>(count)))
            sampleMask |= 1u << count;
    for (uint32_t& mask : caps.supportedMSAASampleCountMask)
        mask = sampleMask;
    for (uint32_t& mask : caps.supportedMSAASampleCountMaskSRGB)
        mask = sampleMask;
    for (uint32_t& mask : caps.supportedDepthMSAASampleCountMask)
        mask = sampleMask;
    // The highest count found in the mask: 20 gives 4, and an empty mask gives 1, meaning no
    // multisampling.
    caps.maxSamples = (sampleMask & (1u << 8)) != 0 ? 8 : (sampleMask & (1u << 4)) != 0 ? 4 : (sampleMask & (1u << 2)) != 0 ? 2 : 1;
}
} // namespace

// Replaces an owned texture reference; null on either side is allowed. The new texture is retained
// before the old one is released, because when both are the same object, releasing first could
// free it while it is still being assigned.
void MetalAssignTexture(MTLTexture*& field, MTLTexture* texture)
{
    if (texture != nullptr)
        texture->retain();
    if (field != nullptr)
        field->release();
    field = texture;
}

// --- Creation ---

GfxDevice* CreateGfxDeviceMetal(GfxDeviceRenderer)
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    if (shell.initMainScreenRenderingForAPI != nullptr)
        shell.initMainScreenRenderingForAPI(kRenderingAPIMetalCode);
    int width = 0, height = 0;
    if (shell.getScreenSize != nullptr)
        shell.getScreenSize(&width, &height);
    ConsolePrintf("Init: screen size %ux%u\n", static_cast<unsigned>(width), static_cast<unsigned>(height));
    MTLDevice* device = shell.getMetalDevice != nullptr ? shell.getMetalDevice() : nullptr;
    // Without a device, creation fails here, before the shared caps are touched.
    if (device == nullptr)
        return nullptr;
    // The caps come before the constructor, which ends by sending plug-ins the initialise event;
    // by then the table is already filled.
    FillMetalCaps(GetGraphicsCaps(), *device);
    return TAVIX_NEW(GfxDeviceMetal, MemoryLabel::GfxDevice, device);
}

void InstallGfxDeviceMetalFactory()
{
    SetGfxDeviceFactory(kGfxBackEndMetal, &CreateGfxDeviceMetal);
}

GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device) : m_Device(device)
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    // A queue borrowed from the shell goes through the plain constructor, while one made by
    // newCommandQueue is adopted, as its reference already belongs to the caller.
    m_Queue = MTLRef<MTLCommandQueue>(shell.getMetalCommandQueue != nullptr ? shell.getMetalCommandQueue() : nullptr);
    if (!m_Queue)
        m_Queue = MTLRef<MTLCommandQueue>::adopt(m_Device->newCommandQueue());
    m_DepthResolveAllowed = m_Device->supportsFeatureSet(MTLFeatureSet_iOS_GPUFamily3_v1);

    m_Renderer = kGfxRendererMetal;
    m_IsThreadable = 1;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    m_FramesInFlight = kMetalFramesInFlight;
    m_UserFrontFaceInverted = 0;
    // One permit per frame that may be in flight. SubmitFrameCommandBuffer takes one for each
    // frame, and the destructor collects all four, so the number put in here must match what it
    // waits for.
    for (int i = 0; i < kMetalFramesInFlight; ++i)
        m_FrameSemaphore.Signal();

    // These two surfaces stay the same objects for the device's whole life; BeginFrame and
    // SetMetalBackBufferSurfaces point them at whatever the shell currently displays.
    m_BackBufferColor = AllocRenderSurface(true);
    m_BackBufferColor->dim = kTexDim2D;
    m_BackBufferColor->backBuffer = 1;
    m_BackBufferDepth = AllocRenderSurface(false);
    m_BackBufferDepth->dim = kTexDim2D;
    m_BackBufferDepth->backBuffer = 1;
    m_CurrentSetup.color[0] = m_BackBufferColor;
    m_CurrentSetup.depth = m_BackBufferDepth;
    m_CurrentSetup.colorCount = 1;
    m_CurrentSetup.cubemapFace = -1;

    NewFrameConstantBuffers();
    InvalidateState();
    ResetFrameStats();
    static constexpr float kDefaultVertexColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultVertexColorBuffer = MTLRef<MTLBuffer>::adopt(m_Device->newBufferWithBytes(kDefaultVertexColor, sizeof(kDefaultVertexColor)));
    if (!m_DefaultVertexColorBuffer)
        ConsolePrintf("Metal: Error creating the default vertex colour buffer\n");
    // Stream 4 lies just past the ordinary streams 0 to 3, so the default colour never collides
    // with a mesh's own data. The channel reads four floats at offset 0, the 16 bytes uploaded
    // above.
    m_DefaultVertexChannel = ChannelInfo{kMetalDefaultVertexColorStream, 0, static_cast<uint8_t>(VertexChannelFormat::Float32), 4};
    // Sent last, so a plug-in that reacts at once finds the queue, back-buffer surfaces and
    // constant buffers in place.
    SendDeviceEventToPlugins(kGfxDeviceEventInitialize);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    // Plug-ins hear of the shutdown first, while the device and its queue still work.
    SendDeviceEventToPlugins(kGfxDeviceEventShutdown);
    // Metal does not accept a commit while an encoder is open, so the pass ends first. The
    // leftover buffer is committed directly, without a permit or a handler, which leaves the count
    // of permits collected below correct.
    EndRenderPass();
    if (m_Commands.commandBuffer)
        CommitCommandBuffer(true);
    // Every completion handler returns its permit: with all of them back none can still run.
    for (int i = 0; i < kMetalFramesInFlight; ++i)
        m_FrameSemaphore.Wait();
    // A handler returns its permit before the completion thread releases its buffer: what is
    // freed after the device goes (the engine's memory, at shutdown) must not be that release.
    m_Device->waitUntilCompletionsIdle();
    DestroyDynamicVBO();
    TAVIX_DELETE(m_VertexDeclarations, MemoryLabel::GfxDevice);
    m_VertexDeclarations = nullptr;
    ReleaseImmediateAndDefaultBuffers();
    m_ConstantBuffers.Reset();
    m_PipelineCache.clear();
    m_DepthStencilCache.clear();
    for (RenderSurfaceHandle* surface : {&m_BackBufferColor, &m_BackBufferDepth})
    {
        DestroyRenderSurfacePlatform(*surface);
        DeallocRenderSurface(*surface);
        *surface = nullptr;
    }
    // The driver frees the pipelines released above on its queue's thread, through the engine's
    // allocator: that ends now, not while the player's clean-up takes the allocators down.
    m_Device->waitUntilIdle();
}

// --- Command buffers ---

void GfxDeviceMetal::BeginCommandBuffer()
{
    m_Commands.commandBuffer = MTLRef<MTLCommandBuffer>::adopt(m_Queue->commandBuffer());
    // Enqueueing fixes the buffer's place in the queue at creation, so buffers execute in the
    // order they were begun, even if another is committed earlier.
    if (m_Commands.commandBuffer)
        m_Commands.commandBuffer->enqueue();
}

void GfxDeviceMetal::EnsureCommandBuffer()
{
    // The shell's queue is read again on each call, because it may hand out a different one. A
    // command buffer already open stays on its old queue; the new queue serves the next buffer.
    const MetalShellHooks& shell = GetMetalShellHooks();
    if (shell.getMetalCommandQueue != nullptr)
        if (MTLCommandQueue* queue = shell.getMetalCommandQueue())
            m_Queue = MTLRef<MTLCommandQueue>(queue);
    if (!m_Commands.commandBuffer)
        BeginCommandBuffer();
}

void GfxDeviceMetal::CommitCommandBuffer(bool wait)
{
    // Moving the reference out leaves m_Commands empty, so the next EnsureCommandBuffer begins a
    // new buffer, while the local keeps this one alive for the wait. With no open buffer the call
    // does nothing.
    MTLRef<MTLCommandBuffer> buffer = std::move(m_Commands.commandBuffer);
    if (!buffer)
        return;
    buffer->commit();
    if (wait)
        buffer->waitUntilCompleted();
}

// Not a frame submission: it takes no permit and leaves the frame number alone. Afterwards no
// command buffer is open, so further encoding needs EnsureCommandBuffer first.
void GfxDeviceMetal::SubmitAndWait()
{
    EndRenderPass();
    CommitCommandBuffer(true);
}

// With two frames on the GPU, two waits pass at once and the other two block until those frames'
// handlers signal. The permits are then put back, or the next submission would block for good.
void GfxDeviceMetal::WaitForFramesInFlight()
{
    // Each committed frame holds one permit until its completion handler returns it.
    for (int i = 0; i < kMetalFramesInFlight; ++i)
        m_FrameSemaphore.Wait();
    for (int i = 0; i < kMetalFramesInFlight; ++i)
        m_FrameSemaphore.Signal();
}

void GfxDeviceMetal::SubmitFrameCommandBuffer()
{
    // Blocks when four earlier frames are still unfinished, which keeps the CPU from running
    // further ahead of the GPU.
    m_FrameSemaphore.Wait();
    // The handler only raises a flag; the message is printed here on the render thread, at a later
    // submission than the one that failed, and only once.
    if (m_CommandBufferFailed.load() && !m_LoggedCommandBufferFailure)
    {
        m_LoggedCommandBufferFailure = true;
        ConsolePrintf("Metal: a frame's command buffer failed on the GPU; its frame was not drawn\n");
    }
    if (m_Commands.commandBuffer)
    {
        // Captured by value, since the frame number advances right after this submission; a
        // handler reading the global would report a later frame as completed.
        const int32_t frame = MetalFrameNumber.load();
        // The handler holds pointers to members of this device, which stay valid because the
        // destructor waits for every permit before the members go.
        Semaphore* permits = &m_FrameSemaphore;
        std::atomic<bool>* failed = &m_CommandBufferFailed;
        m_Commands.commandBuffer->addCompletedHandler([frame, permits, failed](MTLCommandBuffer* buffer) {
            if (buffer->status() == MTLCommandBufferStatusError)
                failed->store(true);
            // Stored before the permit is returned, so a thread released by that permit already
            // sees this frame as completed.
            MetalCompletedFrameNumber.store(frame);
            permits->Signal();
        });
    }
    else
    {
        // No buffer means no handler to return the permit, so it goes back at once.
        m_FrameSemaphore.Signal();
    }
    // Must follow addCompletedHandler: Metal takes no handlers after the commit.
    CommitCommandBuffer(false);
}

// --- Frames ---

void GfxDeviceMetal::BeginFrame()
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    // Surfaces are fetched once per frame number. A second BeginFrame before the present skips
    // this block; the initial -1 makes the first call run it.
    if (m_BackBuffersFrame != MetalFrameNumber.load())
    {
        if (shell.startFrameRendering != nullptr)
            shell.startFrameRendering();
        // When the shell returns no surface, the back buffer keeps its earlier alias.
        if (RenderSurfaceHandle color = shell.getMainColorSurface != nullptr ? shell.getMainColorSurface() : nullptr)
            AliasRenderSurfacePlatform(m_BackBufferColor, GetRealRenderSurface(color));
        if (RenderSurfaceHandle depth = shell.getMainDepthSurface != nullptr ? shell.getMainDepthSurface() : nullptr)
            AliasRenderSurfacePlatform(m_BackBufferDepth, GetRealRenderSurface(depth));
        m_BackBufferColor->backBuffer = m_BackBufferDepth->backBuffer = 1;
        m_BackBuffersFrame = MetalFrameNumber.load();
    }
    m_InsideFrame = 1;
    EnsureCommandBuffer();
}

void GfxDeviceMetal::SendDeviceEventToPlugins(int event)
{
    // Plug-ins get the device only with the initialise event.
    SendGfxDeviceEventToPlugins(event == kGfxDeviceEventInitialize ? m_Device.get() : nullptr, kGfxRendererMetal, event);
}

void GfxDeviceMetal::NewFrameConstantBuffers()
{
    // Runs at every present, so a lasting failure is logged once instead of every frame.
    if (!m_ConstantBuffers.NewFrameConstantBuffers(MetalFrameNumber.load(), MetalCompletedFrameNumber.load()) &&
        !m_LoggedConstantBufferFailure)
    {
        m_LoggedConstantBufferFailure = true;
        ConsolePrintf("Metal: Error creating constant buffer\n");
    }
}

void GfxDeviceMetal::EndFrame()
{
    // The command buffer stays open; it is submitted by the present, not here.
    m_InsideFrame = 0;
}

void GfxDeviceMetal::PresentFrameImpl()
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    EndRenderPass();
    TavixFrameStats stats{};
    stats.renderTargetChanges = m_PassCount; // the shell does not read the figures
    if (shell.notifyPresent != nullptr)
        shell.notifyPresent(stats);
    InvalidateState();
    // Called while the frame's command buffer is still open, so the shell can reach it through
    // GetMetalCurrentCommandBuffer before it is submitted.
    if (shell.endFrameRendering != nullptr)
        shell.endFrameRendering();
    SubmitFrameCommandBuffer();
    m_ConstantBuffers.ShrinkConstantBufferRing(MetalCompletedFrameNumber.load());
    // The hooks are asked again after the submission, as the shell may have moved on to other
    // surfaces.
    SetMetalBackBufferSurfaces(shell.getMainColorSurface != nullptr ? shell.getMainColorSurface() : nullptr,
                               shell.getMainDepthSurface != nullptr ? shell.getMainDepthSurface() : nullptr);
}

void GfxDeviceMetal::SetMetalBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // From here on resources belong to the next frame: after frame 7 is submitted they are stamped
    // 8. The change also makes BeginFrame fetch the surfaces again, since m_BackBuffersFrame no
    // longer matches.
    MetalFrameNumber.fetch_add(1);
    EnsureCommandBuffer();
    SetBackBufferColorDepthSurface(color != nullptr ? GetRealRenderSurface(color) : nullptr,
                                   depth != nullptr ? GetRealRenderSurface(depth) : nullptr);
    m_BackBufferColor->loadAction = m_BackBufferDepth->loadAction = 1;
    if (m_DepthResolveAllowed)
    {
        static_cast<RenderColorSurfaceMetal*>(m_BackBufferColor)->platformFlags &= ~kMetalSurfaceRenderResolved;
        static_cast<RenderDepthSurfaceMetal*>(m_BackBufferDepth)->platformFlags &= ~kMetalSurfaceRenderResolved;
    }
    // The back buffer as the target, with the surfaces' pending actions moved into the request.
    GfxRenderTargetSetup setup;
    // Zeroes every field not set below, including the unused colour slots.
    std::memset(&setup, 0, sizeof(setup));
    setup.colorCount = 1;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.cubemapFace = -1;
    setup.colorLoadAction[0] = m_BackBufferColor->loadAction;
    setup.colorStoreAction[0] = m_BackBufferColor->storeAction;
    setup.depthLoadAction = m_BackBufferDepth->loadAction;
    setup.depthStoreAction = m_BackBufferDepth->storeAction;
    // Cleared once copied, so the pending actions apply to this one request and are not repeated
    // by a later one.
    m_BackBufferColor->loadAction = m_BackBufferColor->storeAction = 0;
    m_BackBufferDepth->loadAction = m_BackBufferDepth->storeAction = 0;
    SetRenderTargetsWithSlice(setup);
    // Comes after the increment above, because the ring is given the new frame number.
    NewFrameConstantBuffers();
}
