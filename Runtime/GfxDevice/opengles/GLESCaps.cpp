/*
 * Asks a current OpenGL or OpenGL ES context what it can do and writes the answers into one
 * GraphicsCaps record, including its nested GLES part. DetectGLESCaps lowers the requested context
 * level to what the driver's version allows, then runs stages that combine that level, the listed
 * extensions and the "force-clamped" option, largely through tables of rules. The stages share the
 * record and later ones read what earlier ones left there, so their order matters.
 * ProbeRenderTextureFormats is a second pass over the filled record: it builds small textures and
 * framebuffers to see which render formats work, then has FillSampleCountMasks collect the sample
 * counts.
 */
#include "Runtime/GfxDevice/opengles/GLESCaps.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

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
        // Nothing but trailing spaces was left. Stopping here keeps an empty word out of count,
        // which decides below whether a version word and a driver part exist.
        if (pos >= version.size())
            break;
        if (count == 3)
        {
            // The driver part keeps its inner spaces, which another split would lose.
            words[count++] = version.substr(pos);
            break;
        }
        const size_t end = version.find(' ', pos);
        // When no further space is found the word runs to the end of the text, and pos then moves
        // to the size, which ends the loop.
        words[count++] = version.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? version.size() : end;
    }
    if (count >= 3 && words[0] == "OpenGL" && words[1] == "ES")
    {
        int number = 0;
        for (char c : words[2])
        {
            // Reading stops at the first character that is not a digit, so "3.2" gives 3 and a
            // word without a leading digit gives 0. The bound is tested before the multiplication,
            // so number can reach 1000009 at most and cannot overflow an int.
            if (c < '0' || c > '9' || number > 100000)
                break;
            number = number * 10 + (c - '0');
        }
        info.glesVersionNumber = number;
        if (count == 4)
            info.driverVersion = words[3];
    }
    // A text that already starts with the word OpenGL is kept as it is, so the prefix is not
    // doubled.
    info.fullVersion = count > 0 && words[0] == "OpenGL" ? version : "OpenGL " + version;
    return info;
}

// Finds name as a whole word in a space-separated list. Looking for GL_EXT_texture_rg in
// "GL_EXT_texture_rgb GL_EXT_texture_rg" hits the longer name first, fails endsWord on the 'b',
// and succeeds on the second word.
bool ExtensionListHasName(const char* list, const char* name)
{
    // An empty name would match everywhere and add zero to p, so the loop below would not advance.
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const size_t length = std::strlen(name);
    // After a partial hit the search skips a whole name length. That loses no match as long as
    // name holds no space, because a word starts after a space and the characters just matched
    // contain none.
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length)
    {
        // The first test guards the second: p[-1] is read only when p lies past the start of the
        // list.
        const bool startsWord = p == list || p[-1] == ' ';
        const bool endsWord = p[length] == '\0' || p[length] == ' ';
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

// Returns the lower of the requested level and the one the reported version allows, so a request
// is never raised. Desktop 4.x maps to 7 + minor: a request of 12 on a 4.3 context gives 10. For
// an ES request, version 2.x gives 1 and 3.0 gives 2. Versions with no mapping of their own yield
// 12, which leaves requests up to 12 untouched; ES 3.1 and later take that path, so there the
// request stands.
int ClampGLESContextLevel(int requested, int major, int minor)
{
    int detected;
    // Desktop levels are numbered above the ES ones, so this comparison tells which family was
    // requested. The reported version alone could not: 3.x exists in both.
    if (requested > kGLESContextES31AEP)
        detected = major == 4 ? 7 + minor : major == 3 ? (minor < 3 ? 5 : 6) : 12;
    else
        detected = major == 2 ? 1 : (major == 3 && minor == 0) ? 2 : 12;
    return requested < detected ? requested : detected;
}

namespace
{
// Estimates video memory as a quarter of the physical memory, rounded up to a power of two. With 6
// GiB the quarter is 1536 MB and the result is 2048. The result is 0 when the system does not
// report its memory.
float VideoMemoryMB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0.0f;
    // Shifting by 22 divides by 4 MiB, which is the division into megabytes and into quarters in
    // one step. Both factors are widened first because their product can exceed a 32-bit long.
    const unsigned long long quarter = (static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize)) >> 22;
    unsigned long long mb = 1;
    while (mb < quarter)
        mb <<= 1;
    return static_cast<float>(mb);
}

// Limits from above only; zero and negative driver answers pass through unchanged.
int Cap(int value, int limit)
{
    return value > limit ? limit : value;
}

bool Contains(const std::string& text, const char* what)
{
    return text.find(what) != std::string::npos;
}

// --- the context levels a capability is core at (levels as GLESContextLevel numbers) ---

using LevelTest = bool (*)(int level);
// Both ends are inclusive. The range tests built on this rely on the level numbers being ordered
// by capability, with the ES levels below the desktop ones.
constexpr bool IsLevelIn(int level, int lo, int hi) { return level >= lo && level <= hi; }
constexpr bool AtES2(int level) { return level == kGLESContextES20; }
// An inequality, not a range: any level other than ES 2 passes, desktop levels included.
constexpr bool AboveES2(int level) { return level != kGLESContextES20; }
constexpr bool AtES(int level) { return IsGLESLevel(level); }
constexpr bool NotES(int level) { return !IsGLESLevel(level); }
constexpr bool AtES3(int level) { return IsGLES3Level(level); }
constexpr bool AtDesktop(int level) { return IsDesktopGLLevel(level); }
constexpr bool NotDesktop(int level) { return !IsDesktopGLLevel(level); }
// One range covers both families because the numbers run from ES 3.0 through the extension pack
// level straight into desktop GL. A level inserted between them would be accepted here too.
constexpr bool AtES3OrDesktop(int level) { return IsLevelIn(level, kGLESContextES30, kGLESContextGL45); }
constexpr bool AtES31OrDesktop(int level) { return IsLevelIn(level, kGLESContextES31, kGLESContextGL45); }
constexpr bool FromGL40(int level) { return IsLevelIn(level, kGLESContextGL40, kGLESContextGL45); }
constexpr bool FromGL33(int level) { return IsLevelIn(level, kGLESContextGL33, kGLESContextGL45); }
constexpr bool FromGL41(int level) { return IsLevelIn(level, kGLESContextGL41, kGLESContextGL45); }
constexpr bool FromGL42(int level) { return IsLevelIn(level, kGLESContextGL42, kGLESContextGL45); }
constexpr bool FromGL43(int level) { return IsLevelIn(level, kGLESContextGL43, kGLESContextGL45); }
constexpr bool AtAEP(int level) { return level == kGLESContextES31AEP; }
constexpr bool AtES31(int level) { return IsLevelIn(level, kGLESContextES31, kGLESContextES31AEP); }
// Needs two separate tests. A single range from ES 3.1 to GL 4.5 would also admit GL 3.2 and 3.3,
// which lie between the two groups.
constexpr bool FromGL40OrES31(int level) { return FromGL40(level) || AtES31(level); }
constexpr bool FromGL43OrES31(int level) { return FromGL43(level) || AtES31(level); }
constexpr bool FromGL43OrES3(int level) { return FromGL43(level) || AtES3(level); }
constexpr bool FromGL43OrAEP(int level) { return FromGL43(level) || AtAEP(level); }
constexpr bool FromGL42OrES3(int level) { return FromGL42(level) || AtES3(level); }
constexpr bool FromGL41OrES(int level) { return FromGL41(level) || AtES(level); }
constexpr bool FromGL33OrES3(int level) { return FromGL33(level) || AtES3(level); }

// --- rules: core at some levels, else from the extensions the context lists ---

// When a listed extension counts.
enum class Listed : uint8_t
{
    // The extension counts at any level, with or without "force-clamped".
    kAlways,
    kUnlessClamped,         // "force-clamped" ignores it
    kUnlessClampedBelowAEP, // "force-clamped" ignores it below ES 3.1 with the extension pack
    kAtES2,                 // only an ES 2 context takes it
    kAtDesktop,             // only a desktop context takes it
};
// How a rule with several extensions reads them: alternatives of which one is enough, or parts
// that are useful only together.
enum class Needs : uint8_t
{
    kAny,
    kAll,
};
// Raising this is required before a rule can name more extensions; a longer initialiser does not
// compile. The depth texture rule already uses all five slots.
constexpr int kMaxRuleExtensions = 5;

struct FeatureRule
{
    // Tested with the level in use, after clamping to the driver's version. When it passes,
    // neither the extensions nor the clamp option matters.
    LevelTest core; // null: core nowhere
    Listed listed;
    const char* extensions[kMaxRuleExtensions]; // unused slots null; none listed: the level alone decides
    Needs needs = Needs::kAny;
};

template <class Record>
struct FeatureRow
{
    // A pointer to member lets the same row type and loop fill both GraphicsCaps and its GLES
    // part, since the Record parameter names the struct the field belongs to.
    bool Record::*field;
    FeatureRule rule;
};

// What detection reads while it runs: the layer it asks, the level in use and the clamp option.
struct Detection
{
    // A reference to the record being filled, next to a plain copy of the level. Helpers therefore
    // see answers written after this object was built, but not a later change of the level, so the
    // object must be created once the level is final.
    GLESApiLayer& api;
    GraphicsCaps& caps;
    int level;
    bool clamped;

    bool Has(const char* extension) const { return api.QueryExtension(extension); }
    // Asks for each named extension and joins the answers as the rule demands. For the sRGB rule,
    // which needs all, one of its two names listed gives any = true and all = false, so the result
    // is false.
    bool Lists(const FeatureRule& rule) const
    {
        bool any = false, all = true, named = false;
        for (const char* extension : rule.extensions)
        {
            if (extension == nullptr)
                continue;
            // Remembers that at least one slot was used. Without it an empty rule that needs all
            // would answer true, because all starts out true.
            named = true;
            const bool has = Has(extension);
            any = any || has;
            all = all && has;
        }
        return named && (rule.needs == Needs::kAll ? all : any);
    }
    // Decides whether the extension list may be consulted at all for this rule. Under
    // "force-clamped", kUnlessClamped rules fall back to the level alone, which makes a capable
    // driver behave like the bare core version.
    bool Counts(Listed listed) const
    {
        switch (listed)
        {
        case Listed::kAlways: return true;
        case Listed::kUnlessClamped: return !clamped;
        case Listed::kUnlessClampedBelowAEP: return !clamped || level == kGLESContextES31AEP;
        case Listed::kAtES2: return level == kGLESContextES20;
        case Listed::kAtDesktop: return IsDesktopGLLevel(level);
        }
        return false;
    }
    // The core level wins first, so a clamped context keeps what its level guarantees. The
    // extensions are queried only when the level does not settle the answer and the rule's
    // condition admits them.
    bool Holds(const FeatureRule& rule) const
    {
        return (rule.core != nullptr && rule.core(level)) || (Counts(rule.listed) && Lists(rule));
    }
};

// Writes a field for every row, false answers included, so a value left in the record from before
// does not survive. The row count is deduced from the array, so a table can grow without a change
// here.
template <class Record, size_t N>
void ApplyFeatureRows(const Detection& d, Record& record, const FeatureRow<Record> (&rows)[N])
{
    for (const FeatureRow<Record>& row : rows)
        record.*(row.field) = d.Holds(row.rule);
}

using Caps = GraphicsCaps;
using CapsGLES = GraphicsCapsGLES;

// The capabilities that depend on nothing but the level, the clamp and the extension list; the rules
// that read other answers follow as the stages below.
constexpr FeatureRow<Caps> kCapsFeatureRows[] = {
    {&Caps::hasComputeShaders, {FromGL43OrES31, Listed::kUnlessClamped,
                                {"GL_ARB_compute_shader", "GL_ARB_shader_image_load_store", "GL_ARB_shader_storage_buffer_object"},
                                Needs::kAll}},
    {&Caps::hasDrawIndirect, {FromGL40OrES31, Listed::kUnlessClamped, {"GL_ARB_draw_indirect"}}},
    {&Caps::hasSRGBReadWrite, {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_EXT_sRGB", "GL_EXT_pvrtc_sRGB"}, Needs::kAll}},
    {&Caps::hasMipLodBias, {AtDesktop, Listed::kAlways, {}}},
    {&Caps::hasSparseTextures, {nullptr, Listed::kUnlessClamped, {"GL_ARB_sparse_texture", "GL_EXT_sparse_texture"}}},
    {&Caps::has3DTextures, {AboveES2, Listed::kAlways, {"GL_OES_texture_3D"}}},
    {&Caps::hasCubeArrayTextures, {FromGL40, Listed::kUnlessClamped, {"GL_ARB_texture_cube_map_array"}}},
    {&Caps::hasHalfFloatFiltering, {AboveES2, Listed::kAlways, {"GL_OES_texture_half_float_linear", "GL_ARB_texture_float"}}},
    {&Caps::hasFloatFiltering, {AtDesktop, Listed::kAlways, {"GL_OES_texture_float_linear", "GL_ARB_texture_float"}}},
    {&Caps::hasDepthTextures, {AboveES2, Listed::kAlways,
                               {"GL_OES_depth_texture", "GL_GOOGLE_depth_texture", "WEBGL_depth_texture",
                                "GL_WEBGL_depth_texture", "GL_ARB_depth_texture"}}},
    {&Caps::hasGeometryShaders, {AtDesktop, Listed::kUnlessClampedBelowAEP,
                                 {"GL_ARB_geometry_shader4", "GL_OES_geometry_shader", "GL_EXT_geometry_shader"}}},
    {&Caps::hasTessellation, {FromGL40, Listed::kUnlessClampedBelowAEP,
                              {"GL_ARB_tessellation_shader", "GL_OES_tessellation_shader", "GL_EXT_tessellation_shader"}}},
    {&Caps::hasSeparateRenderTargetBlend, {FromGL40, Listed::kAtDesktop, {"GL_ARB_draw_buffers_blend"}}},
    {&Caps::hasBlendMinMax, {AboveES2, Listed::kAlways, {"GL_EXT_blend_minmax"}}},
    {&Caps::hasBlendAdvanced, {nullptr, Listed::kUnlessClampedBelowAEP,
                               {"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"}}},
};

// The same kind of rules for the GLES part. Each row depends on the level, the clamp and the
// extension list alone, so the row order is free. DetectMultisampling may later turn
// hasMultisampledRenderToTexture off again when the driver reports no samples.
constexpr FeatureRow<CapsGLES> kGLESFeatureRows[] = {
    {&CapsGLES::hasDebugLabelEXT, {nullptr, Listed::kAlways, {"GL_EXT_debug_label"}}},
    {&CapsGLES::hasNVDepthNonlinear, {nullptr, Listed::kUnlessClamped, {"GL_NV_depth_nonlinear"}}},
    {&CapsGLES::hasNVCoverageSample, {nullptr, Listed::kUnlessClamped, {"GL_NV_coverage_sample"}}},
    {&CapsGLES::hasBaseVertex, {AtDesktop, Listed::kUnlessClamped,
                                {"GL_EXT_draw_elements_base_vertex", "GL_OES_draw_elements_base_vertex",
                                 "GL_ARB_draw_elements_base_vertex"}}},
    {&CapsGLES::hasCopyBufferTargets, {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_ARB_copy_buffer"}}},
    {&CapsGLES::hasMultisampledRenderToTexture, {nullptr, Listed::kUnlessClamped,
                                                 {"GL_EXT_multisampled_render_to_texture",
                                                  "GL_IMG_multisampled_render_to_texture"}}},
    {&CapsGLES::hasSRGBDecode, {nullptr, Listed::kUnlessClamped, {"GL_EXT_texture_sRGB_decode"}}},
    {&CapsGLES::hasTextureMaxLevel, {AboveES2, Listed::kAlways, {"GL_APPLE_texture_max_level"}}},
    {&CapsGLES::hasTextureBaseLevel, {AboveES2, Listed::kAlways, {}}},
    {&CapsGLES::isNotDesktopLevel, {NotDesktop, Listed::kAlways, {}}},
    {&CapsGLES::hasCopyImage, {FromGL43OrAEP, Listed::kUnlessClamped, {"GL_ARB_copy_image", "GL_OES_copy_image", "GL_EXT_copy_image"}}},
    {&CapsGLES::isDesktopLevel, {NotES, Listed::kAlways, {}}},
    {&CapsGLES::hasSamplerObjects, {FromGL33OrES3, Listed::kUnlessClamped, {"GL_ARB_sampler_objects"}}},
    {&CapsGLES::hasInternalFormatQuery2, {FromGL43, Listed::kUnlessClamped, {"GL_ARB_internalformat_query2"}}},
    {&CapsGLES::hasPackedDepthStencil, {AtES3OrDesktop, Listed::kAtES2, {"GL_OES_packed_depth_stencil", "GL_EXT_packed_depth_stencil"}}},
    {&CapsGLES::hasInvalidateFramebuffer, {FromGL43OrES3, Listed::kUnlessClamped,
                                           {"GL_ARB_invalidate_subdata", "GL_EXT_discard_framebuffer"}}},
    {&CapsGLES::hasScaledMultisampleBlit, {nullptr, Listed::kUnlessClamped, {"GL_EXT_framebuffer_multisample_blit_scaled"}}},
    {&CapsGLES::hasDepth24, {AboveES2, Listed::kAlways, {"GL_OES_depth24"}}},
    {&CapsGLES::isAboveES2, {AboveES2, Listed::kAlways, {}}},
    {&CapsGLES::isES2, {AtES2, Listed::kAlways, {}}},
    {&CapsGLES::isDesktopGL, {AtDesktop, Listed::kAlways, {}}},
    {&CapsGLES::hasClearDepthf, {FromGL41OrES, Listed::kUnlessClamped, {"GL_ARB_ES2_compatibility"}}},
    // Depth comparison sampling is core from OpenGL ES 3.0 on, and some drivers (llvmpipe among them) do not
    // list the ES 2 extension in ES 3 contexts; only ES 2 contexts (and desktop levels) need the extension.
    {&CapsGLES::hasShadowSamplers, {AtES3, Listed::kAlways, {"GL_EXT_shadow_samplers"}}},
    {&CapsGLES::hasMapBuffer, {AtDesktop, Listed::kUnlessClamped, {"GL_OES_mapbuffer", "GL_ARB_vertex_buffer_object"}}},
    {&CapsGLES::hasMapBufferRange, {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_EXT_map_buffer_range", "GL_ARB_map_buffer_range"}}},
    {&CapsGLES::hasHalfVertexFormat, {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_OES_vertex_half_float"}}},
    {&CapsGLES::hasVertexArrayObjects, {AtES31OrDesktop, Listed::kAlways, {}}},
    {&CapsGLES::hasES3Compatibility, {nullptr, Listed::kAtDesktop, {"GL_ARB_ES3_compatibility"}}},
    {&CapsGLES::hasES31Compatibility, {nullptr, Listed::kAtDesktop, {"GL_ARB_ES3_1_compatibility"}}},
    {&CapsGLES::isESLevel, {AtES, Listed::kAlways, {}}},
    {&CapsGLES::hasShaderTextureLod, {AboveES2, Listed::kAlways, {"GL_EXT_shader_texture_lod"}}},
    {&CapsGLES::hasFenceSync, {AtES3OrDesktop, Listed::kAlways, {}}},
    {&CapsGLES::passFullMipCountToStorage, {AboveES2, Listed::kAlways, {"GL_APPLE_texture_max_level"}}},
    {&CapsGLES::needsProgramPointSize, {AtES3OrDesktop, Listed::kAlways, {}}},
    {&CapsGLES::hasAdvancedBlendCoherent, {nullptr, Listed::kUnlessClamped,
                                           {"GL_KHR_blend_equation_advanced_coherent",
                                            "GL_NV_blend_equation_advanced_coherent"}}},
    {&CapsGLES::hasPolygonMode, {AtDesktop, Listed::kAlways, {}}},
};

// Rules whose answer other stages combine.
constexpr FeatureRule kNPOTRule = {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_OES_texture_npot", "GL_ARB_texture_non_power_of_two"}};
// Only half of the answer: DetectCombinedFeatures joins it with disableUniformBuffers, and
// DetectInstancing then depends on the result.
constexpr FeatureRule kUniformBufferRule = {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_ARB_uniform_buffer_object"}};
// Core at no level, so with "force-clamped" the anisotropy limit is not queried and ReadLimits
// reports 1.
constexpr FeatureRule kAnisotropyRule = {nullptr, Listed::kUnlessClamped,
                                         {"GL_EXT_texture_filter_anisotropic", "WEBKIT_EXT_texture_filter_anisotropic"}};
// Applies to desktop levels; ES contexts bypass it in DetectCombinedFeatures, and Intel GPUs are
// excluded there.
constexpr FeatureRule kColorReadFormatRule = {FromGL41, Listed::kUnlessClamped, {"GL_ARB_ES2_compatibility"}};

// --- 1. version, level and driver texts ---

// The shader level of each range of context levels; the first range that holds the level wins.
struct ShaderLevelRow
{
    // Both lo and hi belong to the range.
    int lo, hi, shaderLevel;
};
constexpr ShaderLevelRow kShaderLevels[] = {
    {kGLESContextGL43, kGLESContextGL45, 50}, {kGLESContextGL41, kGLESContextGL42, 41},
    {kGLESContextGL32, kGLESContextGL40, 40}, {kGLESContextES31, kGLESContextES31AEP, 50},
    {kGLESContextES30, kGLESContextES30, 40},
};
// Used for a level that no row covers, which is the case for ES 2.
constexpr int kShaderLevelOtherwise = 30;

// The level goes in as the request and comes out as the level in use. Everything after this stage
// must read the lowered value, which is also stored in the record for code that runs without the
// reference.
void DetectVersionAndLevel(GLESApiLayer& api, GraphicsCaps& caps, GLESContextLevel& level)
{
    // An ES 2 context answers no version integers: it is 2.0 by construction.
    if (level == kGLESContextES20)
    {
        caps.glMajorVersion = 2;
        caps.glMinorVersion = 0;
    }
    else
    {
        // These queries exist from OpenGL ES 3.0 and OpenGL 3.0 on; an ES 2 context would raise a
        // GL error for them.
        caps.glMajorVersion = api.GetInteger(GL_MAJOR_VERSION);
        caps.glMinorVersion = api.GetInteger(GL_MINOR_VERSION);
    }
    // Must follow the version queries, and must precede the shader level lookup, which would
    // otherwise describe the requested level instead of the real one.
    level = static_cast<GLESContextLevel>(ClampGLESContextLevel(level, caps.glMajorVersion, caps.glMinorVersion));
    caps.glesContextLevel = level;
    caps.defaultableVertexChannels = 0x86;
    caps.shaderLevel = kShaderLevelOtherwise;
    for (const ShaderLevelRow& row : kShaderLevels)
    {
        if (IsLevelIn(level, row.lo, row.hi))
        {
            caps.shaderLevel = row.shaderLevel;
            break;
        }
    }
    caps.vendorName = api.GetDriverString(0);
    caps.rendererName = api.GetDriverString(1);
    caps.versionText = api.GetDriverString(2);
    // Parsed from the stored text so that the number of the driver's own ES version is known even
    // in an ES 2 context. DetectTextureStorage relies on that difference.
    const GLVersionInfo version = ParseGLVersionText(caps.versionText.c_str());
    caps.gles.glesVersionNumber = version.glesVersionNumber;
    caps.driverText = version.driverVersion;
    caps.apiVersionText = version.fullVersion;
    // Stays 0 unless ReadLimits finds a 5-6-5 framebuffer.
    caps.backBufferRenderTextureFormat = 0;
}

// --- 2. vendor and GPU, from the renderer text (the vendor text for Vivante) ---

struct VendorRow
{
    // The flag this row sets. An unused second name slot is null, and inVendorText selects which
    // of the two driver texts is searched.
    bool GraphicsCapsGLES::*field;
    const char* names[2];
    bool inVendorText;
};
constexpr VendorRow kVendors[] = {
    {&CapsGLES::isMali, {"Mali"}, false},       {&CapsGLES::isAdreno, {"Adreno"}, false},
    {&CapsGLES::isTegra, {"Tegra"}, false},     {&CapsGLES::isIntel, {"Intel"}, false},
    {&CapsGLES::isNVIDIA, {"NVIDIA"}, false},   {&CapsGLES::isAMD, {"AMD", "ATI"}, false},
    {&CapsGLES::isVivante, {"Vivante"}, true},
};
// GPUs that offer no more than ES 2, whatever their driver says.
constexpr const char* kES2OnlyGPUs[] = {"Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX",
                                        "Adreno (TM) 2", "Tegra 3", "Tegra 4", "Vivante GC1000", "VideoCore IV", "Bluestacks"};

// Matches by case-sensitive substring, so "Adreno (TM) 640" sets isAdreno. It has to run before
// DetectCombinedFeatures and DetectTextureFamilies, which use these flags to withhold features on
// particular vendors.
void DetectVendor(const Detection& d, GraphicsCapsGLES& g)
{
    const std::string& renderer = d.caps.rendererName;
    for (const VendorRow& row : kVendors)
    {
        const std::string& text = row.inVendorText ? d.caps.vendorName : renderer;
        // The null test skips the empty second slot of rows with one name. A vendor that does not
        // match is written as false.
        g.*(row.field) = std::any_of(std::begin(row.names), std::end(row.names),
                                     [&](const char* name) { return name != nullptr && Contains(text, name); });
    }
    // Applies only when the context itself is at the ES 2 level. Entries are prefixes of a family
    // where that helps: "Adreno (TM) 2" also matches "Adreno (TM) 225".
    g.isES2OnlyGPU = d.level == kGLESContextES20 &&
                     std::any_of(std::begin(kES2OnlyGPUs), std::end(kES2OnlyGPUs), [&](const char* gpu) { return Contains(renderer, gpu); });
    // The phones this engine ships on all have this GPU family.
    g.isPowerVR = true;
    g.useAdrenoWorkarounds = g.isAdreno;
    g.isPowerVROrMali = g.isPowerVR || g.isMali;
    g.bindBuffersToOwnTarget = g.isMali;
    g.noImmutableStorageS3TC = g.isVivante;
}

// --- 3. answers that are the same on every context ---

void SetFixedAnswers(GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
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
    // Has to be set before DetectCombinedFeatures, which reads it when it decides
    // hasUniformBuffers.
    g.disableUniformBuffers = false;
    g.noImmutableStorageETC = false;
    g.dynamicVBOMode = 0;
    caps.videoMemoryMB = VideoMemoryMB();
    caps.activeTier = 0;
    caps.useStreamingDynamicVBO = false;
    caps.hasNativeQuads = false;
    // Separate alpha factors and the subtractive equations are core from ES 2.0 on, and in desktop GL.
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSubtract = true;
}

// --- 4. ladders: the first step that applies decides ---

constexpr GLenum kGLMaxSamplesIMG = 0x9135;

// Decides whether multisampling exists and how many samples it offers; maxSamples ends as 1 when
// there is none. An ES 2 driver that lists GL_NV_framebuffer_multisample without
// GL_NV_framebuffer_blit ends with none, since samples that cannot be blitted cannot be resolved.
// With "force-clamped" an ES 2 context ends with none too, because the render-to-texture flag was
// already withheld by its rule.
void DetectMultisampling(const Detection& d, GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    if (AtES3OrDesktop(d.level))
        caps.hasMultiSample = true;
    else if (d.clamped || g.hasMultisampledRenderToTexture)
        caps.hasMultiSample = g.hasMultisampledRenderToTexture;
    else if (d.Has("GL_ARB_framebuffer_object") || d.Has("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else if (d.Has("GL_NV_framebuffer_multisample"))
        caps.hasMultiSample = d.Has("GL_NV_framebuffer_blit");
    else
        caps.hasMultiSample = false;
    // Returns before the query below, because the sample limit is not a valid name in a context
    // without any multisampling support.
    if (!caps.hasMultiSample && !g.hasMultisampledRenderToTexture)
    {
        caps.maxSamples = 1;
        return;
    }
    // The IMG extension defines its own name for the limit, so that name is used where the
    // extension is listed.
    caps.maxSamples = d.api.GetInteger(d.Has("GL_IMG_multisampled_render_to_texture") ? kGLMaxSamplesIMG : GL_MAX_SAMPLES);
    // A driver can announce multisampling and still report zero samples. Both flags are then
    // withdrawn together, so later code does not see one kind of support without the other, and
    // maxSamples keeps its minimum of 1.
    if (caps.maxSamples == 0)
    {
        caps.hasMultiSample = g.hasMultisampledRenderToTexture = false;
        caps.maxSamples = 1;
    }
}

// Immutable texture storage: core from GL 4.2 and ES 3.0, otherwise by extension. An ES 2 context
// with GL_EXT_texture_storage but no GL_APPLE_texture_max_level gets true if its version text says
// "OpenGL ES 3.1", because 3 > 2, and false if it says "OpenGL ES 2.0".
bool DetectTextureStorage(const Detection& d)
{
    if (FromGL42OrES3(d.level))
        return true;
    if (d.clamped)
        return false;
    if (d.Has("GL_ARB_texture_storage"))
        return true;
    if (!d.Has("GL_EXT_texture_storage"))
        return false;
    // ES 2 drivers without a max level take immutable storage only when they speak ES 3.
    if (d.level == kGLESContextES20 && !d.Has("GL_APPLE_texture_max_level"))
        return d.caps.gles.glesVersionNumber > 2;
    return true;
}

// The result also decides texture formats: DetectTextureFamilies offers swizzledAlpha for any mode
// but none, and norm16Swizzled only for the full mode.
int DetectTextureSwizzleMode(const Detection& d)
{
    const std::string& renderer = d.caps.rendererName;
    // Checked before the level so that these GPUs get no swizzle even where it is core. The last
    // digit is a prefix: "Radeon HD 4" also matches "Radeon HD 4850".
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        return kGLESSwizzleNone;
    if (AtES3(d.level) || FromGL33(d.level))
        return kGLESSwizzleFull;
    if (d.level == kGLESContextGL32)
        return kGLESSwizzleBGRAOnly;
    // The ES 3 levels and desktop GL from 3.2 on have returned by now, so the extension checks
    // below serve ES 2 contexts.
    if (d.clamped)
        return kGLESSwizzleNone;
    if (d.Has("GL_ARB_texture_swizzle") || d.Has("GL_EXT_texture_swizzle"))
        return kGLESSwizzleFull;
    if (d.Has("GL_APPLE_texture_format_BGRA8888") || d.Has("GL_EXT_texture_format_BGRA8888") ||
        d.Has("GL_IMG_texture_format_BGRA8888"))
        return kGLESSwizzleBGRAOnly;
    return kGLESSwizzleNone;
}

// Tells apart two abilities: blitting between framebuffers, and binding separate read and draw
// framebuffers. The Apple multisample extension brings separate bindings but only a resolve, not a
// general blit, so it can set the second flag without the first.
void DetectFramebufferBlits(const Detection& d, GraphicsCapsGLES& g)
{
    const bool appleMultisample = d.Has("GL_APPLE_framebuffer_multisample");
    if (IsDesktopGLLevel(d.level))
        g.hasBlitFramebuffer = g.hasSeparateReadDrawFramebuffers = true;
    else if (IsGLES3Level(d.level) || d.clamped)
    {
        // This branch also takes clamped ES 2 contexts, for which the test gives false. They can
        // still get separate bindings from the Apple extension on the next line.
        g.hasBlitFramebuffer = IsGLES3Level(d.level);
        g.hasSeparateReadDrawFramebuffers = g.hasBlitFramebuffer || appleMultisample;
    }
    else if (d.Has("GL_NV_framebuffer_blit") && d.Has("GL_NV_read_buffer"))
        g.hasBlitFramebuffer = g.hasSeparateReadDrawFramebuffers = true;
    else
    {
        g.hasBlitFramebuffer = d.Has("GL_ARB_framebuffer_blit");
        g.hasSeparateReadDrawFramebuffers = g.hasBlitFramebuffer || appleMultisample;
    }
}

// Every path that can answer true also demands uniform buffers, so hasUniformBuffers must be
// decided before this runs. Desktop levels below 4.1 answer false: a GL 3.3 context has no
// instancing here whatever it lists.
bool DetectInstancing(const Detection& d, const GraphicsCapsGLES& g)
{
    if (IsDesktopGLLevel(d.level))
        return FromGL41(d.level) && g.hasUniformBuffers;
    if (IsGLES3Level(d.level))
        return g.hasUniformBuffers;
    if (d.clamped)
        return false;
    if (d.Has("GL_NV_draw_instanced") || d.Has("GL_EXT_draw_instanced") || d.Has("GL_ARB_draw_instanced"))
        return g.hasUniformBuffers;
    return d.Has("ANGLE_instanced_arrays") && g.hasUniformBuffers;
}

// --- 5. answers that combine earlier ones ---

// ES 2 may lack high-precision fragment floats; a driver that has none reports all zeros.
bool HasHighpFragmentFloat(GLESApiLayer& api)
{
    // Starting from zeros makes a missing entry point, or a call that writes nothing, read as no
    // high precision.
    GLint range[2] = {0, 0};
    GLint precision = 0;
    if (api.glGetShaderPrecisionFormat != nullptr)
        TAVIX_GL_CHECK(api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision));
    return range[0] != 0 || range[1] != 0 || precision != 0;
}

// Buffer target kinds as the translator's buffer targets; every copy kind of copyTextureSupport.
constexpr int kArrayBufferKind = 1, kCopyWriteBufferKind = 2;
constexpr int kEveryCopyTextureKind = 31;

// The order of the lines matters. Texture storage comes before hasES2TextureStorage, array
// textures before has3DAndArrayTextures, noStencilInDepthTexture before hasStencilInDepthTexture,
// the blit flags before attachmentFramebufferTarget, and uniform buffers before instancing. Moving
// a reader above its source would make it use a stale value. The stage as a whole also needs the
// vendor flags and both feature tables.
void DetectCombinedFeatures(const Detection& d, GraphicsCaps& caps)
{
    GraphicsCapsGLES& g = caps.gles;
    const int level = d.level;
    const bool es = IsGLESLevel(level), desktop = IsDesktopGLLevel(level);
    // Kept in the record because ProbeRenderTextureFormats runs later without a Detection object
    // and must follow the same clamp.
    g.forceClamped = d.clamped;
    // A copy target leaves the vertex array binding undisturbed during an upload; the array buffer
    // target is the fallback that every level has.
    g.uploadBufferTarget = g.hasCopyBufferTargets ? kCopyWriteBufferKind : kArrayBufferKind;
    DetectMultisampling(d, caps);
    caps.npotTextures = d.Holds(kNPOTRule) ? 2 : 1;
    g.hasTextureStorage = DetectTextureStorage(d);
    g.hasES2TextureStorage = level == kGLESContextES20 && g.hasTextureStorage;
    g.textureSwizzleMode = DetectTextureSwizzleMode(d);
    caps.has2DArrayTextures = AtES3OrDesktop(level) && !g.isVivante;
    // The command-line argument switches this on for ES contexts as well.
    g.hasSeamlessCubemap = desktop || HasCommandLineArgument("force-desktop-glcontext");
    caps.copyTextureSupport = g.hasCopyImage ? kEveryCopyTextureKind : 0;
    g.has3DAndArrayTextures = caps.has3DTextures && caps.has2DArrayTextures;
    // An Adreno GPU in an ES 2 context is taken to lack stencil in depth textures unless it lists
    // the cube map depth extension. The next line then withholds the capability.
    g.noStencilInDepthTexture = level == kGLESContextES20 && g.isAdreno && !d.Has("GL_OES_depth_texture_cube_map");
    caps.hasStencilInDepthTexture = caps.hasDepthTextures && !g.noStencilInDepthTexture && g.hasPackedDepthStencil;
    DetectFramebufferBlits(d, g);
    // Desktop GL without the ES 2 compatibility rules treats a framebuffer as incomplete when its
    // draw buffer names a missing colour attachment, so a depth-only target needs the draw buffer
    // set to none. With the extension listed, only Intel and AMD keep that treatment. ES contexts
    // do not need it.
    g.needsDrawBufferNoneWithoutColor = es ? false : d.Has("GL_ARB_ES2_compatibility") ? (g.isIntel || g.isAMD) : true;
    // On ES 2 the NV route needs both extensions: one selects several draw buffers, the other
    // supplies the additional colour attachments.
    g.hasDrawBuffers = AtES3OrDesktop(level) ||
                       (level == kGLESContextES20 &&
                        (d.Has("WEBGL_draw_buffers") || (d.Has("GL_NV_draw_buffers") && d.Has("GL_NV_fbo_color_attachments"))));
    caps.npotRenderTextures = caps.npotTextures;
    g.canQueryColorReadFormat = es || (d.Holds(kColorReadFormatRule) && !g.isIntel);
    // Reads as (separate targets and Vivante) ? draw target : common target, since && binds
    // tighter than the conditional.
    g.attachmentFramebufferTarget = g.hasSeparateReadDrawFramebuffers && g.isVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    g.hasShadowSamplersCopy = g.hasShadowSamplers;
    caps.hasNativeShadowMaps = g.hasShadowSamplers;
    // The precision query runs only for ES 2; at any other level the left side already answers
    // true.
    g.hasHighpFragmentFloat = level != kGLESContextES20 || HasHighpFragmentFloat(d.api);
    g.hasUniformBuffers = !g.disableUniformBuffers && d.Holds(kUniformBufferRule);
    caps.hasInstancing = DetectInstancing(d, g);
    // These vendors' disjoint timer queries are not to be trusted.
    const bool timerVendor = g.isNVIDIA || g.isTegra || g.isAdreno;
    g.hasDisjointTimerQuery = !d.clamped && !timerVendor && d.Has("GL_EXT_disjoint_timer_query");
    // From GL 3.3 on, timer queries are core and neither vendor nor clamp matters. Below that, the
    // distrusted vendors are refused only through the disjoint extension: an Adreno that lists
    // nothing else gets false, while one that lists GL_NV_timer_query gets true.
    g.hasTimerQuery = FromGL33(level) || (!d.clamped && (d.Has("GL_ARB_timer_query") || d.Has("GL_NV_timer_query") ||
                                                         (!timerVendor && d.Has("GL_EXT_disjoint_timer_query"))));
}

// --- 6. limits ---

constexpr GLenum kGLStereo = 0x0C33, kGLMaxAnisotropy = 0x84FF, kGLMaxTransformFeedbackBuffers = 0x8E70;
// The engine's own tables stop at these.
constexpr int kMaxStorageBufferBindings = 24, kMaxAtomicBufferBindings = 8, kMaxTextureUnits = 32;
constexpr int kMaxRenderTargetsUsed = 8, kMaxTransformFeedbackBuffersUsed = 4, kMaxUniformBufferBindingsUsed = 64;
constexpr int kMaxVertexAttribsUsed = 15;

// Queries each limit only where the level or an earlier flag says the name exists, because asking
// GL for an unknown name raises an error. It must therefore run after the feature tables and
// DetectCombinedFeatures. Several driver answers are cut to the table sizes above, so those values
// can be lower than what the driver reports.
void ReadLimits(const Detection& d, GraphicsCaps& caps)
{
    GLESApiLayer& api = d.api;
    const int level = d.level;
    caps.hasStereo = IsDesktopGLLevel(level) && api.GetInteger(kGLStereo) == 1;
    // A maximum of 1 means no anisotropic filtering, and hasAnisoFilter follows from it.
    caps.maxAnisotropy = d.Holds(kAnisotropyRule) ? api.GetInteger(kGLMaxAnisotropy) : 1;
    caps.hasAnisoFilter = caps.maxAnisotropy > 1;
    if (caps.hasComputeShaders)
    {
        caps.maxShaderStorageBufferBindings = Cap(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), kMaxStorageBufferBindings);
        caps.maxAtomicCounterBufferBindings = Cap(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), kMaxAtomicBufferBindings);
        // Capped by the storage buffer limit from two lines above, which has already been cut to
        // 24, so the order counts. With 32 storage bindings and 8 image units this gives 8; with
        // 16 bindings and 32 units it gives 16.
        caps.maxRandomWriteTargets = Cap(api.GetInteger(GL_MAX_IMAGE_UNITS), caps.maxShaderStorageBufferBindings);
    }
    else
        caps.maxRandomWriteTargets = 0;
    caps.maxTextureUnits = Cap(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), kMaxTextureUnits);
    caps.maxTextureImageUnits = caps.maxTextureUnits;
    caps.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderTextureSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? api.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.maxRenderTargets = 1;
    if (caps.gles.hasDrawBuffers)
    {
        // Keeps the result between 1 and 8: an answer of 0 gives 1, 4 gives 4 and 16 gives 8. One
        // colour target exists even where the query fails.
        const int attachments = api.GetInteger(GL_MAX_COLOR_ATTACHMENTS);
        caps.maxRenderTargets = attachments < 1 ? 1 : Cap(attachments, kMaxRenderTargetsUsed);
    }
    // ES 2 has no transform feedback. Several buffers need GL 4.0 or its extension and are capped
    // at 4; the remaining levels from ES 3.0 to GL 3.3 get one.
    if (level == kGLESContextES20)
        caps.maxTransformFeedbackBuffers = 0;
    else if (FromGL40(level) || (!d.clamped && d.Has("GL_ARB_transform_feedback3")))
        caps.maxTransformFeedbackBuffers = Cap(api.GetInteger(kGLMaxTransformFeedbackBuffers), kMaxTransformFeedbackBuffersUsed);
    else
        caps.maxTransformFeedbackBuffers = IsLevelIn(level, kGLESContextES30, kGLESContextGL33) ? 1 : 0;
    // ES 2 counts vertex uniforms in vectors of four.
    caps.maxVertexUniformComponents = level == kGLESContextES20 ? 4 * api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS)
                                                                : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // Without uniform buffers neither limit is written, so read them only after testing
    // hasUniformBuffers.
    if (caps.gles.hasUniformBuffers)
    {
        caps.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        caps.maxUniformBufferBindings = Cap(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), kMaxUniformBufferBindingsUsed);
    }
    const int attribs = api.GetInteger(GL_MAX_VERTEX_ATTRIBS);
    caps.maxVertexAttribs = attribs > kMaxVertexAttribsUsed ? kMaxVertexAttribsUsed : attribs;
    // Desktop contexts are left out because the core profile no longer has these bit-depth
    // queries. The answer depends on the framebuffer bound at the time of the call.
    if (!IsDesktopGLLevel(level))
    {
        // The bit depths of the bound framebuffer (its colour attachment, or the window's back buffer).
        const GLint red = api.GetInteger(GL_RED_BITS), green = api.GetInteger(GL_GREEN_BITS), blue = api.GetInteger(GL_BLUE_BITS);
        if (red == 5 && green == 6 && blue == 5)
            caps.backBufferRenderTextureFormat = 4;
    }
}

// --- 7. GPU program types, in the order they are offered ---

struct ProgramTypeRow
{
    // A program type code and the level test that admits it.
    int type;
    LevelTest offered;
};
// Row order is the order in the resulting list, so moving a row changes which type comes first. A
// GL 4.3 context yields 6, 7, 8; a GL 4.0 context yields 6 alone.
constexpr ProgramTypeRow kProgramTypes[] = {
    {6, AtDesktop}, {7, FromGL41}, {8, FromGL43}, {5, AtES2}, {4, AtES3}, {3, AtES31}, {2, AtAEP},
};

void ListProgramTypes(const Detection& d, GraphicsCaps& caps)
{
    // Restarting from zero makes a second detection replace the list instead of appending to it.
    caps.supportedProgramTypeCount = 0;
    for (const ProgramTypeRow& row : kProgramTypes)
    {
        // The count is tested before the write, so types beyond the array's capacity are dropped
        // rather than written past its end.
        if (row.offered(d.level) && caps.supportedProgramTypeCount < GraphicsCaps::kMaxProgramTypes)
            caps.supportedProgramTypes[caps.supportedProgramTypeCount++] = row.type;
    }
}

// --- 8. texture formats: each format follows one family of the context ---

struct TextureFamilies
{
    // Two constants, so that formats with a fixed answer can use the same table and loop as the
    // rest.
    bool always = true, never = false;
    // These have no initialiser. DetectTextureFamilies assigns each of them, and a family added
    // here must be assigned there too before the table reads it.
    bool desktop, norm16Swizzled, s3tc, swizzledAlpha, rgHalf, half, rgFloat, floatTextures;
    bool bptc, rgtc, pvrtc, etc1, atc, etc2, astc;
};
constexpr FeatureRule kS3TCRule = {AtDesktop, Listed::kUnlessClamped,
                                   {"GL_EXT_texture_compression_s3tc", "WEBGL_compressed_texture_s3tc",
                                    "WEBKIT_WEBGL_compressed_texture_s3tc"}};
constexpr FeatureRule kRGTCRule = {AtDesktop, Listed::kUnlessClamped,
                                   {"GL_ARB_texture_compression_rgtc", "GL_EXT_texture_compression_rgtc"}};
constexpr FeatureRule kBPTCRule = {FromGL42, Listed::kUnlessClamped, {"GL_ARB_texture_compression_bptc"}};
constexpr FeatureRule kPVRTCRule = {nullptr, Listed::kUnlessClamped,
                                    {"GL_IMG_texture_compression_pvrtc", "WEBGL_compressed_texture_pvrtc"}};
constexpr FeatureRule kATCRule = {nullptr, Listed::kUnlessClamped,
                                  {"GL_AMD_compressed_ATC_texture", "GL_ATI_texture_compression_atitc",
                                   "WEBGL_compressed_texture_atc"}};
// Stays available under "force-clamped" at the ES 3.1 extension pack level, unlike the other
// compressed families above and below.
constexpr FeatureRule kASTCRule = {nullptr, Listed::kUnlessClampedBelowAEP,
                                   {"GL_KHR_texture_compression_astc_ldr", "WEBGL_compressed_texture_astc_ldr"}};
constexpr FeatureRule kETC2Rule = {FromGL43OrES3, Listed::kUnlessClamped,
                                   {"GL_ARB_ES3_compatibility", "WEBGL_compressed_texture_es3"}};
constexpr FeatureRule kETC1Rule = {nullptr, Listed::kUnlessClamped,
                                   {"GL_OES_compressed_ETC1_RGB8_texture", "WEBGL_compressed_texture_etc1"}};
constexpr FeatureRule kRGRule = {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_EXT_texture_rg", "GL_ARB_texture_rg"}};
constexpr FeatureRule kFloatTextureRule = {AtES3OrDesktop, Listed::kUnlessClamped, {"GL_OES_texture_float", "GL_ARB_texture_float"}};
constexpr FeatureRule kHalfTextureRule = {AtES3OrDesktop, Listed::kUnlessClamped,
                                          {"GL_OES_texture_half_float", "GL_ARB_texture_float"}};
constexpr FeatureRule kNorm16Rule = {NotES, Listed::kAlways, {"GL_EXT_texture_norm16"}};

// Evaluates each family once so the table loop only copies results. It needs textureSwizzleMode
// from DetectCombinedFeatures and isAMD from DetectVendor.
TextureFamilies DetectTextureFamilies(const Detection& d)
{
    const GraphicsCapsGLES& g = d.caps.gles;
    TextureFamilies f;
    const bool rg = d.Holds(kRGRule), floatTextures = d.Holds(kFloatTextureRule), half = d.Holds(kHalfTextureRule);
    f.desktop = IsDesktopGLLevel(d.level);
    // The extension or level alone is not enough: this family also requires the full swizzle mode.
    f.norm16Swizzled = d.Holds(kNorm16Rule) && g.textureSwizzleMode == kGLESSwizzleFull;
    f.s3tc = d.Holds(kS3TCRule);
    f.swizzledAlpha = g.textureSwizzleMode != kGLESSwizzleNone;
    f.rgHalf = rg && half;
    f.half = half;
    f.rgFloat = rg && floatTextures;
    f.floatTextures = floatTextures;
    f.bptc = d.Holds(kBPTCRule);
    f.rgtc = d.Holds(kRGTCRule);
    f.pvrtc = d.Holds(kPVRTCRule);
    f.atc = d.Holds(kATCRule);
    f.astc = d.Holds(kASTCRule);
    // This vendor's ETC2 decode is not to be trusted; ETC1 data is ETC2 data.
    f.etc2 = !g.isAMD && d.Holds(kETC2Rule);
    // Must follow the etc2 line. On an AMD GPU etc2 is false, so ETC1 is then offered only if its
    // own extension is listed and counts.
    f.etc1 = f.etc2 || d.Holds(kETC1Rule);
    return f;
}

struct TextureFormatRow
{
    // An inclusive range of format codes that share one answer; a single format has first equal to
    // last.
    int first, last;
    bool TextureFamilies::*family;
};
using TF = TextureFamilies;
// No code appears in two rows, so the row order is free. Codes without a row, such as 22, 23 or 37
// to 40, are not written by the loop and keep what the record held.
constexpr TextureFormatRow kTextureFormats[] = {
    {1, 1, &TF::always}, {3, 4, &TF::always}, {7, 7, &TF::always}, {13, 13, &TF::always},
    // 21 (YUY2) has no GL format row: advertised, its upload would only raise a GL error.
    {2, 2, &TF::never}, {5, 6, &TF::never}, {21, 21, &TF::never},
    {8, 8, &TF::desktop}, {9, 9, &TF::norm16Swizzled}, {10, 12, &TF::s3tc}, {14, 14, &TF::swizzledAlpha},
    {15, 16, &TF::rgHalf}, {17, 17, &TF::half}, {18, 19, &TF::rgFloat}, {20, 20, &TF::floatTextures},
    {24, 25, &TF::bptc}, {26, 27, &TF::rgtc}, {30, 33, &TF::pvrtc}, {34, 34, &TF::etc1}, {35, 36, &TF::atc},
    {41, 47, &TF::etc2}, {48, 59, &TF::astc},
};

void DetectTextureFormats(const Detection& d, GraphicsCaps& caps)
{
    const TextureFamilies families = DetectTextureFamilies(d);
    for (const TextureFormatRow& row : kTextureFormats)
    {
        // The last code of a row must be a valid index into textureFormatSupported, because the
        // loop does no bounds check.
        for (int format = row.first; format <= row.last; ++format)
            caps.textureFormatSupported[format] = families.*(row.family);
    }
}

// --- 9. random-write formats ---

struct RandomWriteRow
{
    // Index into randomWriteFormatSupported, with a flag for formats that ES contexts do not get.
    int format;
    bool desktopOnly;
};
constexpr RandomWriteRow kRandomWriteFormats[] = {
    {0, false}, {2, false}, {11, false}, {14, false}, {17, false}, {19, false},
    {8, true},  {12, true}, {13, true},  {15, true},  {16, true},  {18, true},
};

// Needs hasComputeShaders from the feature table. Without compute shaders every format stays
// false; with them an ES context gets the six formats that are not marked desktop-only.
void DetectRandomWriteFormats(const Detection& d, GraphicsCaps& caps)
{
    // Clears the whole array first, since the table names only some codes and the early return
    // below skips it altogether.
    for (bool& format : caps.randomWriteFormatSupported)
        format = false;
    if (!caps.hasComputeShaders)
        return;
    for (const RandomWriteRow& row : kRandomWriteFormats)
        caps.randomWriteFormatSupported[row.format] = !row.desktopOnly || IsDesktopGLLevel(d.level);
}

// --- 10. the console report ---

void PrintCapsReport(const GLESApiLayer& api, const GraphicsCaps& caps)
{
    ConsolePrintf("Renderer: %s\n", caps.rendererName.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorName.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionText.c_str());
    ConsolePrintf("GLES:     %d\n", caps.gles.glesVersionNumber);
    // Fetched once for the report; an empty result is printed as a failure and does not stop
    // detection.
    const std::string extensions = api.GetExtensionString();
    if (extensions.empty())
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else // kilobytes of names that only a driver question needs: below the default level
        ConsolePrintLongTextAtLevel(kConsoleLevelDetail, extensions.c_str(), -1);
}
} // namespace

// Fills caps from the current context and lowers level to what the context supports. On failure it
// returns false before writing either of them. Render texture formats and sample counts are not
// decided here; ProbeRenderTextureFormats does that and needs this record complete.
bool DetectGLESCaps(GLESApiLayer& api, GraphicsCaps& caps, GLESContextLevel& level)
{
    // The entry points are tested before the call through them. A null version string is how GL
    // answers when no context is current.
    if (api.glGetString == nullptr || api.glGetIntegerv == nullptr || TAVIX_GL_CHECK(api.glGetString(GL_VERSION)) == nullptr)
    {
        // No usable context: nothing below could give a meaningful answer.
        ErrorString("GLES: the GL context reports no version; the OpenGL ES device cannot start");
        return false;
    }
    // The stages run in this order: later ones read earlier answers.
    DetectVersionAndLevel(api, caps, level);
    // Built after the level is final because it copies the level. The clamp option is read once
    // here, so all the stages agree on it.
    const Detection d{api, caps, level, HasCommandLineArgument("force-clamped")};
    DetectVendor(d, caps.gles);
    SetFixedAnswers(caps);
    ApplyFeatureRows(d, caps, kCapsFeatureRows);
    ApplyFeatureRows(d, caps.gles, kGLESFeatureRows);
    // Reads flags from both tables above, among them hasCopyImage, has3DTextures, hasDepthTextures
    // and hasShadowSamplers.
    DetectCombinedFeatures(d, caps);
    // Uses hasComputeShaders, has2DArrayTextures, hasDrawBuffers and hasUniformBuffers to choose
    // which limits to query.
    ReadLimits(d, caps);
    ListProgramTypes(d, caps);
    DetectTextureFormats(d, caps);
    DetectRandomWriteFormats(d, caps);
    PrintCapsReport(api, caps);
    return true;
}

namespace
{
// GL errors expected: a format the driver rejects leaves one, drained at the end and not reported.
bool ProbeRenderTexture(GLESApiLayer& api, const GraphicsCaps& caps, int format)
{
    const GLFormatDesc& desc = api.translator->GetFormatDesc(api.translator->GetRenderTextureFormatRow(format, false));
    // An internal format of 0 marks a format without a GL counterpart. Returning here comes before
    // any object is created, so there is nothing to release.
    if (desc.internalFormat == 0 || api.glGenTextures == nullptr || api.glGenFramebuffers == nullptr)
        return false;
    GLuint texture = 0, framebuffer = 0;
    api.glGenTextures(1, &texture);
    api.BindTexture(texture, 2);
    // Immutable storage is used when the entry point exists and the format's flags allow it;
    // otherwise a plain 16 by 16 image without data is enough for the completeness check.
    if (api.glTexStorage2D != nullptr && (desc.flags & kGLFormatImmutable) != 0)
        api.glTexStorage2D(GL_TEXTURE_2D, 1, desc.internalFormat, 16, 16);
    else
        api.glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(desc.internalFormat), 16, 16, 0, desc.externalFormat, desc.type, nullptr);
    api.glGenFramebuffers(1, &framebuffer);
    const GLenum drawTarget = caps.gles.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    api.glBindFramebuffer(drawTarget, framebuffer);
    // GL treats GL_FRAMEBUFFER as the draw binding when attaching, so either value of
    // attachmentFramebufferTarget reaches the framebuffer bound just above.
    api.glFramebufferTexture2D(caps.gles.attachmentFramebufferTarget, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    // The driver's completeness verdict is the answer. A texture that failed to allocate leaves
    // the framebuffer incomplete, so earlier errors need no check of their own.
    const bool complete = api.glCheckFramebufferStatus(drawTarget) == GL_FRAMEBUFFER_COMPLETE;
    // Bindings go back to zero, not to what the caller had bound, so a caller must bind its own
    // framebuffer and texture again afterwards.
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
    // Bit 1 stands for one sample and is set before any query, so the mask is never empty. A
    // driver that lists 4 and 2 gives 2 + 16 + 4 = 22.
    uint32_t mask = 1u << 1;
    const GLFormatDesc& desc = api.translator->GetFormatDesc(row);
    // Falls back to the single-sample mask when there is no multisampling, no GL format or no
    // query entry point.
    if (!caps.hasMultiSample || desc.internalFormat == 0 || api.glGetInternalformativ == nullptr)
        return mask;
    constexpr int kMaxListedCounts = 16;
    GLint count = 0;
    // The first call asks how many counts there are, the second fetches them. If the first fails,
    // count keeps its 0 and the second is skipped.
    api.glGetInternalformativ(GL_RENDERBUFFER, desc.internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
    GLint samples[kMaxListedCounts] = {};
    // Keeps count within the array, since it is passed as the buffer size and also bounds the
    // loop. A driver listing more than 16 counts has the rest ignored.
    count = std::clamp<GLint>(count, 0, kMaxListedCounts);
    if (count > 0)
        api.glGetInternalformativ(GL_RENDERBUFFER, desc.internalFormat, GL_SAMPLES, count, samples);
    for (int i = 0; i < count; ++i)
    {
        // A shift by 32 or more is undefined for a 32-bit value, so larger counts are left out, as
        // are zero and negative ones.
        if (samples[i] > 0 && samples[i] < 32)
            mask |= 1u << samples[i];
    }
    while (api.glGetError != nullptr && api.glGetError() != GL_NO_ERROR)
    {
    }
    return mask;
}
} // namespace

// Requires renderTextureFormatSupported to be final, and api.translator to map each format to its
// GL row.
void FillSampleCountMasks(GLESApiLayer& api, GraphicsCaps& caps)
{
    for (int format = 0; format < GraphicsCaps::kRenderTextureFormatCount; ++format)
    {
        // An unsupported format is not queried and gets the single-sample bit alone.
        const bool usable = caps.renderTextureFormatSupported[format];
        caps.supportedMSAASampleCountMask[format] =
            usable ? QuerySampleCountMask(api, caps, api.translator->GetRenderTextureFormatRow(format, false)) : 1u << 1;
        // Queried separately because the sRGB variant has its own row in the translator and may
        // list different counts.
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

// Decides each render texture format from the level and extensions, and confirms most of them by
// building a real framebuffer. It must run after DetectGLESCaps, whose level, clamp, depth, shadow
// and framebuffer answers it reads, and with api.translator set. It leaves texture and framebuffer
// bindings at zero and drains the GL error queue.
void ProbeRenderTextureFormats(GLESApiLayer& api, GraphicsCaps& caps)
{
    const GraphicsCapsGLES& g = caps.gles;
    const int L = caps.glesContextLevel;
    const bool desktop = IsDesktopGLLevel(L), es3 = IsGLES3Level(L), clamped = g.forceClamped;
    const auto ext = [&](const char* name) { return api.QueryExtension(name); };
    const bool rgtex = desktop || es3 || (!clamped && (ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg")));
    // Desktop and ES 3 give true whatever the extension says, a clamped ES 2 context gives false,
    // and an unclamped ES 2 context follows the extension. True does not yet mean support; it
    // merely lets the probe run.
    const auto es3OrExt = [&](bool extension) { return desktop ? true : (es3 || clamped) ? IsGLES3Level(L) : extension; };
    const bool floatrt = es3OrExt(ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") || ext("WEBGL_color_buffer_float"));
    const bool halfrt = es3OrExt(ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float"));
    const bool packedrt = es3OrExt((ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
                                   ext("GL_EXT_packed_float"));
    // Only ES 2 needs the extension for this texture type.
    const bool r10rt = desktop ? true : L == 1 ? ext("GL_EXT_texture_type_2_10_10_10_REV") : true;

    bool* rt = caps.renderTextureFormatSupported;
    // The entries up to code 16 just below are settled without a probe, from fixed answers or
    // capabilities already detected.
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
    // The probe stands last in the condition, so no GL objects are created when a cheaper test
    // already fails. An ES 2 context with red-green textures but no float extension gets false
    // here without a probe.
    rt[14] = rgtex && floatrt && probe(14);
    rt[12] = rgtex && floatrt && probe(12);
    rt[11] = floatrt && probe(11);
    rt[15] = rgtex && halfrt && probe(15);
    rt[13] = rgtex && halfrt && probe(13);
    rt[2] = halfrt && probe(2);
    rt[8] = r10rt && probe(8);
    // These three are not tried in an ES 2 context, where L is 1.
    rt[17] = L != 1 && probe(17);
    rt[18] = L != 1 && probe(18);
    rt[19] = L != 1 && probe(19);
    rt[22] = packedrt && probe(22);

    // Comes last because it reads the support flags written above to decide which formats to
    // query.
    FillSampleCountMasks(api, caps);
}
