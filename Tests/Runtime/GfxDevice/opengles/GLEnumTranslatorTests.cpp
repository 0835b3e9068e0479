/*
 * Checks the lookups that turn the engine's format, state and enum indices into GL values. The
 * first tests fill a GraphicsCaps by hand, pass it to Build and read table rows back, so they need
 * no GL context; the blend and stencil test calls the free conversion functions without a
 * translator. Rows and many enums are expected as literal numbers, so a reordered table fails here
 * just like a wrong value. The last test starts a real ES 3 context and lets the driver judge the
 * rows by allocating and filling a small texture with them.
 */
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestFixture.h"

// Caps records built by hand describe contexts Mesa does not offer (ES 2 without storage, BGRA-only
// swizzle); the formats of the running context are checked against the driver itself below.
namespace
{
// Sets four fields and leaves the rest at the GraphicsCaps defaults. A test that depends on
// another capability has to set it on the returned copy before calling Build.
GraphicsCaps ES2Caps(bool srgb, bool storage)
{
    GraphicsCaps caps;
    caps.glesContextLevel = kGLESContextES20;
    caps.hasSRGBReadWrite = srgb;
    caps.gles.hasTextureStorage = storage;
    return caps;
}
} // namespace

TEST(GLEnumTranslatorTests, ES2WithoutStorageUsesUnsizedSRGB)
{
    GLEnumTranslator translator;
    translator.Build(ES2Caps(true, false));
    const uint32_t row = translator.GetTextureFormatRow(4, true);
    EXPECT_EQ(row, 4u);
    // ES 2 requires glTexImage2D's internal format and format to be the same enum, so without
    // storage both columns of the row hold the unsized sRGB value.
    EXPECT_EQ(translator.GetFormatDesc(row).internalFormat, 0x8C42u); // GL_SRGB_ALPHA
    EXPECT_EQ(translator.GetFormatDesc(row).externalFormat, 0x8C42u);
    EXPECT_EQ(translator.GetFormatDesc(row).flags, 0u);
    EXPECT_EQ(translator.GetFormatDesc(55).internalFormat, 0x8D64u); // ETC1 at level 1
    EXPECT_EQ(translator.GetFormatDesc(55).blockSize, 16u);
    // The OES half-float enum has a different value from ES 3's GL_HALF_FLOAT, so the two cannot
    // stand in for each other.
    EXPECT_EQ(translator.GetFormatDesc(19).type, static_cast<uint32_t>(GL_HALF_FLOAT_OES));
    // Without separate read and draw framebuffers both bindings use GL_FRAMEBUFFER.
    EXPECT_EQ(translator.GetFramebufferTarget(0), static_cast<uint32_t>(GL_FRAMEBUFFER));
    EXPECT_EQ(translator.GetFramebufferTarget(1), static_cast<uint32_t>(GL_FRAMEBUFFER));
    EXPECT_EQ(translator.GetTextureTarget(3), kGLInvalidEnum); // no 3D textures
    EXPECT_EQ(translator.GetObjectLabelType(0), 0x9151u);    // the EXT label names
    EXPECT_EQ(translator.GetObjectLabelType(7), static_cast<uint32_t>(GL_TEXTURE));

    // A second Build on the same translator must replace the earlier tables: with sRGB support
    // gone, row 4 changes to plain GL_RGBA.
    translator.Build(ES2Caps(false, false));
    EXPECT_EQ(translator.GetFormatDesc(4).externalFormat, static_cast<uint32_t>(GL_RGBA));
}

TEST(GLEnumTranslatorTests, BGRAOnlySwizzleMode)
{
    GraphicsCaps caps = ES2Caps(false, true);
    caps.gles.textureSwizzleMode = 1;
    GLEnumTranslator translator;
    translator.Build(caps);
    // glTexStorage2D takes sized formats only, so the internal format is the sized enum while the
    // external format, used for uploads, stays unsized.
    EXPECT_EQ(translator.GetTextureFormatDesc(14, false).internalFormat, 0x93A1u); // GL_BGRA8 with storage
    EXPECT_EQ(translator.GetTextureFormatDesc(14, false).externalFormat, 0x80E1u); // GL_BGRA
    // The alpha format keeps GL_ALPHA in this mode. The ES 3 context in the driver test gets GL_R8
    // and a swizzle instead.
    EXPECT_EQ(translator.GetTextureFormatDesc(1, false).internalFormat, static_cast<uint32_t>(GL_ALPHA));
}

TEST(GLEnumTranslatorTests, ValuesFromAssetsAreRangeChecked)
{
    GLEnumTranslator translator;
    translator.Build(ES2Caps(true, true));
    // Out of range gives the invalid row (all zero) or the marker, never a read past a table.
    for (int format : {-1, 62, 255, 100000})
    {
        // Row 0 is the shared invalid row. The driver test relies on its zero internal format to
        // skip formats that have no row. The -1 matters as much as the large values, since an
        // upper bound alone would let it index in front of the table.
        EXPECT_EQ(translator.GetTextureFormatRow(format, false), 0u) << format;
        EXPECT_EQ(translator.GetTextureFormatDesc(format, true).internalFormat, 0u) << format;
    }
    for (int format : {-5, 23, 200})
        EXPECT_EQ(translator.GetRenderTextureFormatRow(format, false), 0u) << format;
    EXPECT_EQ(translator.GetRenderTextureFormatRow(21, false), 0u); // a format with no row
    EXPECT_EQ(translator.GetFormatDesc(79).internalFormat, 0u);
    EXPECT_EQ(translator.GetDepthFormatRow(3), 0u);
    EXPECT_EQ(translator.GetBufferTarget(10), kGLInvalidEnum);
    EXPECT_EQ(translator.GetVertexType(-1), kGLInvalidEnum);
    EXPECT_EQ(GetGLCompareFunction(9), kGLInvalidEnum);
    EXPECT_EQ(GetGLCompareFunction(255), kGLInvalidEnum);
    EXPECT_EQ(GetGLStencilOp(8), kGLInvalidEnum);
    EXPECT_EQ(GetGLBlendFactor(11), kGLInvalidEnum);
    EXPECT_EQ(GetGLBlendOp(36), kGLInvalidEnum);
    EXPECT_EQ(GetGLBlendOp(-1), kGLInvalidEnum);
    EXPECT_EQ(GetGLCapability(17), kGLInvalidEnum);
    // Callers index into the returned swizzle, so a bad index has to give a usable entry and not
    // the marker: 9 falls back to entry 4.
    EXPECT_EQ(GetGLSwizzle(9), GetGLSwizzle(4));
    // In range, the tables as given.
    EXPECT_EQ(GetGLCompareFunction(0), static_cast<uint32_t>(GL_ALWAYS));
    EXPECT_EQ(GetGLCompareFunction(4), static_cast<uint32_t>(GL_LEQUAL));
    EXPECT_EQ(GetGLStencilOp(7), static_cast<uint32_t>(GL_DECR_WRAP));
    EXPECT_EQ(GetGLBlendFactor(10), static_cast<uint32_t>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(GetGLBlendOp(12), kGLInvalidEnum); // logical operations have no ES form
    EXPECT_EQ(GetGLBlendOp(35), 0x92B0u);
    EXPECT_EQ(GetGLTopology(2), kGLInvalidEnum);
    EXPECT_EQ(GetGLReadBuffer(10), static_cast<uint32_t>(GL_COLOR_ATTACHMENT7));
    EXPECT_EQ(GetGLReadBuffer(11), kGLInvalidEnum);
    EXPECT_EQ(GetShaderStageFromGL(GL_FRAGMENT_SHADER), 4);
    EXPECT_EQ(GetShaderStageFromGL(0x1234), static_cast<int>(kGLInvalidEnum));
    // Mode 2 needs the second argument: with it the result is a mipmapped filter, without it the
    // marker, not a quiet change to some other filter.
    EXPECT_EQ(GetGLMinFilter(2, false), kGLInvalidEnum);
    EXPECT_EQ(GetGLMinFilter(2, true), static_cast<uint32_t>(GL_LINEAR_MIPMAP_LINEAR));
}

TEST(GLEnumTranslatorTests, SRGBTwinsAndInternalFormatRows)
{
    // In these pairs the sRGB row directly follows its linear row, as 43 and 44 do. A row without
    // a twin returns itself, as 12 does, so the result can be used without a check.
    EXPECT_EQ(GetSRGBTwinRow(1), 2u);
    EXPECT_EQ(GetSRGBTwinRow(43), 44u);
    EXPECT_EQ(GetSRGBTwinRow(61), 62u);
    EXPECT_EQ(GetSRGBTwinRow(77), 78u);
    EXPECT_EQ(GetSRGBTwinRow(12), 12u);
    GraphicsCaps caps = ES2Caps(true, true);
    // The helper fixes the level at ES 2, so it has to be raised before Build for the ES 3 tables.
    caps.glesContextLevel = kGLESContextES30;
    caps.gles.hasPackedDepthStencil = true;
    GLEnumTranslator translator;
    translator.Build(caps);
    // The reverse lookup, from a GL enum to a row. Row 3 is both the RGBA8 row and the fallback
    // for an unknown enum such as 0x12345, so getting 3 does not prove that the format was
    // recognised.
    EXPECT_EQ(translator.GetRowForInternalFormat(GL_RGBA8), 3u);
    EXPECT_EQ(translator.GetRowForInternalFormat(0x8054), 3u);
    EXPECT_EQ(translator.GetRowForInternalFormat(GL_DEPTH24_STENCIL8), 31u);
    EXPECT_EQ(translator.GetRowForInternalFormat(GL_R16F), 19u);
    EXPECT_EQ(translator.GetRowForInternalFormat(GL_R8), 3u);
    EXPECT_EQ(translator.GetRowForInternalFormat(GL_RGB565), 15u);
    EXPECT_EQ(translator.GetRowForInternalFormat(GL_COMPRESSED_RGBA8_ETC2_EAC), 61u);
    EXPECT_EQ(translator.GetRowForInternalFormat(0x12345), 3u);
}

TEST(GLEnumTranslatorTests, BlendAndStencilConversion)
{
    GfxBlendState opaque;
    // This record is reused by the conversions below, so ConvertBlendState has to overwrite old
    // results: the separate-blend case leaves blendingEnabled true, and the first entry of the
    // case table then expects false.
    GfxBlendStateGLES gl{};
    ConvertBlendState(opaque, gl);
    EXPECT_FALSE(gl.blendingEnabled);
    EXPECT_EQ(gl.targets[0].srcColor, GL_ONE);
    EXPECT_EQ(gl.targets[0].blendKind, 0);

    GfxBlendState separate;
    // The flag alone turns blending on, although the targets still hold their default state.
    separate.flags = GfxBlendState::kSeparateMRTBlend;
    ConvertBlendState(separate, gl);
    EXPECT_TRUE(gl.blendingEnabled);

    struct Case
    {
        uint8_t colorOp, alphaOp;
        uint16_t kind;
    };
    // In these cases the kind adds up from two parts: Min or Max in either operation gives 1,
    // Multiply or Screen gives 2, and Screen with Min gives 2 + 1 = 3.
    const Case kinds[] = {{kBlendOpAdd, kBlendOpAdd, 0}, {kBlendOpMin, kBlendOpAdd, 1}, {kBlendOpAdd, kBlendOpMax, 1},
                          {kBlendOpMultiply, kBlendOpAdd, 2}, {kBlendOpScreen, kBlendOpMin, 3}};
    for (const Case& c : kinds)
    {
        GfxBlendState state;
        // Only target 3 changes, with targets 0 to 2 left at their defaults, so a conversion that
        // took blendingEnabled from the first target alone would fail here.
        state.renderTargets[3].blendOp = c.colorOp;
        state.renderTargets[3].blendOpAlpha = c.alphaOp;
        ConvertBlendState(state, gl);
        EXPECT_EQ(gl.targets[3].blendKind, c.kind) << int(c.colorOp) << " " << int(c.alphaOp);
        EXPECT_EQ(gl.blendingEnabled, c.kind != 0);
    }

    GfxBlendState alpha;
    alpha.renderTargets[0].srcBlend = kBlendSrcAlpha;
    alpha.renderTargets[0].dstBlend = kBlendOneMinusSrcAlpha;
    alpha.renderTargets[1].srcBlend = 200; // damaged: the invalid marker, which GL rejects
    ConvertBlendState(alpha, gl);
    EXPECT_TRUE(gl.blendingEnabled);
    EXPECT_EQ(gl.targets[0].dstColor, GL_ONE_MINUS_SRC_ALPHA);
    // The converted record stores enums in 16 bits, so the marker has to be narrowed the same way
    // before comparing.
    EXPECT_EQ(gl.targets[1].srcColor, static_cast<uint16_t>(kGLInvalidEnum));

    GfxStencilState stencil;
    // Front and back get different fields, so mixing up the faces would show. The back function is
    // not set and must come out as GL_ALWAYS.
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpReplace;
    stencil.stencilZFailOpBack = kStencilOpIncrWrap;
    GfxStencilStateGLES glStencil{};
    ConvertStencilState(stencil, glStencil);
    EXPECT_EQ(glStencil.frontFunc, GL_EQUAL);
    EXPECT_EQ(glStencil.frontPass, GL_REPLACE);
    EXPECT_EQ(glStencil.backZFail, GL_INCR_WRAP);
    EXPECT_EQ(glStencil.backFunc, GL_ALWAYS);
}

using GLEnumTranslatorDriverTests = GLESTest;

// Every uncompressed row of a supported texture format must be accepted by the driver as it stands.
TEST_F(GLEnumTranslatorDriverTests, SupportedFormatsAllocateOnMesa)
{
    StartOrFail(kGLESContextES30);
    const GLEnumTranslator& translator = *Api().translator;
    // The ES 3 context's BGRA and alpha rows.
    const GLFormatDesc& bgra = translator.GetTextureFormatDesc(14, false);
    EXPECT_EQ(bgra.internalFormat, static_cast<uint32_t>(GL_RGBA8));
    EXPECT_EQ(bgra.externalFormat, static_cast<uint32_t>(GL_RGBA));
    // BGRA bytes uploaded as RGBA put blue into the red channel. Swizzle 6 makes a red read fetch
    // the blue channel, which holds the real red.
    EXPECT_EQ(bgra.swizzle, 6u);
    EXPECT_EQ(GetGLSwizzle(6)[0], static_cast<uint32_t>(GL_BLUE));
    const GLFormatDesc& alpha = translator.GetTextureFormatDesc(1, false);
    EXPECT_EQ(alpha.internalFormat, static_cast<uint32_t>(GL_R8));
    // The single stored channel is red, so component 3, alpha, has to read from it.
    EXPECT_EQ(GetGLSwizzle(alpha.swizzle)[3], static_cast<uint32_t>(GL_RED));
    EXPECT_EQ(translator.GetFormatDesc(55).internalFormat, static_cast<uint32_t>(GL_COMPRESSED_RGB8_ETC2));
    EXPECT_EQ(translator.GetFormatDesc(55).blockSize, 16u);
    EXPECT_EQ(translator.GetFramebufferTarget(1), static_cast<uint32_t>(GL_READ_FRAMEBUFFER));
    EXPECT_TRUE(IsDepthStencilFormat(31));
    EXPECT_FALSE(IsDepthStencilFormat(30));
    EXPECT_TRUE(IsFloatFormat(21));
    EXPECT_TRUE(IsIntegerFormat(27));

    int checked = 0;
    for (int format = 0; format < kTextureFormatCount; ++format)
    {
        const GLFormatDesc& desc = translator.GetTextureFormatDesc(format, false);
        // Compressed formats are left out because glTexSubImage2D cannot upload their blocks.
        if (!Caps().textureFormatSupported[format] || (desc.flags & kGLFormatCompressed) != 0 || desc.internalFormat == 0)
            continue;
        for (bool srgb : {false, true})
        {
            const GLFormatDesc& row = translator.GetTextureFormatDesc(format, srgb);
            GLuint texture = 0;
            Api().glGenTextures(1, &texture);
            Api().BindTexture(texture, 2);
            Api().glTexStorage2D(GL_TEXTURE_2D, 1, row.internalFormat, 4, 4);
            // Sixteen texels of at most 16 bytes, the size of four 32-bit floats, so 256 bytes
            // cover any uncompressed format.
            std::vector<uint8_t> pixels(16 * 16, 0);
            Api().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, row.externalFormat, row.type, pixels.data());
            EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__)) << "format " << format << " srgb " << srgb;
            // The state cache skips a bind whose name it already holds. Unbinding through the
            // layer first keeps it from skipping the next texture's bind when glGenTextures hands
            // out the freed name again.
            Api().BindTexture(0, 2);
            Api().glDeleteTextures(1, &texture);
            ++checked;
        }
    }
    // Guards against a loop that skips everything. A format adds two checks, linear and sRGB, so
    // at least eleven formats must have got through.
    EXPECT_GT(checked, 20);
}
