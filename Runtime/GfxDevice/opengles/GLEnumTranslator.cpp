/*
 * Turns engine-side format, state and object numbers into the enum values OpenGL ES expects, and
 * turns some GL values back. Translation that depends on the device lives in a translator object:
 * Build picks format variants from the detected caps, fills the format rows and copies the index
 * maps, and the getters then only read those tables. An engine format becomes a row number first,
 * optionally moves to its sRGB twin, and the row then gives the GL description. Translation that
 * is the same on every device goes through constant tables and free functions that need no Build.
 * The row predicates at the end reach the translator through the global gGLESApi, while the blend
 * and stencil converters use just the constant tables.
 */
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"

#include <cstring>
#include <iterator>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Desktop and vendor enums the ES headers lack.
constexpr uint32_t kGL_BGRA = 0x80E1, kGL_BGRA8 = 0x93A1, kGL_R16 = 0x822A, kGL_SRGB = 0x8C40, kGL_SRGB_ALPHA = 0x8C42;
constexpr uint32_t kGL_DEPTH_NONLINEAR16 = 0x8E2C, kGL_COVERAGE_COMPONENT = 0x8ED1;
constexpr uint32_t kGL_DXT1 = 0x83F0, kGL_DXT3 = 0x83F2, kGL_DXT5 = 0x83F3;
constexpr uint32_t kGL_SRGB_DXT1 = 0x8C4C, kGL_SRGB_DXT3 = 0x8C4E, kGL_SRGB_DXT5 = 0x8C4F;
constexpr uint32_t kGL_RGTC1 = 0x8DBB, kGL_RGTC2 = 0x8DBD;
constexpr uint32_t kGL_BPTC_UFLOAT = 0x8E8F, kGL_BPTC_UNORM = 0x8E8C, kGL_SRGB_BPTC_UNORM = 0x8E8D;
constexpr uint32_t kGL_PVRTC_RGB2 = 0x8C01, kGL_PVRTC_RGB4 = 0x8C00, kGL_PVRTC_RGBA2 = 0x8C03, kGL_PVRTC_RGBA4 = 0x8C02;
constexpr uint32_t kGL_SRGB_PVRTC_RGB2 = 0x8A54, kGL_SRGB_PVRTC_RGB4 = 0x8A55;
constexpr uint32_t kGL_SRGB_PVRTC_RGBA2 = 0x8A56, kGL_SRGB_PVRTC_RGBA4 = 0x8A57;
constexpr uint32_t kGL_ATC_RGB = 0x8C92, kGL_ATC_RGBA_INTERPOLATED = 0x87EE;
// Used for rows 55 and 56 on ES 2.0 only. Higher levels name ETC2 there instead, because ETC2
// decoders also accept ETC1 data.
constexpr uint32_t kGL_ETC1 = 0x8D64;
// The two ASTC arrays run in parallel: the same index must mean the same block size in both, since
// FillFormatRows places each pair side by side as linear, then sRGB.
constexpr uint32_t kASTCLinear[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
constexpr uint32_t kASTCSRGB[6] = {0x93D0, 0x93D2, 0x93D4, 0x93D7, 0x93DB, 0x93DD};

// The position is the engine texture format and the value is a row of FillFormatRows, with 0 for
// formats that have no GL equivalent. Format 10, for example, gives row 34, the linear DXT1 row.
// Two formats may share a row, as 48 and 54 both give 67. Where a linear and sRGB pair exists, the
// linear row is listed, and GetSRGBTwinRow makes the step to sRGB.
constexpr uint32_t kTextureFormatRowMap[kTextureFormatCount] = {
    0, 13, 18, 1, 3, 9, 25, 15, 5, 14,        // 0-9
    34, 36, 38, 17, 7, 19, 20, 21, 22, 23,    // 10-19
    25, 0, 0, 24, 42, 43, 40, 41, 0, 0,       // 20-29
    45, 49, 47, 51, 55, 53, 54, 0, 0, 0,      // 30-39
    0, 63, 64, 65, 66, 57, 59, 61, 67, 69,    // 40-49
    71, 73, 75, 77, 67, 69, 71, 73, 75, 77,   // 50-59
    0, 0,                                     // 60-61
};
// Same scheme for render textures: format 2 gives row 21, which is RGBA16F. Besides 0, the entry
// for format 21 holds the marker kGLNoFormatRow, which is not a usable index and has to be
// filtered out before any table access.
constexpr uint32_t kRenderTextureFormatRowMap[kRenderTextureFormatCount] = {
    3, 0, 21, 0, 15, 17, 16, 0, 11, 0, 0, 25, 23, 20, 22, 19, 12, 29, 28, 27, 7, kGLNoFormatRow, 26,
};

// Bounds-checked read shared by the enum tables, with the length deduced from the array itself so
// that a table can grow without touching its getter. An index outside the table gives
// kGLInvalidEnum, the same value that fills holes inside a table, so a caller cannot tell the two
// cases apart.
template <size_t N>
uint32_t Lookup(const uint32_t (&table)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : kGLInvalidEnum;
}

// Index 0 compares as GL_ALWAYS just like index 8, so a zero-valued function lets everything pass.
constexpr uint32_t kCompare[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr uint32_t kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
constexpr uint32_t kBlendFactors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                      GL_ONE_MINUS_SRC_ALPHA};
// Short name for holes, which keep later entries at their proper index when GL has no match for an
// engine value.
constexpr uint32_t kM = kGLInvalidEnum;
constexpr uint32_t kBlendOps[] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, kM, // logical operations: none on ES
    0x9294, 0x9295, 0x9296, 0x9297, 0x9298, 0x9299, 0x929A, 0x929B, 0x929C, 0x929E, 0x92A0, 0x92AD, 0x92AE, 0x92AF, 0x92B0,
};
// The operations are 5 basic ones at 0-4, 16 holes at 5-20 and 15 advanced ones from 21 on.
// Dropping a hole would shift every advanced operation, and this count catches that.
static_assert(std::size(kBlendOps) == 36);
constexpr uint32_t kShaderStages[] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER,
                                      GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
constexpr uint32_t kTopologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, kM, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Mode 2 blends between mip levels, so it has no entry for a texture without mips. Magnification
// never reads mips, which is why kMagFilters can give plain GL_LINEAR for the same mode.
constexpr uint32_t kMinFilters[] = {GL_NEAREST, GL_LINEAR, kM};
constexpr uint32_t kMinFiltersMip[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
constexpr uint32_t kMagFilters[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
constexpr uint32_t kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
// Indexed by position, not by bits: 3 means colour plus depth, not the union of entries 1 (depth)
// and 2 (stencil).
constexpr uint32_t kClearMasks[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                    GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};
constexpr uint32_t kCapabilities[] = {GL_BLEND, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_TEST,
                                      GL_DITHER, 0x8DB9 /* framebuffer sRGB */, 0x0B20 /* line smooth */,
                                      0x809D /* multisample */, GL_POLYGON_OFFSET_FILL, 0x2A02 /* polygon offset line */,
                                      GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST,
                                      0x884F /* seamless cube maps */, 0x8642 /* program point size */};
// Checks the count only. The order must still be kept in step by hand with the capability numbers
// passed to GetGLCapability.
static_assert(std::size(kCapabilities) == kGLCapCount);
// The values skip 0x10, so the index is not a bit position: index 3 gives 0x8 but index 4 gives
// 0x20. A shift by the index would therefore be wrong from entry 4 on.
constexpr uint32_t kMemoryBarriers[] = {0x1, 0x2, 0x4, 0x8, 0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000};
constexpr uint32_t kSRGBDecode[] = {0x8A49, 0x8A4A};
constexpr uint32_t kBufferUsages[] = {GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_COPY, GL_STATIC_DRAW,
                                      GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
                                      GL_DYNAMIC_DRAW};
// Each pattern lists the sources for the red, green, blue and alpha outputs, in that order.
// Pattern 4 is the identity, 5 and 6 exchange red and blue, and 7 delivers a value stored in red
// as alpha with black colour.
constexpr uint32_t kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE}, {GL_RED, GL_ZERO, GL_ZERO, GL_ONE}, {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE},
};

// GetFormatDesc returns this by reference for a bad row, so it needs static lifetime. Its zero
// flags make such a row count as neither depth, float nor integer.
const GLFormatDesc kZeroRow = {0, 0, 0, 0, 0, 0};

// The per-device choices the format rows take: sized or unsized formats, sRGB, BGRA, alpha as red, the
// depth formats, the half-float type and which rows get immutable storage.
struct FormatVariants
{
    bool srgb, es2;
    // The first four are flag sets that go into the rows as they are; half is a GL type enum.
    uint32_t storage, compressed, s3tcFlags, etcFlags, half;
    uint32_t srgbInternal, srgbExternal, srgbaInternal, srgbaExternal, bgraInternal, bgraExternal;
    uint32_t alphaInternal, alphaExternal, alphaFlags;
    uint32_t depth16, depthInternal, depthExternal, depthType;
};

// Depends on nothing but the caps, and makes no GL calls, so the caps must be final before it
// runs.
FormatVariants ChooseFormatVariants(const GraphicsCaps& caps)
{
    const GraphicsCapsGLES& g = caps.gles;
    const int level = caps.glesContextLevel;
    FormatVariants v{};
    v.es2 = level == kGLESContextES20;
    v.srgb = caps.hasSRGBReadWrite;
    // Plain ES 2.0 texture uploads take unsized internal formats, while immutable storage accepts
    // sized ones only. An ES 2.0 context with texture storage therefore uses sized formats as
    // well.
    const bool sized = !v.es2 || g.hasTextureStorage;
    v.storage = g.hasTextureStorage ? kGLFormatImmutable : 0u;
    v.compressed = v.storage | kGLFormatCompressed;
    // Where immutable storage is ruled out for a compressed family, only the immutable flag is
    // dropped; the compressed flag has to stay.
    v.s3tcFlags = g.noImmutableStorageS3TC ? kGLFormatCompressed : v.compressed;
    v.etcFlags = (g.noImmutableStorageETC ? kGLFormatCompressed : v.compressed) | kGLFormatStopsAt4x4;
    // The ES 2.0 half-float extension uses a different enum value from core ES 3.0, so the two
    // cannot be interchanged.
    v.half = v.es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    v.srgbInternal = sized ? GL_SRGB8 : kGL_SRGB;
    // Unsized sRGB uploads need the same enum as internal and external format, while sized ones
    // pair with ordinary GL_RGB or GL_RGBA. With sRGB support, ES 2.0 without texture storage gets
    // GL_SRGB_ALPHA on both sides, and ES 3.0 gets GL_SRGB8_ALPHA8 with GL_RGBA.
    v.srgbExternal = !sized && v.srgb ? kGL_SRGB : GL_RGB;
    v.srgbaInternal = sized ? GL_SRGB8_ALPHA8 : kGL_SRGB_ALPHA;
    v.srgbaExternal = !sized && v.srgb ? kGL_SRGB_ALPHA : GL_RGBA;
    // In this mode the BGRA byte order is handed to GL as the external format. In the other modes
    // the bytes are uploaded as if they were RGBA, and pattern 6 of the row describes the red and
    // blue exchange.
    if (g.textureSwizzleMode == kGLESSwizzleBGRAOnly)
    {
        // Desktop GL takes BGRA as an upload order for an RGBA8 texture, whereas the ES extensions
        // want a BGRA internal format, sized when immutable storage is used.
        v.bgraInternal = IsDesktopGLLevel(level) ? GL_RGBA8 : (g.hasTextureStorage ? kGL_BGRA8 : kGL_BGRA);
        v.bgraExternal = kGL_BGRA;
    }
    else
    {
        v.bgraInternal = sized ? GL_RGBA8 : GL_RGBA;
        v.bgraExternal = GL_RGBA;
    }
    // With full swizzling the single channel is stored as red, and swizzle pattern 7 of that row
    // brings it back as alpha. Otherwise the legacy GL_ALPHA format is used.
    const bool alphaAsRed = g.textureSwizzleMode == kGLESSwizzleFull;
    v.alphaInternal = alphaAsRed ? GL_R8 : GL_ALPHA;
    v.alphaExternal = alphaAsRed ? GL_RED : GL_ALPHA;
    v.alphaFlags = !v.es2 && g.hasTextureStorage && g.textureSwizzleMode != kGLESSwizzleNone ? kGLFormatImmutable : 0u;

    v.depth16 = g.hasNVDepthNonlinear ? kGL_DEPTH_NONLINEAR16 : GL_DEPTH_COMPONENT16;
    if (g.hasPackedDepthStencil)
    {
        v.depthInternal = GL_DEPTH24_STENCIL8;
        v.depthExternal = GL_DEPTH_STENCIL;
        v.depthType = GL_UNSIGNED_INT_24_8;
    }
    else
    {
        // Without packed depth-stencil, the depth precision steps down from 24 bits to whatever
        // row 30 uses.
        v.depthInternal = g.hasDepth24 ? GL_DEPTH_COMPONENT24 : v.depth16;
        v.depthExternal = GL_DEPTH_COMPONENT;
        v.depthType = g.hasDepth24 ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    }
    return v;
}

// One row per GL format: internal format, external format, type, flags, swizzle pattern, block size.
void FillFormatRows(const FormatVariants& v, GLFormatDesc (&formats)[kGLFormatRowCount])
{
    // Row numbers are a contract: the format maps, GetSRGBTwinRow and the switch in
    // GetRowForInternalFormat all hold them as literals. Inserting a row in the middle means
    // renumbering all of these, and an sRGB row must directly follow its linear partner. Surplus
    // rows fail to compile, but too few would silently leave zeroed rows at the end. Compressed
    // rows carry 0 as external format and type because compressed uploads take neither. For
    // uncompressed colour the last column is bytes per pixel, such as 8 for RGBA16F with four
    // 2-byte channels.
    const GLFormatDesc rows[kGLFormatRowCount] = {
        {0, 0, 0, 0, 0, 0},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, v.storage, 3, 3},
        {v.srgbInternal, v.srgbExternal, GL_UNSIGNED_BYTE, v.storage, 3, 3},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, v.storage, 4, 4},
        {v.srgbaInternal, v.srgbaExternal, GL_UNSIGNED_BYTE, v.storage, 4, 4},
        {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, v.storage, 5, 3},
        {v.srgbInternal, v.srgbExternal, GL_UNSIGNED_BYTE, v.storage, 5, 3},
        {v.bgraInternal, v.bgraExternal, GL_UNSIGNED_BYTE, v.storage, 6, 4},
        {v.srgbaInternal, v.bgraExternal, GL_UNSIGNED_BYTE, v.storage, 6, 4},
        {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, v.storage, 8, 4},
        {v.srgbaInternal, GL_RGBA, GL_UNSIGNED_BYTE, v.storage, 8, 4}, // 10
        {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, v.storage, 4, 4},
        {GL_R8, GL_RED, GL_UNSIGNED_BYTE, v.storage, 1, 1},
        {v.alphaInternal, v.alphaExternal, GL_UNSIGNED_BYTE, v.alphaFlags, 7, 1},
        {kGL_R16, GL_RED, GL_UNSIGNED_SHORT, v.storage, 7, 2},
        {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, v.storage, 3, 2},
        {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, v.storage, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, v.storage, 4, 2},
        {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, v.storage, 6, 2},
        {GL_R16F, GL_RED, v.half, v.storage | kGLFormatHalf, 1, 2},
        {GL_RG16F, GL_RG, v.half, v.storage | kGLFormatHalf, 2, 4}, // 20
        {GL_RGBA16F, GL_RGBA, v.half, v.storage | kGLFormatHalf, 4, 8},
        {GL_R32F, GL_RED, GL_FLOAT, v.storage | kGLFormatFloat, 1, 4},
        {GL_RG32F, GL_RG, GL_FLOAT, v.storage | kGLFormatFloat, 2, 8},
        {GL_RGB32F, GL_RGB, GL_FLOAT, v.storage | kGLFormatFloat, 3, 12},
        {GL_RGBA32F, GL_RGBA, GL_FLOAT, v.storage | kGLFormatFloat, 4, 16},
        {GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, v.storage, 3, 4},
        {GL_R32I, GL_RED_INTEGER, GL_INT, v.storage | kGLFormatInteger, 1, 4},
        {GL_RG32I, GL_RG_INTEGER, GL_INT, v.storage | kGLFormatInteger, 2, 8},
        {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, v.storage | kGLFormatInteger, 4, 16},
        {v.depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, v.storage | kGLFormatDepth, 4, 2}, // 30
        {v.depthInternal, v.depthExternal, v.depthType, v.storage | kGLFormatDepth | kGLFormatStencil, 4, 3},
        {GL_STENCIL_INDEX8, 0, 0, v.storage | kGLFormatStencil, 4, 1},
        {kGL_COVERAGE_COMPONENT, 0, 0, v.storage, 4, 0},
        {kGL_DXT1, 0, 0, v.s3tcFlags, 3, 8},
        {v.srgb ? kGL_SRGB_DXT1 : kGL_DXT1, 0, 0, v.s3tcFlags, 3, 8},
        {kGL_DXT3, 0, 0, v.s3tcFlags, 4, 16},
        {v.srgb ? kGL_SRGB_DXT3 : kGL_DXT3, 0, 0, v.s3tcFlags, 4, 16},
        {kGL_DXT5, 0, 0, v.s3tcFlags, 4, 16},
        {v.srgb ? kGL_SRGB_DXT5 : kGL_DXT5, 0, 0, v.s3tcFlags, 4, 16},
        {kGL_RGTC1, 0, 0, v.compressed, 1, 8}, // 40
        {kGL_RGTC2, 0, 0, v.compressed, 2, 16},
        {kGL_BPTC_UFLOAT, 0, 0, v.compressed, 3, 16},
        {kGL_BPTC_UNORM, 0, 0, v.compressed, 4, 16},
        {v.srgb ? kGL_SRGB_BPTC_UNORM : kGL_BPTC_UNORM, 0, 0, v.compressed, 4, 16},
        {kGL_PVRTC_RGB2, 0, 0, v.compressed, 3, 32},
        {v.srgb ? kGL_SRGB_PVRTC_RGB2 : kGL_PVRTC_RGB2, 0, 0, v.compressed, 3, 32},
        {kGL_PVRTC_RGB4, 0, 0, v.compressed, 3, 32},
        {v.srgb ? kGL_SRGB_PVRTC_RGB4 : kGL_PVRTC_RGB4, 0, 0, v.compressed, 3, 32},
        {kGL_PVRTC_RGBA2, 0, 0, v.compressed, 4, 32},
        {v.srgb ? kGL_SRGB_PVRTC_RGBA2 : kGL_PVRTC_RGBA2, 0, 0, v.compressed, 4, 32}, // 50
        {kGL_PVRTC_RGBA4, 0, 0, v.compressed, 4, 32},
        {v.srgb ? kGL_SRGB_PVRTC_RGBA4 : kGL_PVRTC_RGBA4, 0, 0, v.compressed, 4, 32},
        {kGL_ATC_RGB, 0, 0, v.compressed, 3, 8},
        {kGL_ATC_RGBA_INTERPOLATED, 0, 0, v.compressed, 4, 16},
        {v.es2 ? kGL_ETC1 : GL_COMPRESSED_RGB8_ETC2, 0, 0, v.etcFlags, 3, 16},
        {v.es2 ? kGL_ETC1 : GL_COMPRESSED_SRGB8_ETC2, 0, 0, v.etcFlags, 3, 16},
        {GL_COMPRESSED_RGB8_ETC2, 0, 0, v.etcFlags, 3, 8},
        {GL_COMPRESSED_SRGB8_ETC2, 0, 0, v.etcFlags, 3, 8},
        {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, v.etcFlags, 4, 8},
        {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, 0, 0, v.etcFlags, 4, 8}, // 60
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 0, 0, v.etcFlags, 4, 16},
        {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, 0, 0, v.etcFlags, 4, 16},
        {GL_COMPRESSED_R11_EAC, 0, 0, v.etcFlags, 1, 8},
        {GL_COMPRESSED_SIGNED_R11_EAC, 0, 0, v.etcFlags, 1, 8},
        {GL_COMPRESSED_RG11_EAC, 0, 0, v.etcFlags, 2, 16},
        {GL_COMPRESSED_SIGNED_RG11_EAC, 0, 0, v.etcFlags, 2, 16},
        {kASTCLinear[0], 0, 0, v.compressed, 4, 16},
        {kASTCSRGB[0], 0, 0, v.compressed, 4, 16},
        {kASTCLinear[1], 0, 0, v.compressed, 4, 16},
        {kASTCSRGB[1], 0, 0, v.compressed, 4, 16}, // 70
        {kASTCLinear[2], 0, 0, v.compressed, 4, 16},
        {kASTCSRGB[2], 0, 0, v.compressed, 4, 16},
        {kASTCLinear[3], 0, 0, v.compressed, 4, 16},
        {kASTCSRGB[3], 0, 0, v.compressed, 4, 16},
        {kASTCLinear[4], 0, 0, v.compressed, 4, 16},
        {kASTCSRGB[4], 0, 0, v.compressed, 4, 16},
        {kASTCLinear[5], 0, 0, v.compressed, 4, 16},
        {kASTCSRGB[5], 0, 0, v.compressed, 4, 16},
    };
    std::memcpy(formats, rows, sizeof(formats));
}

// Depth format 0 means no depth buffer, 1 is the 16-bit row and 2 is the depth-stencil row.
constexpr uint32_t kDepthFormatRowMap[3] = {0, 30, 31};
constexpr uint32_t kBufferTargets[10] = {GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER, GL_COPY_WRITE_BUFFER, GL_COPY_READ_BUFFER,
                                         GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER, GL_UNIFORM_BUFFER,
                                         GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
// The first five label kinds have KHR_debug names and older EXT_debug_label ones; the rest are shared.
constexpr int kRenamedLabelTypes = 5;
constexpr uint32_t kKHRLabelTypes[10] = {GL_BUFFER, GL_SHADER, GL_PROGRAM, GL_VERTEX_ARRAY, GL_QUERY, GL_TRANSFORM_FEEDBACK,
                                         GL_SAMPLER, GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER};
constexpr uint32_t kEXTLabelTypes[kRenamedLabelTypes] = {0x9151, 0x8B48, 0x8B40, 0x9154, 0x9153};
} // namespace

// Overwrites the complete set of tables from the caps, so it must run before any getter of the
// translator is used, and again if the caps change. It issues no GL calls.
void GLEnumTranslator::Build(const GraphicsCaps& caps)
{
    const GraphicsCapsGLES& g = caps.gles;
    const FormatVariants variants = ChooseFormatVariants(caps);

    // Contexts that cannot bind read and draw framebuffers separately get the one combined target
    // for both, so callers need no special case.
    framebufferTargets[0] = g.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    framebufferTargets[1] = g.hasSeparateReadDrawFramebuffers ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    textureTargets[0] = GL_TEXTURE_2D;
    // Texture kinds the device lacks are stored as invalid, so GetTextureTarget doubles as a
    // support check.
    textureTargets[1] = caps.has3DTextures ? GL_TEXTURE_3D : kGLInvalidEnum;
    textureTargets[2] = GL_TEXTURE_CUBE_MAP;
    textureTargets[3] = caps.has2DArrayTextures ? GL_TEXTURE_2D_ARRAY : kGLInvalidEnum;
    textureTargets[4] = caps.hasCubeArrayTextures ? GL_TEXTURE_CUBE_MAP_ARRAY : kGLInvalidEnum;

    FillFormatRows(variants, formats);
    // The byte count comes from the destination member, so each map must have exactly the size of
    // the member it fills; a longer member would read past the map.
    std::memcpy(textureFormatRows, kTextureFormatRowMap, sizeof(textureFormatRows));
    std::memcpy(renderTextureFormatRows, kRenderTextureFormatRowMap, sizeof(renderTextureFormatRows));
    std::memcpy(depthFormatRows, kDepthFormatRowMap, sizeof(depthFormatRows));

    vertexTypes[0] = GL_FLOAT;
    vertexTypes[1] = variants.half;
    vertexTypes[2] = GL_UNSIGNED_BYTE;
    vertexTypes[3] = GL_BYTE;
    vertexTypes[4] = GL_UNSIGNED_INT;
    std::memcpy(bufferTargets, kBufferTargets, sizeof(bufferTargets));
    std::memcpy(labelTypes, kKHRLabelTypes, sizeof(labelTypes));
    // Replaces just the first five entries, and the byte count is taken from the source for that
    // reason. Sizing it by labelTypes would read beyond the five-entry table.
    if (!g.hasKHRDebug)
        std::memcpy(labelTypes, kEXTLabelTypes, sizeof(kEXTLabelTypes));
}

// The row is unsigned, so one upper check covers everything. The reference points into this
// object, so it must not outlive it, and its contents change on the next Build.
const GLFormatDesc& GLEnumTranslator::GetFormatDesc(uint32_t row) const
{
    return row < static_cast<uint32_t>(kGLFormatRowCount) ? formats[row] : kZeroRow;
}

// Relies on each sRGB row sitting right after its linear one: 3 gives 4 and 67 gives 68. Rows
// without a twin, such as 21, come back unchanged, and so do rows that are already sRGB, so
// applying it twice does no harm.
uint32_t GetSRGBTwinRow(uint32_t row)
{
    switch (row)
    {
    case 1: case 3: case 5: case 7: case 9: case 34: case 36: case 38: case 43: case 45: case 47: case 49: case 51:
    case 55: case 57: case 59: case 61:
        return row == 43 ? 44 : row + 1;
    case 67: case 69: case 71: case 73: case 75: case 77:
        return row + 1;
    default:
        return row;
    }
}

// Formats out of range give row 0, the empty description. For example, format 12 maps to row 38
// (DXT5), and with sRGB requested to row 39.
uint32_t GLEnumTranslator::GetTextureFormatRow(int textureFormat, bool sRGB) const
{
    if (textureFormat < 0 || textureFormat >= kTextureFormatCount)
        return 0;
    const uint32_t row = textureFormatRows[textureFormat];
    return sRGB ? GetSRGBTwinRow(row) : row;
}

const GLFormatDesc& GLEnumTranslator::GetTextureFormatDesc(int textureFormat, bool sRGB) const
{
    return GetFormatDesc(GetTextureFormatRow(textureFormat, sRGB));
}

uint32_t GLEnumTranslator::GetRenderTextureFormatRow(int renderTextureFormat, bool sRGB) const
{
    if (renderTextureFormat < 0 || renderTextureFormat >= kRenderTextureFormatCount)
        return 0;
    const uint32_t row = renderTextureFormatRows[renderTextureFormat];
    // Must come before the twin step, because GetSRGBTwinRow would pass the marker through
    // unchanged.
    if (row == kGLNoFormatRow)
        return 0; // no row: the invalid row rather than an index past the table
    return sRGB ? GetSRGBTwinRow(row) : row;
}

uint32_t GLEnumTranslator::GetDepthFormatRow(int depthFormat) const
{
    return depthFormat >= 0 && depthFormat < 3 ? depthFormatRows[depthFormat] : 0;
}

uint32_t GLEnumTranslator::GetTextureTarget(int dimension) const
{
    // Dimensions 2 to 6 are 2D, 3D, cube, 2D array and cube array, stored from index 0, so a cube
    // array (6) reads entry 4.
    return dimension >= 2 && dimension <= 6 ? textureTargets[dimension - 2] : kGLInvalidEnum;
}

uint32_t GLEnumTranslator::GetFramebufferTarget(int binding) const
{
    return Lookup(framebufferTargets, binding);
}

uint32_t GLEnumTranslator::GetBufferTarget(int kind) const
{
    return Lookup(bufferTargets, kind);
}

uint32_t GLEnumTranslator::GetVertexType(int componentFormat) const
{
    return Lookup(vertexTypes, componentFormat);
}

uint32_t GLEnumTranslator::GetObjectLabelType(int kind) const
{
    return Lookup(labelTypes, kind);
}

// Reverse lookup for a format reported as a GL enum. Several rows can share an internal format, so
// the switch settles some answers up front: GL_RGBA8 is in rows 3 and 9 and always gives 3.
uint32_t GLEnumTranslator::GetRowForInternalFormat(uint32_t internalFormat) const
{
    switch (internalFormat)
    {
    case GL_ALPHA: case 0x803C: return 13;
    case 0x803E: return 14;
    case kGL_R16: case GL_R16F: return 19;
    case GL_DEPTH_COMPONENT24: case GL_DEPTH24_STENCIL8: return 31;
    case GL_DEPTH_COMPONENT16: case kGL_DEPTH_NONLINEAR16: return 30;
    case kGL_SRGB_ALPHA: case GL_SRGB8_ALPHA8: return 4;
    case kGL_ETC1: return 55;
    case kGL_BGRA8: return 7;
    case GL_RGB8: return 1;
    case GL_RGBA8: case 0x8052: case 0x8053: case 0x8054: case 0x8055: return 3;
    case GL_R8: case GL_STENCIL_INDEX8: case GL_COMPRESSED_SRGB8_ETC2: case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
    case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2: case GL_R32I: case GL_RG32I: case GL_RGBA32I:
        return 3;
    default: break;
    }
    // For the rest the lowest matching row wins. GL_COMPRESSED_RGB8_ETC2 gives 55 above ES 2.0,
    // where rows 55 and 57 both hold it, but 57 on ES 2.0, where row 55 holds ETC1. Row 0 is
    // skipped because it describes no format.
    for (uint32_t row = 1; row < static_cast<uint32_t>(kGLFormatRowCount); ++row)
    {
        if (formats[row].internalFormat == internalFormat)
            return row;
    }
    // An unknown format is treated as plain RGBA8, so the result alone does not prove that a match
    // was found.
    return 3;
}

uint32_t GetGLCompareFunction(int func) { return Lookup(kCompare, func); }
uint32_t GetGLStencilOp(int op) { return Lookup(kStencilOps, op); }
uint32_t GetGLBlendFactor(int factor) { return Lookup(kBlendFactors, factor); }
uint32_t GetGLBlendOp(int op) { return Lookup(kBlendOps, op); }
uint32_t GetGLShaderStage(int stage) { return Lookup(kShaderStages, stage); }

// Linear search through the same table GetGLShaderStage reads, so the two stay inverse to each
// other. A miss returns kGLInvalidEnum converted to int, which callers must compare against in
// that form.
int GetShaderStageFromGL(uint32_t glStage)
{
    for (size_t i = 0; i < std::size(kShaderStages); ++i)
    {
        if (kShaderStages[i] == glStage)
            return static_cast<int>(i);
    }
    return static_cast<int>(kGLInvalidEnum);
}

uint32_t GetGLTopology(int topology) { return Lookup(kTopologies, topology); }

uint32_t GetGLReadBuffer(int buffer)
{
    switch (buffer)
    {
    case 0: return GL_NONE;
    case 1: return kGLInvalidEnum;
    case 2: return GL_BACK;
    // Values 3 to 10 select colour attachments 0 to 7; 5, for instance, gives GL_COLOR_ATTACHMENT0
    // + 2.
    default: return buffer >= 3 && buffer < 11 ? GL_COLOR_ATTACHMENT0 + static_cast<uint32_t>(buffer - 3) : kGLInvalidEnum;
    }
}

// The same mode gives different enums by mip presence: mode 1 is GL_LINEAR without mips and
// GL_LINEAR_MIPMAP_NEAREST with them.
uint32_t GetGLMinFilter(int mode, bool hasMips) { return hasMips ? Lookup(kMinFiltersMip, mode) : Lookup(kMinFilters, mode); }
uint32_t GetGLMagFilter(int mode) { return Lookup(kMagFilters, mode); }
uint32_t GetGLWrapMode(int mode) { return Lookup(kWrapModes, mode); }
uint32_t GetGLClearMask(int mask) { return Lookup(kClearMasks, mask); }
uint32_t GetGLCapability(int capability) { return Lookup(kCapabilities, capability); }
uint32_t GetGLMemoryBarrier(int barrier) { return Lookup(kMemoryBarriers, barrier); }
uint32_t GetGLSRGBDecode(int mode) { return Lookup(kSRGBDecode, mode); }
uint32_t GetGLBufferUsage(int usage) { return Lookup(kBufferUsages, usage); }

// Unlike the other lookups, a bad pattern falls back to the identity, so the result is never null
// and always points to four constant values.
const uint32_t* GetGLSwizzle(int pattern)
{
    return pattern >= 0 && pattern < 9 ? kSwizzles[pattern] : kSwizzles[4];
}

namespace
{
// Until the global API object and its translator exist, every row has no flags, and the three
// predicates below answer false.
uint32_t CurrentRowFlags(uint32_t row)
{
    if (gGLESApi == nullptr || gGLESApi->translator == nullptr)
        return 0;
    return gGLESApi->translator->GetFormatDesc(row).flags;
}
} // namespace

bool IsDepthStencilFormat(uint32_t row)
{
    const uint32_t flags = CurrentRowFlags(row);
    // Both bits are required, so depth-only row 30 and stencil-only row 32 do not qualify.
    return (flags & (kGLFormatDepth | kGLFormatStencil)) == (kGLFormatDepth | kGLFormatStencil);
}

bool IsFloatFormat(uint32_t row)
{
    // Goes by the row flags and accepts full and half floats alike. The packed R11F_G11F_B10F row
    // carries neither flag, so it answers false here.
    return (CurrentRowFlags(row) & (kGLFormatFloat | kGLFormatHalf)) != 0;
}

bool IsIntegerFormat(uint32_t row)
{
    return (CurrentRowFlags(row) & kGLFormatInteger) != 0;
}

// Precomputes the GL values for each render target, plus one switch that tells whether blending is
// needed at all. The engine state is kept alongside in out.source.
void ConvertBlendState(const GfxBlendState& state, GfxBlendStateGLES& out)
{
    out.source = state;
    // Separate per-target blending turns the switch on by itself, whatever the targets contain.
    bool enabled = (state.flags & GfxBlendState::kSeparateMRTBlend) != 0;
    for (int i = 0; i < kMaxRenderTargets; ++i)
    {
        const RenderTargetBlendState& rt = state.renderTargets[i];
        GfxBlendStateGLES::Target& t = out.targets[i];
        // The real factor and operation enums in the tables fit in 16 bits. An invalid index
        // leaves only the low 16 bits of kGLInvalidEnum, so compare with that truncated value.
        t.srcColor = static_cast<uint16_t>(GetGLBlendFactor(rt.srcBlend));
        t.dstColor = static_cast<uint16_t>(GetGLBlendFactor(rt.dstBlend));
        t.srcAlpha = static_cast<uint16_t>(GetGLBlendFactor(rt.srcBlendAlpha));
        t.dstAlpha = static_cast<uint16_t>(GetGLBlendFactor(rt.dstBlendAlpha));
        t.colorOp = static_cast<uint16_t>(GetGLBlendOp(rt.blendOp));
        t.alphaOp = static_cast<uint16_t>(GetGLBlendOp(rt.blendOpAlpha));
        const auto isMinMax = [](uint8_t op) { return op == kBlendOpMin || op == kBlendOpMax; };
        const auto isAdvanced = [](uint8_t op) { return op >= kBlendOpMultiply && op <= kBlendOpHSLLuminosity; };
        const bool minMax = isMinMax(rt.blendOp) || isMinMax(rt.blendOpAlpha);
        const bool advanced = isAdvanced(rt.blendOp) || isAdvanced(rt.blendOpAlpha);
        // Bit 0 marks min or max and bit 1 an advanced operation, in either the colour or the
        // alpha half. Min for colour with add for alpha gives 1.
        t.blendKind = static_cast<uint16_t>((minMax ? 1 : 0) | (advanced ? 2 : 0));
        // Source times one plus destination times zero just writes the source, so blending can
        // stay off. A target with all fields zero is not opaque in this sense, as factor 0 is
        // GL_ZERO for the source too.
        const bool opaque = t.srcColor == GL_ONE && t.dstColor == GL_ZERO && t.srcAlpha == GL_ONE && t.dstAlpha == GL_ZERO &&
                            t.colorOp == GL_FUNC_ADD && t.alphaOp == GL_FUNC_ADD;
        // One target that really blends is enough to enable it, but the loop still runs on because
        // every target needs its converted values.
        enabled = enabled || !opaque;
    }
    out.blendingEnabled = enabled;
}

// Translates functions and operations for front and back faces separately, as GL sets them per
// face. Anything else in the state is available through out.source only.
void ConvertStencilState(const GfxStencilState& state, GfxStencilStateGLES& out)
{
    out.source = state;
    out.frontFunc = static_cast<uint16_t>(GetGLCompareFunction(state.stencilFuncFront));
    out.frontPass = static_cast<uint16_t>(GetGLStencilOp(state.stencilPassOpFront));
    out.frontFail = static_cast<uint16_t>(GetGLStencilOp(state.stencilFailOpFront));
    out.frontZFail = static_cast<uint16_t>(GetGLStencilOp(state.stencilZFailOpFront));
    out.backFunc = static_cast<uint16_t>(GetGLCompareFunction(state.stencilFuncBack));
    out.backPass = static_cast<uint16_t>(GetGLStencilOp(state.stencilPassOpBack));
    out.backFail = static_cast<uint16_t>(GetGLStencilOp(state.stencilFailOpBack));
    out.backZFail = static_cast<uint16_t>(GetGLStencilOp(state.stencilZFailOpBack));
}
