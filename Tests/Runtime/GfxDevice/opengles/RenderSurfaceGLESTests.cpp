/*
 * Creates render surfaces of many kinds, looks at the GL objects and texture records behind them,
 * and checks that destroying the surfaces removes both. Storage depends on the description and on
 * the graphics capabilities, so one test changes the capabilities before it creates its surfaces.
 * Surfaces that share a texture also share a holder count, and the GL texture goes with the last
 * holder. Surfaces made outside the device's own creation calls are taken apart by hand in two
 * steps.
 */
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

using RenderSurfaceGLESTest = GfxDeviceGLESTest;

TEST_F(RenderSurfaceGLESTest, StorageFollowsTheSurfaceDescription)
{
    ASSERT_NE(Start(), nullptr);
    // A reference to the shared capabilities, not a copy: changing a field affects the surfaces
    // created after it, so the order of the creations below matters.
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool packed = caps.gles.hasPackedDepthStencil;
    caps.gles.hasPackedDepthStencil = false; // as on drivers that need a separate stencil buffer
    caps.gles.noStencilInDepthTexture = false;
    const int maxSamples = caps.maxSamples;

    // A placeholder colour surface: a shared count and a named texture record, but no storage.
    RenderSurfaceHandle placeholder = MakeColorTarget(8, 8, true, kSurfaceNoNativeStorage);
    // The record has a GL name but internal format 0, which tells a reserved texture from one with
    // storage.
    EXPECT_NE(AsGLES(placeholder)->sharedCount, nullptr);
    ASSERT_NE(TextureRecord(placeholder->textureID), nullptr);
    EXPECT_NE(TextureRecord(placeholder->textureID)->name, 0u);
    EXPECT_EQ(TextureRecord(placeholder->textureID)->internalFormat, 0u);
    EXPECT_EQ(AsGLES(placeholder)->renderbuffer, 0u);

    // No texture id: renderbuffers, with a separate 8-bit stencil for a depth-and-stencil format.
    RenderSurfaceHandle colorBuffer = MakeColorTarget(8, 8, false);
    // The last argument picks the depth format: 2 includes stencil and gets a second renderbuffer
    // here, 1 is depth only and gets none.
    RenderSurfaceHandle depthBuffer = MakeDepthTarget(8, 8, false, 2);
    RenderSurfaceHandle depth16 = MakeDepthTarget(8, 8, false, 1);
    EXPECT_TRUE(IsRenderbuffer(AsGLES(colorBuffer)->renderbuffer));
    EXPECT_TRUE(IsRenderbuffer(AsGLES(depthBuffer)->renderbuffer));
    EXPECT_TRUE(IsRenderbuffer(AsGLES(depthBuffer)->stencilRenderbuffer));
    EXPECT_EQ(AsGLES(depth16)->stencilRenderbuffer, 0u);
    // This driver packs depth and stencil in one renderbuffer, which then serves both attachments.
    caps.gles.hasPackedDepthStencil = packed;
    // Same arguments as depthBuffer, but created after the capability is restored, so the stencil
    // shares the depth renderbuffer and no separate one is made.
    RenderSurfaceHandle packedBuffer = MakeDepthTarget(8, 8, false, 2);
    EXPECT_EQ(AsGLES(packedBuffer)->stencilRenderbuffer, 0u);
    EXPECT_TRUE(Api().CheckFramebufferStatus(Framebuffers().GetOrCreateFramebuffer(Setup(colorBuffer, packedBuffer))));

    // A cube map reports six faces; a sample count above the limit is lowered to it.
    RenderSurfaceHandle cube = MakeColorTarget(8, 8, true, 0, 1, 4);
    EXPECT_EQ(TextureRecord(cube->textureID)->depth, 6);
    EXPECT_EQ(TextureRecord(cube->textureID)->dimension, 4);
    // Asks for twice the limit; with a limit of 4, a request for 8 has to come back as 4.
    RenderSurfaceHandle many = MakeColorTarget(8, 8, false, 0, maxSamples * 2);
    EXPECT_EQ(many->samples, maxSamples);

    // Depth textures compare only when single-sampled and asked to.
    RenderSurfaceHandle shadow = Device().CreateRenderDepthSurface(Device().CreateTextureID(), 8, 8, 1, 2, 1, kSurfaceDepthCompare);
    RenderSurfaceHandle multisampledShadow =
        Device().CreateRenderDepthSurface(Device().CreateTextureID(), 8, 8, 2, 2, 1, kSurfaceDepthCompare);
    // Both surfaces ask for comparison; only the sample count differs, 1 against 2.
    for (auto [surface, mode] : {std::pair{shadow, GL_COMPARE_REF_TO_TEXTURE}, std::pair{multisampledShadow, GL_NONE}})
    {
        // glGetTexParameteriv reads the texture bound at that moment, so each one is bound before
        // the query.
        Api().BindTexture(TextureRecord(surface->textureID)->name, 2);
        // -1 is no compare mode, so a query that writes nothing cannot pass for GL_NONE, which is
        // 0.
        GLint compare = -1;
        Api().glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
        EXPECT_EQ(compare, static_cast<GLint>(mode)) << surface->samples;
    }

    for (RenderSurfaceHandle surface : {placeholder, colorBuffer, depthBuffer, packedBuffer, depth16, cube, many, shadow, multisampledShadow})
        Device().DestroyRenderSurface(surface);
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderSurfaceGLESTest, SharedStorageOutlivesAllButItsLastHolder)
{
    ASSERT_NE(Start(), nullptr);
    RenderSurfaceHandle source = MakeColorTarget(8, 8);
    const TextureID aliasID = Device().CreateTextureID();
    RenderSurfaceHandle alias = Device().CreateRenderSurfaceAlias(aliasID, source);
    ASSERT_NE(TextureRecord(aliasID), nullptr);
    // Kept aside because the GL name is still needed after the records that hold it are gone.
    const GLuint name = TextureRecord(source->textureID)->name;
    EXPECT_EQ(TextureRecord(aliasID)->name, name);
    EXPECT_EQ(AsGLES(alias)->sharedCount, AsGLES(source)->sharedCount);
    // Source and alias are the two holders of one texture.
    EXPECT_EQ(AsGLES(source)->sharedCount->load(), 2);

    // Destroying the alias removes its own record and lowers the count from 2 to 1; the texture
    // and the source's record remain.
    Device().DestroyRenderSurface(alias);
    EXPECT_EQ(TextureRecord(aliasID), nullptr);
    EXPECT_TRUE(IsTexture(name));
    EXPECT_NE(TextureRecord(source->textureID), nullptr);
    // Copied first, since source must not be read once it is destroyed.
    const TextureID sourceID = source->textureID;
    Device().DestroyRenderSurface(source);
    EXPECT_EQ(TextureRecord(sourceID), nullptr);
    EXPECT_FALSE(IsTexture(name));
    EXPECT_TRUE(NoGLError());
}

TEST_F(RenderSurfaceGLESTest, ExternalAndPlaceholderSurfaces)
{
    ASSERT_NE(Start(), nullptr);
    // GL name 0 is no texture: it yields kTextureIDNone and must not add an entry to the map.
    const size_t registered = GetTextureIdMap()->Size();
    EXPECT_EQ(RegisterSurfaceGLTexture(nullptr, 0), kTextureIDNone);
    EXPECT_EQ(GetTextureIdMap()->Size(), registered);

    // A texture made outside the engine, wrapped as a display surface.
    GLuint texture = 0;
    Api().glGenTextures(1, &texture);
    const TextureID id = RegisterSurfaceGLTexture(nullptr, texture);
    ASSERT_NE(id, kTextureIDNone);
    EXPECT_EQ(TextureRecord(id)->name, texture);
    NativeSurfaceDesc desc;
    desc.width = 24;
    desc.height = 12;
    desc.backBuffer = 1;
    // Registration stored only an id and a name to work with; wrapping adds the size from desc and
    // the format row to the same record.
    RenderSurfaceGLES* external = CreateExternalSurfaceGL(Api(), nullptr, true, 2, id, 0, GL_RGBA8, 0, desc);
    EXPECT_EQ(external->formatRow, 3u);
    EXPECT_EQ(external->backBuffer, 1);
    EXPECT_EQ(TextureRecord(id)->width, 24);
    EXPECT_EQ(TextureRecord(id)->formatRow, 3u);

    RenderSurfaceGLES* placeholder = AllocDummySurface(false, desc);
    EXPECT_TRUE(IsNoStorageSurface(placeholder));
    EXPECT_EQ(placeholder->height, 12);
    EXPECT_EQ(placeholder->colorSurface, 0);
    // A setup whose only colour surface is a placeholder attaches nothing and writes no colour.
    RenderSurfaceHandle depth = MakeDepthTarget(24, 12);
    RenderSurfaceGLES* colorPlaceholder = AllocDummySurface(true, desc);
    Device().SetRenderTargets(Setup(colorPlaceholder, depth));
    Device().SetBlendState(Device().CreateBlendState(GfxBlendState{}));
    GLint mask[4] = {};
    Api().glGetIntegerv(GL_COLOR_WRITEMASK, mask);
    // Each of the four entries is 0 or 1, so a sum of 0 means that red, green, blue and alpha
    // writes are all off.
    EXPECT_EQ(mask[0] + mask[1] + mask[2] + mask[3], 0);
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    EXPECT_TRUE(Api().CheckFramebufferStatus(Framebuffers().GetBoundFramebuffer()));

    // The depth surface and the colour placeholder are still the current target, so the back
    // buffer takes over before they are destroyed.
    ActivateBackBuffer();
    Device().DestroyRenderSurface(depth);
    for (RenderSurfaceGLES* surface : {external, placeholder, colorPlaceholder})
    {
        // The GL side is released first, while the surface object still exists; only then is the
        // object itself freed.
        DestroyRenderSurfaceGL(Api(), surface);
        Device().DeallocRenderSurface(surface);
    }
    EXPECT_EQ(TextureRecord(id), nullptr);
    // The wrapped texture is deleted along with its surface, so the code that generated it must
    // not delete it again.
    EXPECT_FALSE(IsTexture(texture));
    EXPECT_TRUE(NoGLError());
}
