#pragma once

#include <cstdint>
#include <string>

// The values of GraphicsCapsGLES::textureSwizzleMode.
constexpr int32_t kGLESSwizzleNone = 0, kGLESSwizzleBGRAOnly = 1, kGLESSwizzleFull = 2;

// What the OpenGL ES back-end found out about its context; zero until the back-end starts. Every optional
// GL path of the back-end is guarded by one of these flags.
struct GraphicsCapsGLES
{
    int32_t glesVersionNumber = 0;
    int32_t textureSwizzleMode = kGLESSwizzleNone; // BGRA formats only, or any texture swizzle
    int32_t uploadBufferTarget = 0;  // buffer target kind
    uint32_t attachmentFramebufferTarget = 0;
    int32_t dynamicVBOMode = 0;
    bool forceClamped = false;

    bool isPowerVR = false, isMali = false, isAdreno = false, isTegra = false, isIntel = false;
    bool isNVIDIA = false, isAMD = false, isVivante = false, isES2OnlyGPU = false;
    bool useAdrenoWorkarounds = false, isPowerVROrMali = false;

    bool hasDebugLabelEXT = false, hasKHRDebug = false, hasNVDepthNonlinear = false, hasNVCoverageSample = false;
    bool hasBaseVertex = false, hasMultisampledRenderToTexture = false, hasSRGBDecode = false;
    bool hasTextureMaxLevel = false, hasTextureBaseLevel = false, hasTextureStorage = false;
    bool hasES2TextureStorage = false, isNotDesktopLevel = false, hasCopyImage = false, isDesktopLevel = false;
    bool hasSeamlessCubemap = false, hasSamplerObjects = false, hasInternalFormatQuery2 = false;
    bool has3DAndArrayTextures = false, noStencilInDepthTexture = false, hasPackedDepthStencil = false;
    bool hasInvalidateFramebuffer = false, hasBlitFramebuffer = false, hasSeparateReadDrawFramebuffers = false;
    bool hasScaledMultisampleBlit = false, needsDrawBufferNoneWithoutColor = false, hasDrawBuffers = false;
    bool hasDepth24 = false, isAboveES2 = false, isES2 = false, isDesktopGL = false, canQueryColorReadFormat = false;
    bool hasClearDepthf = false, hasShadowSamplers = false, hasShadowSamplersCopy = false, hasMapBuffer = false;
    bool hasMapBufferRange = false, hasCopyBufferTargets = false, hasHalfVertexFormat = false;
    bool hasVertexArrayObjects = false, hasES3Compatibility = false, hasES31Compatibility = false;
    bool hasHighpFragmentFloat = false, isESLevel = false, hasShaderTextureLod = false, hasFenceSync = false;
    bool noImmutableStorageS3TC = false, noImmutableStorageETC = false, passFullMipCountToStorage = false;
    bool needsProgramPointSize = false, hasUniformBuffers = false, disableUniformBuffers = false;
    bool bindBuffersToOwnTarget = false;
    bool hasAdvancedBlendCoherent = false, hasPolygonMode = false;
    bool hasDisjointTimerQuery = false, hasTimerQuery = false;
    bool useProgramBinaryCache = false, setProgramBinaryHint = false, canToggleFramebufferSRGB = false;
    bool srgbBlitWorkaround = false, targetsAlwaysResolved = false, clearBeforePresent = false;
};

// What the graphics device can do. The back-end fills it while it starts (on its thread, before any
// other thread reads it); FinishGraphicsCaps then derives the flags that depend on several fields.
// Only the fields the device layer reads exist so far; the back-ends add theirs. A record no device
// has filled keeps small, safe limits (256-texel textures, 128-texel render targets, one target).
struct GraphicsCaps
{
    GraphicsCaps();

    int32_t shaderLevel = 20;      // ten times the shader model (20, 30, 40, 41, 50)
    int32_t activeTier = 2;  // 0-2; picks per-tier settings and shader variants
    int32_t maxRenderTextureSize = 128;
    float videoMemoryMB = 16.0f;
    bool hasUprightRenderTargets = false; // when false, render textures are stored flipped
    bool usesReverseZ = false;       // the depth buffer runs from 1 (near) to 0 (far)
    bool usesGLClipSpace = true;     // clip-space depth runs from -w to w; false: 0 to w
    bool hasInstancing = false;
    bool hasRequiredFeatures = false; // the features the engine's shaders rely on
    // Derived by FinishGraphicsCaps: shader level 30 or above with the required features, and at least
    // 450 MB of memory or a memory size that reads 0 (unknown).
    bool meetsGpuRequirements = false;

    // Identity of the driver, as the back-end read it.
    std::string rendererName;
    std::string vendorName;
    std::string versionText;
    std::string apiVersionText;
    std::string driverText;

    // Limits.
    int32_t maxTextureUnits = 8;
    int32_t maxTextureImageUnits = 4;
    int32_t maxTextureSize = 256;
    int32_t maxCubemapSize = 64;
    int32_t maxTextureArraySlices = 1;
    int32_t maxRenderTargets = 1;
    int32_t maxAnisotropy = 1;
    int32_t maxSamples = 0;
    int32_t maxVertexAttribs = 0;
    int32_t maxVertexUniformComponents = 0;
    int32_t maxUniformBufferBindings = 0;
    int32_t maxUniformBlockSize = 0;
    int32_t maxTransformFeedbackBuffers = 0;
    int32_t maxShaderStorageBufferBindings = 0;
    int32_t maxAtomicCounterBufferBindings = 0;
    int32_t maxRandomWriteTargets = 0;
    int32_t npotTextures = 0;              // 1 restricted, 2 full
    int32_t npotRenderTextures = 0;
    int32_t copyTextureSupport = 0;       // bit mask
    int32_t backBufferRenderTextureFormat = 0;
    int32_t defaultableVertexChannels = 0;

    // Generic features.
    bool hasComputeShaders = false;
    bool hasDrawIndirect = false;
    bool hasSRGBReadWrite = false;
    bool hasMipLodBias = false;
    bool hasSparseTextures = false;
    bool has3DTextures = false;
    bool has2DArrayTextures = false;
    bool hasCubeArrayTextures = false;
    bool hasRenderToMipLevels = false;
    bool hasDepthTextures = false;
    bool hasStencilInDepthTexture = false;
    bool hasNativeShadowMaps = false;
    bool hasVertexTextures = false;
    bool hasGeometryShaders = false;
    bool hasTessellation = false;
    bool hasMultiSample = false;
    bool multisampleSurfacesNeedNoResolve = false; // the colour surface takes the texture itself
    bool hasAnisoFilter = false;
    // Blending.
    bool hasSeparateAlphaBlend = false;
    bool hasSeparateRenderTargetBlend = false;
    bool hasBlendSubtract = false;    // operations 1-2
    bool hasBlendMinMax = false;      // operations 3-4
    bool hasBlendLogicOps = false;    // operations 5-20
    bool hasBlendAdvanced = false;    // operations 21-35
    // Render textures.
    bool hasCubemapRenderTextures = true;
    bool has3DRenderTextures = false;
    bool noMipsOn3DRenderTextures = false;
    bool hasSampleableDepthSurfaces = false;
    bool hasRenderTextureMips = false;
    bool hasTransformFeedbackSkinning = false;
    bool clearHonoursViewport = true; // false: partial clears are drawn
    bool clearByDrawing = false;      // every render-target clear is drawn
    bool hasHalfFloatFiltering = false;
    bool hasFloatFiltering = false;
    bool hasStereo = false;
    bool hasPartialGrab = false;
    bool hasRenderTargetArrayIndexFromVertexShader = false;
    bool hasUsesLoadStoreActions = false;
    bool hasHiddenSurfaceRemoval = false;
    bool clearRenderTargetsOnLoad = false;
    bool deferredNeedsNoMSAA = false;
    // The forward leftovers' depth drawn under a deferred G-buffer takes a global depth bias: their
    // forward passes, other programs, need not land on the very same depth.
    bool leftoverDepthNeedsBias = false;
    bool usesRandomWriteTargets = false;
    // The transient vertex store: shared streaming buffers (else one buffer per chunk); quads drawn
    // as such (else converted to indexed triangles).
    bool useStreamingDynamicVBO = false;
    bool hasNativeQuads = false;
    // Rendering paths 3 (deferred shading) and 2 (legacy deferred lighting), numbered as the camera's
    // RenderingPath; set by InitializeRenderingPathSupport.
    bool deferredPathSupported = false;
    bool legacyDeferredPathSupported = false;

    static constexpr int kTextureFormatCount = 62;
    static constexpr int kRenderTextureFormatCount = 23;
    static constexpr int kMaxProgramTypes = 10;
    bool textureFormatSupported[kTextureFormatCount] = {};
    bool renderTextureFormatSupported[kRenderTextureFormatCount] = {};
    bool randomWriteFormatSupported[kRenderTextureFormatCount] = {};
    // Sample counts a render target may use: bit n set means n samples work. Colour formats stored
    // linearly, the same stored as sRGB, and the depth formats (none, 16-bit, 24-bit).
    static constexpr int kDepthFormatCount = 3;
    uint32_t supportedMSAASampleCountMask[kRenderTextureFormatCount] = {};
    uint32_t supportedMSAASampleCountMaskSRGB[kRenderTextureFormatCount] = {};
    uint32_t supportedDepthMSAASampleCountMask[kDepthFormatCount] = {};
    int32_t supportedProgramTypes[kMaxProgramTypes] = {};
    int32_t supportedProgramTypeCount = 0;

    // OpenGL ES back-end: the context level it created (GLESContextLevel) and the driver's version.
    int32_t glesContextLevel = 0;
    int32_t glMajorVersion = 0;
    int32_t glMinorVersion = 0;
    // The OpenGL ES back-end's section (Runtime/GfxDevice/opengles/GLESCaps.cpp writes it).
    GraphicsCapsGLES gles;

    // Right after the back-end filled the record: the deferred path needs shader level 30, depth
    // render textures and 450 MB of physical memory (a size of 0 means unknown and passes); the
    // legacy deferred path is never offered.
    void InitializeRenderingPathSupport(uint64_t physicalMemoryMB);
    // Empties the driver texts when the device goes; the record stays.
    void ReleaseStrings();
};

// Physical memory in MB, 0 when it cannot be determined.
uint64_t GetPhysicalMemoryMB();

GraphicsCaps& GetGraphicsCaps();

// After device creation: derives the flags above and runs the caps-ready callback list of the engine
// callback table. Main thread.
void FinishGraphicsCaps(GraphicsCaps& caps);
// At device destruction: releases the driver texts of the caps.
void ReleaseGraphicsCapsState();
