#include "Runtime/GfxDevice/opengles/GLESCaps.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Startup/CommandLine.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

GLVersionInfo ParseGLVersionText(const char* text)
{
    GLVersionInfo info;
    const std::string version = text != nullptr ? text : "";
    // At most four words; empty words are skipped and the fourth is the rest of the text.
    std::string words[4];
    int count = 0;
    size_t pos = 0;
    while (count < 4 && pos < version.size())
    {
        while (pos < version.size() && version[pos] == ' ')
            ++pos;
        if (pos >= version.size())
            break;
        if (count == 3)
        {
            words[count++] = version.substr(pos);
            break;
        }
        const size_t end = version.find(' ', pos);
        words[count++] = version.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? version.size() : end;
    }
    if (count >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        int number = 0;
        for (char c : words[2])
        {
            if (c < '0' || c > '9' || number > 100000)
                break;
            number = number * 10 + (c - '0');
        }
        info.glesVersionNumber = number;
        if (count == 4)
            info.driverVersion = words[3];
    }
    info.fullVersion = count > 0 && words[0] == "OpenGL" ? version : "OpenGL " + version;
    return info;
}

bool ExtensionListHasName(const char* list, const char* name)
{
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
    {
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

int ClampGLESContextLevel(int requested, int major, int minor)
{
    int detected;
    if (requested > kGLESContextES31AEP)
        detected = major == 4 ? 7 + minor : major == 3 ? (minor < 3 ? 5 : 6) : 12;
    else
        detected = major == 2 ? 1 : (major == 3 && minor == 0) ? 2 : 12;
    return requested < detected ? requested : detected;
}

namespace
{
float VideoMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0.0f;
    const unsigned long long quarter = (static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 22;
    unsigned long long mb = 1;
    while (mb < quarter)
        mb <<= 1;
    return static_cast<float>(mb);
}

int Cap(int value, int limit)
{
    return value > limit ? limit : value;
}

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}
} // namespace

bool DetectGLESCaps(GLESApiLayer& api, GraphicsCaps& caps, GLESContextLevel& level)
{
    GraphicsCapsGLES& g = caps.gles;
    if (api.glGetString == nullptr || api.glGetIntegerv == nullptr || TAVIX_GL_CHECK(api.glGetString(GL_VERSION)) == nullptr)
    {
        // No usable context: nothing below could give a meaningful answer.
        ErrorString("GLES: the GL context reports no version; the OpenGL ES device cannot start");
        return false;
    }
    const auto ext = [&](const char* name) { return api.QueryExtension(name); };
    const bool clamped = HasCommandLineArgument("force-clamped");

    // 1. Version and level.
    if (level == kGLESContextES20)
    {
        caps.glMajorVersion = 2;
        caps.glMinorVersion = 0;
    }
    else
    {
        caps.glMajorVersion = api.GetInteger(GL_MAJOR_VERSION);
        caps.glMinorVersion = api.GetInteger(GL_MINOR_VERSION);
    }
    level = static_cast<GLESContextLevel>(ClampGLESContextLevel(level, caps.glMajorVersion, caps.glMinorVersion));
    const int L = level;
    caps.glesContextLevel = L;
    const bool es = IsGLESLevel(L), es3 = IsGLES3Level(L), desktop = IsDesktopGLLevel(L);
    const auto in = [L](int lo, int hi) { return L >= lo && L <= hi; };

    caps.defaultableVertexChannels = 0x86;
    caps.shaderLevel = in(10, 12) ? 50 : in(8, 9) ? 41 : in(5, 7) ? 40 : in(3, 4) ? 50 : L == 2 ? 40 : 30;
    caps.vendorName = api.GetDriverString(0);
    caps.rendererName = api.GetDriverString(1);
    caps.versionText = api.GetDriverString(2);
    g.forceClamped = clamped;
    const GLVersionInfo version = ParseGLVersionText(caps.versionText.c_str());
    g.glesVersionNumber = version.glesVersionNumber;
    caps.driverText = version.driverVersion;
    caps.apiVersionText = version.fullVersion;
    caps.backBufferRenderTextureFormat = 0;

    // 2. Vendor and GPU.
    const std::string& renderer = caps.rendererName;
    g.isPowerVR = Contains(renderer, "PowerVR");
    g.isMali = Contains(renderer, "Mali");
    g.isAdreno = Contains(renderer, "Adreno");
    g.isTegra = Contains(renderer, "Tegra");
    g.isIntel = Contains(renderer, "Intel");
    g.isNVIDIA = Contains(renderer, "NVIDIA");
    g.isAMD = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    g.isVivante = Contains(caps.vendorName, "Vivante");
    g.isES2OnlyGPU = false;
    if (L == 1)
    {
        for (const char* gpu : {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX", "Adreno (TM) 2",
                                "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"})
        {
            if (Contains(renderer, gpu))
            {
                g.isES2OnlyGPU = true;
                break;
            }
        }
    }
    // The phones this engine ships on all have this GPU family.
    g.isPowerVR = true;
    g.useAdrenoWorkarounds = g.isAdreno;
    g.isPowerVROrMali = g.isPowerVR || g.isMali;

    // 3. Fixed values.
    caps.hasPartialGrab = false;
    caps.clearRenderTargetsOnLoad = true;
    caps.deferredNeedsNoMSAA = true;
    // GLSL keeps positions invariant only within one program.
    caps.leftoverDepthNeedsBias = true;
    caps.hasRenderToMipLevels = true;
    caps.hasRenderTextureMips = true;
    // Render textures keep GL's bottom-up rows, which is how they are sampled: nothing is flipped.
    caps.hasUprightRenderTargets = true;
    // glClear ignores the viewport: a clear of part of a target must be drawn.
    caps.clearHonoursViewport = false;
    g.hasKHRDebug = false;
    g.useProgramBinaryCache = false;
    g.setProgramBinaryHint = false;
    g.canToggleFramebufferSRGB = false;
    g.srgbBlitWorkaround = false;
    g.targetsAlwaysResolved = false;
    g.clearBeforePresent = false;
    caps.hasTransformFeedbackSkinning = false;
    g.disableUniformBuffers = false;
    g.noImmutableStorageETC = false;
    g.dynamicVBOMode = 0;
    caps.videoMemoryMB = VideoMemoryMB();
    caps.activeTier = 0;

    // 4. Features, in an order where later rules read earlier results.
    const auto unlessClamped = [&](bool value) { return !clamped && value; };
    caps.hasStereo = desktop && api.GetInteger(0x0C33 /* GL_STEREO */) == 1;
    g.hasDebugLabelEXT = ext("GL_EXT_debug_label");
    g.hasNVDepthNonlinear = unlessClamped(ext("GL_NV_depth_nonlinear"));
    g.hasNVCoverageSample = unlessClamped(ext("GL_NV_coverage_sample"));
    caps.hasComputeShaders = in(10, 12) || in(3, 4) ||
                             unlessClamped(ext("GL_ARB_compute_shader") && ext("GL_ARB_shader_image_load_store") &&
                                           ext("GL_ARB_shader_storage_buffer_object"));
    caps.hasDrawIndirect = in(7, 12) || in(3, 4) || unlessClamped(ext("GL_ARB_draw_indirect"));
    g.hasBaseVertex = desktop || unlessClamped(ext("GL_EXT_draw_elements_base_vertex") ||
                                               ext("GL_OES_draw_elements_base_vertex") ||
                                               ext("GL_ARB_draw_elements_base_vertex"));
    const bool copyBufferTargets = desktop || es3 || unlessClamped(ext("GL_ARB_copy_buffer"));
    g.uploadBufferTarget = copyBufferTargets ? 2 : 1;
    g.hasMultisampledRenderToTexture = unlessClamped(ext("GL_EXT_multisampled_render_to_texture") ||
                                                     ext("GL_IMG_multisampled_render_to_texture"));
    // 5. Multisampling.
    if (in(2, 12))
        caps.hasMultiSample = true;
    else if (clamped || g.hasMultisampledRenderToTexture)
        caps.hasMultiSample = g.hasMultisampledRenderToTexture;
    else if (ext("GL_ARB_framebuffer_object") || ext("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else if (ext("GL_NV_framebuffer_multisample"))
        caps.hasMultiSample = ext("GL_NV_framebuffer_blit");
    else
        caps.hasMultiSample = false;
    if (!caps.hasMultiSample && !g.hasMultisampledRenderToTexture)
        caps.maxSamples = 1;
    else
    {
        caps.maxSamples = api.GetInteger(ext("GL_IMG_multisampled_render_to_texture") ? 0x9135 : GL_MAX_SAMPLES);
        if (caps.maxSamples == 0)
        {
            caps.hasMultiSample = g.hasMultisampledRenderToTexture = false;
            caps.maxSamples = 1;
        }
    }
    g.hasSRGBDecode = unlessClamped(ext("GL_EXT_texture_sRGB_decode"));
    caps.hasSRGBReadWrite = desktop || es3 || unlessClamped(ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    caps.hasMipLodBias = desktop;
    g.hasTextureMaxLevel = L == 1 ? ext("GL_APPLE_texture_max_level") : true;
    g.hasTextureBaseLevel = L != 1;
    caps.npotTextures = desktop || es3 ? 2 : clamped ? 1 : (ext("GL_OES_texture_npot") || ext("GL_ARB_texture_non_power_of_two")) ? 2 : 1;
    bool storage;
    if (in(9, 12) || es3)
        storage = true;
    else if (clamped)
        storage = false;
    else if (ext("GL_ARB_texture_storage"))
        storage = true;
    else if (!ext("GL_EXT_texture_storage"))
        storage = false;
    else if (L == 1 && !ext("GL_APPLE_texture_max_level"))
        storage = g.glesVersionNumber > 2;
    else
        storage = true;
    g.hasTextureStorage = storage;
    caps.hasSparseTextures = unlessClamped(ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture"));
    g.hasES2TextureStorage = L == 1 && storage;
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        g.textureSwizzleMode = 0;
    else if (in(2, 4) || in(6, 12))
        g.textureSwizzleMode = 2;
    else if (L == 5)
        g.textureSwizzleMode = 1;
    else if (clamped)
        g.textureSwizzleMode = 0;
    else if (ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle"))
        g.textureSwizzleMode = 2;
    else if (ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") ||
             ext("GL_IMG_texture_format_BGRA8888"))
        g.textureSwizzleMode = 1;
    else
        g.textureSwizzleMode = 0;
    g.isNotDesktopLevel = !desktop;
    caps.has3DTextures = L == 1 ? ext("GL_OES_texture_3D") : true;
    caps.has2DArrayTextures = in(2, 12) && !g.isVivante;
    caps.hasCubeArrayTextures = in(7, 12) || unlessClamped(ext("GL_ARB_texture_cube_map_array"));
    g.hasCopyImage = in(10, 12) || L == 4 ||
                     unlessClamped(ext("GL_ARB_copy_image") || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image"));
    caps.hasHalfFloatFiltering = L != 1 || ext("GL_OES_texture_half_float_linear") || ext("GL_ARB_texture_float");
    caps.hasFloatFiltering = desktop || ext("GL_OES_texture_float_linear") || ext("GL_ARB_texture_float");
    g.isDesktopLevel = !es;
    g.hasSeamlessCubemap = desktop || HasCommandLineArgument("force-desktop-glcontext");
    g.hasSamplerObjects = in(6, 12) || es3 || unlessClamped(ext("GL_ARB_sampler_objects"));
    g.hasInternalFormatQuery2 = in(10, 12) || unlessClamped(ext("GL_ARB_internalformat_query2"));

    // 6. Limits (the anisotropy limit is read before the flag that depends on it).
    caps.maxAnisotropy = !clamped && (ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic"))
                             ? api.GetInteger(0x84FF)
                             : 1;
    caps.hasAnisoFilter = caps.maxAnisotropy > 1;
    caps.copyTextureSupport = g.hasCopyImage ? 31 : 0;
    g.has3DAndArrayTextures = caps.has3DTextures && caps.has2DArrayTextures;
    g.noStencilInDepthTexture = L == 1 && g.isAdreno && !ext("GL_OES_depth_texture_cube_map");
    caps.hasDepthTextures = L != 1 || ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture") ||
                            ext("WEBGL_depth_texture") || ext("GL_WEBGL_depth_texture") || ext("GL_ARB_depth_texture");
    g.hasPackedDepthStencil = in(2, 12) ? true : L == 1 ? (ext("GL_OES_packed_depth_stencil") || ext("GL_EXT_packed_depth_stencil")) : false;
    caps.hasStencilInDepthTexture = caps.hasDepthTextures && !g.noStencilInDepthTexture && g.hasPackedDepthStencil;
    g.hasInvalidateFramebuffer = in(10, 12) || es3 ||
                                 unlessClamped(ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer"));
    if (desktop)
        g.hasBlitFramebuffer = g.hasSeparateReadDrawFramebuffers = true;
    else if (es3 || clamped)
    {
        g.hasBlitFramebuffer = in(2, 4);
        g.hasSeparateReadDrawFramebuffers = g.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
    }
    else if (ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer"))
        g.hasBlitFramebuffer = g.hasSeparateReadDrawFramebuffers = true;
    else
    {
        g.hasBlitFramebuffer = ext("GL_ARB_framebuffer_blit");
        g.hasSeparateReadDrawFramebuffers = g.hasBlitFramebuffer || ext("GL_APPLE_framebuffer_multisample");
    }
    g.hasScaledMultisampleBlit = unlessClamped(ext("GL_EXT_framebuffer_multisample_blit_scaled"));
    g.needsDrawBufferNoneWithoutColor = es ? false : ext("GL_ARB_ES2_compatibility") ? (g.isIntel || g.isAMD) : true;
    g.hasDrawBuffers = in(2, 12) ? true
                       : L == 1  ? (ext("WEBGL_draw_buffers") || (ext("GL_NV_draw_buffers") && ext("GL_NV_fbo_color_attachments")))
                                 : false;
    g.hasDepth24 = L == 1 ? ext("GL_OES_depth24") : true;
    g.isAboveES2 = L != 1;
    caps.npotRenderTextures = caps.npotTextures;
    g.isES2 = L == 1;
    g.isDesktopGL = desktop;
    g.canQueryColorReadFormat = es ? true : ((in(8, 12) || unlessClamped(ext("GL_ARB_ES2_compatibility"))) && !g.isIntel);
    g.attachmentFramebufferTarget = g.hasSeparateReadDrawFramebuffers && g.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    g.hasClearDepthf = in(8, 12) || es || unlessClamped(ext("GL_ARB_ES2_compatibility"));
    // Depth comparison sampling is core from OpenGL ES 3.0 on, and some drivers (llvmpipe among them) do not
    // list the ES 2 extension in ES 3 contexts; only ES 2 contexts (and desktop levels) need the extension.
    g.hasShadowSamplers = g.hasShadowSamplersCopy = es3 || ext("GL_EXT_shadow_samplers");
    caps.hasNativeShadowMaps = g.hasShadowSamplers;
    g.hasMapBuffer = desktop || unlessClamped(ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object"));
    g.hasMapBufferRange = desktop || es3 || unlessClamped(ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range"));
    g.hasCopyBufferTargets = copyBufferTargets;
    g.hasHalfVertexFormat = desktop || es3 || unlessClamped(ext("GL_OES_vertex_half_float"));
    g.hasVertexArrayObjects = in(3, 12);
    g.hasES3Compatibility = desktop && ext("GL_ARB_ES3_compatibility");
    g.hasES31Compatibility = desktop && ext("GL_ARB_ES3_1_compatibility");
    if (L == 1)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        if (api.glGetShaderPrecisionFormat != nullptr)
            TAVIX_GL_CHECK(api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision));
        g.hasHighpFragmentFloat = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        g.hasHighpFragmentFloat = true;
    g.isESLevel = es;
    g.hasShaderTextureLod = L == 1 ? ext("GL_EXT_shader_texture_lod") : true;
    g.hasFenceSync = in(2, 12);
    g.noImmutableStorageS3TC = g.isVivante;
    g.passFullMipCountToStorage = L == 1 ? ext("GL_APPLE_texture_max_level") : true;
    caps.hasGeometryShaders = desktop ? true
                              : (clamped && L != 4) ? false
                                                    : (ext("GL_ARB_geometry_shader4") || ext("GL_OES_geometry_shader") ||
                                                       ext("GL_EXT_geometry_shader"));
    g.needsProgramPointSize = in(2, 12);
    caps.hasTessellation = in(7, 12) ? true
                           : (clamped && L != 4) ? false
                                                 : (ext("GL_ARB_tessellation_shader") || ext("GL_OES_tessellation_shader") ||
                                                    ext("GL_EXT_tessellation_shader"));
    g.hasUniformBuffers = g.disableUniformBuffers ? false : (desktop || es3) ? true : unlessClamped(ext("GL_ARB_uniform_buffer_object"));
    if (desktop)
        caps.hasInstancing = in(8, 12) && g.hasUniformBuffers;
    else if (es3)
        caps.hasInstancing = g.hasUniformBuffers;
    else if (clamped)
        caps.hasInstancing = false;
    else if (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") || ext("GL_ARB_draw_instanced"))
        caps.hasInstancing = g.hasUniformBuffers;
    else
        caps.hasInstancing = ext("ANGLE_instanced_arrays") && g.hasUniformBuffers;
    g.bindBuffersToOwnTarget = g.isMali;
    caps.useStreamingDynamicVBO = false;
    caps.hasNativeQuads = false;
    caps.hasSeparateRenderTargetBlend = in(7, 12) || (desktop && ext("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = L == 1 ? ext("GL_EXT_blend_minmax") : true;
    // Separate alpha factors and the subtractive equations are core from ES 2.0 on, and in desktop GL.
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSubtract = true;
    caps.hasBlendAdvanced = (clamped && L != 4) ? false : (ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced"));
    g.hasAdvancedBlendCoherent = unlessClamped(ext("GL_KHR_blend_equation_advanced_coherent") ||
                                               ext("GL_NV_blend_equation_advanced_coherent"));
    g.hasPolygonMode = desktop;
    const bool timerVendor = g.isNVIDIA || g.isTegra || g.isAdreno;
    g.hasDisjointTimerQuery = clamped || timerVendor ? false : ext("GL_EXT_disjoint_timer_query");
    g.hasTimerQuery = in(6, 12) ? true
                      : clamped ? false
                                : (ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") ||
                                   (!timerVendor && ext("GL_EXT_disjoint_timer_query")));

    if (caps.hasComputeShaders)
    {
        caps.maxShaderStorageBufferBindings = Cap(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        caps.maxAtomicCounterBufferBindings = Cap(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        caps.maxRandomWriteTargets = Cap(api.GetInteger(GL_MAX_IMAGE_UNITS), caps.maxShaderStorageBufferBindings);
    }
    else
        caps.maxRandomWriteTargets = 0;
    caps.maxTextureUnits = Cap(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxTextureImageUnits = caps.maxTextureUnits;
    caps.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    if (g.hasDrawBuffers)
    {
        const int attachments = api.GetInteger(GL_MAX_COLOR_ATTACHMENTS);
        caps.maxRenderTargets = attachments < 1 ? 1 : Cap(attachments, 8);
    }
    else
        caps.maxRenderTargets = 1;
    if (L == 1)
        caps.maxTransformFeedbackBuffers = 0;
    else if (in(7, 12) || (!clamped && ext("GL_ARB_transform_feedback3")))
        caps.maxTransformFeedbackBuffers = Cap(api.GetInteger(0x8E70 /* GL_MAX_TRANSFORM_FEEDBACK_BUFFERS */), 4);
    else
        caps.maxTransformFeedbackBuffers = in(2, 6) ? 1 : 0;
    caps.maxVertexUniformComponents =
        L == 1 ? 4 * api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    if (g.hasUniformBuffers)
    {
        caps.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        caps.maxUniformBufferBindings = Cap(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    const int attribs = api.GetInteger(GL_MAX_VERTEX_ATTRIBS);
    caps.maxVertexAttribs = attribs >= 16 ? 15 : attribs;
    if (!desktop)
    {
        // The bit depths of the bound framebuffer (its colour attachment, or the window's back buffer).
        const GLint red = api.GetInteger(GL_RED_BITS), green = api.GetInteger(GL_GREEN_BITS), blue = api.GetInteger(GL_BLUE_BITS);
        if (red == 5 && green == 6 && blue == 5)
            caps.backBufferRenderTextureFormat = 4;
    }

    // 7. GPU program types.
    caps.supportedProgramTypeCount = 0;
    const auto addProgramType = [&](int type) {
        if (caps.supportedProgramTypeCount < GraphicsCaps::kMaxProgramTypes)
            caps.supportedProgramTypes[caps.supportedProgramTypeCount++] = type;
    };
    if (desktop)
    {
        addProgramType(6);
        if (in(8, 12))
            addProgramType(7);
        if (in(10, 12))
            addProgramType(8);
    }
    else if (L == 1)
        addProgramType(5);
    else if (es3)
    {
        addProgramType(4);
        if (in(3, 4))
            addProgramType(3);
        if (L == 4)
            addProgramType(2);
    }

    // 8. Texture formats.
    const bool s3tc = desktop || unlessClamped(ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                                               ext("WEBKIT_WEBGL_compressed_texture_s3tc"));
    const bool rgtc = desktop || unlessClamped(ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc"));
    const bool bptc = in(9, 12) || unlessClamped(ext("GL_ARB_texture_compression_bptc"));
    const bool pvrtc = unlessClamped(ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc"));
    const bool atc = unlessClamped(ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") ||
                                   ext("WEBGL_compressed_texture_atc"));
    const bool astc = !(clamped && L != 4) &&
                      (ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr"));
    const bool etc2 = g.isAMD ? false
                              : (in(10, 12) || es3 ||
                                 unlessClamped(ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3")));
    const bool etc1 = etc2 || unlessClamped(ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1"));
    const bool rg = desktop || es3 || unlessClamped(ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg"));
    const bool floatTex = desktop || es3 || unlessClamped(ext("GL_OES_texture_float") || ext("GL_ARB_texture_float"));
    const bool halfTex = desktop || es3 || unlessClamped(ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float"));
    const bool norm16 = !es || ext("GL_EXT_texture_norm16");
    bool* tex = caps.textureFormatSupported;
    for (int f : {1, 3, 4, 7, 13})
        tex[f] = true;
    // 21 (YUY2) has no GL format row: advertised, its upload would only raise a GL error.
    for (int f : {2, 5, 6, 21})
        tex[f] = false;
    tex[8] = desktop;
    tex[9] = norm16 && g.textureSwizzleMode == 2;
    tex[10] = tex[11] = tex[12] = s3tc;
    tex[14] = g.textureSwizzleMode != 0;
    tex[15] = tex[16] = rg && halfTex;
    tex[17] = halfTex;
    tex[18] = tex[19] = rg && floatTex;
    tex[20] = floatTex;
    tex[24] = tex[25] = bptc;
    tex[26] = tex[27] = rgtc;
    for (int f = 30; f <= 33; ++f)
        tex[f] = pvrtc;
    tex[34] = etc1;
    tex[35] = tex[36] = atc;
    for (int f = 41; f <= 47; ++f)
        tex[f] = etc2;
    for (int f = 48; f <= 59; ++f)
        tex[f] = astc;

    // 9. Random-write formats.
    for (bool& format : caps.randomWriteFormatSupported)
        format = false;
    if (caps.hasComputeShaders)
    {
        for (int f : {0, 2, 11, 14, 17, 19})
            caps.randomWriteFormatSupported[f] = true;
        if (desktop)
        {
            for (int f : {8, 12, 13, 15, 16, 18})
                caps.randomWriteFormatSupported[f] = true;
        }
    }

    // 10. The console report.
    ConsolePrintf("Renderer: %s\n", caps.rendererName.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorName.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionText.c_str());
    ConsolePrintf("GLES:     %d\n", g.glesVersionNumber);
    const std::string extensions = api.GetExtensionString();
    if (extensions.empty())
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else // kilobytes of names that only a driver question needs: below the default level
        ConsolePrintLongTextAtLevel(kConsoleLevelDetail, extensions.c_str(), -1);
    return true;
}

namespace
{
// GL errors expected: a format the driver rejects leaves one, drained at the end and not reported.
bool ProbeRenderTexture(GLESApiLayer& api, const GraphicsCaps& caps, int format)
{
    const GLFormatDesc& desc = api.translator->GetFormatDesc(api.translator->GetRenderTextureFormatRow(format, false));
    if (desc.internalFormat == 0 || api.glGenTextures == nullptr || api.glGenFramebuffers == nullptr)
        return false;
    GLuint texture = 0, framebuffer = 0;
    api.glGenTextures(1, &texture);
    api.BindTexture(texture, 2);
    if (api.glTexStorage2D != nullptr && (desc.flags & kGLFormatImmutable) != 0)
        api.glTexStorage2D(GL_TEXTURE_2D, 1, desc.internalFormat, 16, 16);
    else
        api.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(desc.internalFormat), 16, 16, 0, desc.externalFormat, desc.type, nullptr);
    api.glGenFramebuffers(1, &framebuffer);
    const GLenum drawTarget = caps.gles.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    api.glBindFramebuffer(drawTarget, framebuffer);
    api.glFramebufferTexture2D(caps.gles.attachmentFramebufferTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.glCheckFramebufferStatus(drawTarget) == GL_FRAMEBUFFER_COMPLETE;
    api.glBindFramebuffer(drawTarget, 0);
    api.BindTexture(0, 2);
    api.glDeleteTextures(1, &texture);
    api.glDeleteFramebuffers(1, &framebuffer);
    // A format the driver rejects leaves an error queued; the probe's answer already says so.
    while (api.glGetError != nullptr && api.glGetError() != GL_NO_ERROR)
    {
    }
    return complete;
}
} // namespace

namespace
{
// Bit n for every sample count the driver lists for the format's renderbuffers; bit 1 always.
// GL errors expected: a format without the query leaves one, drained at the end and not reported.
uint32_t QuerySampleCountMask(GLESApiLayer& api, const GraphicsCaps& caps, uint32_t row)
{
    uint32_t mask = 1u << 1;
    const GLFormatDesc& desc = api.translator->GetFormatDesc(row);
    if (!caps.hasMultiSample || desc.internalFormat == 0 || api.glGetInternalformativ == nullptr)
        return mask;
    constexpr int kMaxListedCounts = 16;
    GLint count = 0;
    api.glGetInternalformativ(GL_RENDERBUFFER, desc.internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
    GLint samples[kMaxListedCounts] = {};
    count = std::clamp<GLint>(count, 0, kMaxListedCounts);
    if (count > 0)
        api.glGetInternalformativ(GL_RENDERBUFFER, desc.internalFormat, GL_SAMPLES, count, samples);
    for (int i = 0; i < count; ++i)
    {
        if (samples[i] > 0 && samples[i] < 32)
            mask |= 1u << samples[i];
    }
    while (api.glGetError != nullptr && api.glGetError() != GL_NO_ERROR)
    {
    }
    return mask;
}
} // namespace

void FillSampleCountMasks(GLESApiLayer& api, GraphicsCaps& caps)
{
    for (int format = 0; format < GraphicsCaps::kRenderTextureFormatCount; ++format)
    {
        const bool usable = caps.renderTextureFormatSupported[format];
        caps.supportedMSAASampleCountMask[format] =
            usable ? QuerySampleCountMask(api, caps, api.translator->GetRenderTextureFormatRow(format, false)) : 1u << 1;
        caps.supportedMSAASampleCountMaskSRGB[format] =
            usable ? QuerySampleCountMask(api, caps, api.translator->GetRenderTextureFormatRow(format, true)) : 1u << 1;
    }
    for (int depth = 0; depth < GraphicsCaps::kDepthFormatCount; ++depth)
    {
        // No depth buffer takes whatever the colour takes.
        caps.supportedDepthMSAASampleCountMask[depth] =
            depth == 0 ? ~0u : QuerySampleCountMask(api, caps, api.translator->GetDepthFormatRow(depth));
    }
}

void ProbeRenderTextureFormats(GLESApiLayer& api, GraphicsCaps& caps)
{
    const GraphicsCapsGLES& g = caps.gles;
    const int L = caps.glesContextLevel;
    const bool desktop = IsDesktopGLLevel(L), es3 = IsGLES3Level(L), clamped = g.forceClamped;
    const auto ext = [&](const char* name) { return api.QueryExtension(name); };
    const bool rgtex = desktop || es3 || (!clamped && (ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg")));
    const auto es3OrExt = [&](bool extension) { return desktop ? true : (es3 || clamped) ? IsGLES3Level(L) : extension; };
    const bool floatrt = es3OrExt(ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") || ext("WEBGL_color_buffer_float"));
    const bool halfrt = es3OrExt(ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float"));
    const bool packedrt = es3OrExt((ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
                                   ext("GL_EXT_packed_float"));
    const bool r10rt = desktop ? true : L == 1 ? ext("GL_EXT_texture_type_2_10_10_10_REV") : true;

    bool* rt = caps.renderTextureFormatSupported;
    rt[0] = true;
    rt[1] = caps.hasDepthTextures;
    rt[3] = caps.hasNativeShadowMaps;
    rt[10] = false;
    rt[16] = rgtex;
    const auto probe = [&](int format) { return ProbeRenderTexture(api, caps, format); };
    // The probes run in this order, each only when the format's other conditions hold.
    rt[4] = probe(4);
    rt[5] = probe(5);
    rt[6] = probe(6);
    rt[14] = rgtex && floatrt && probe(14);
    rt[12] = rgtex && floatrt && probe(12);
    rt[11] = floatrt && probe(11);
    rt[15] = rgtex && halfrt && probe(15);
    rt[13] = rgtex && halfrt && probe(13);
    rt[2] = halfrt && probe(2);
    rt[8] = r10rt && probe(8);
    rt[17] = L != 1 && probe(17);
    rt[18] = L != 1 && probe(18);
    rt[19] = L != 1 && probe(19);
    rt[22] = packedrt && probe(22);

    FillSampleCountMasks(api, caps);
}
