#include <thread>

#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestFixture.h"

using GLStateCacheTests = GLESTest;

TEST_F(GLStateCacheTests, ResetPutsGLIntoTheStartState)
{
    StartOrFail(kGLESContextES30);
    EXPECT_TRUE(Api().stateCacheValid);
    EXPECT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    for (int unit = 0; unit < Caps().maxTextureUnits; ++unit)
    {
        Api().glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), 0) << unit;
    }
    Api().glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(Api().glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(Api().glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(Get(GL_CULL_FACE_MODE), GL_BACK);
    EXPECT_EQ(Get(GL_FRONT_FACE), GL_CW);
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_FALSE);
    EXPECT_EQ(Api().glIsEnabled(GL_DITHER), GL_TRUE);
    EXPECT_EQ(Get(GL_UNPACK_ALIGNMENT), 1);
    EXPECT_EQ(Get(GL_PACK_ALIGNMENT), 1);
    EXPECT_EQ(Get(GL_FRAMEBUFFER_BINDING), 0);
    // The pbuffer's framebuffer 0 is complete.
    EXPECT_EQ(Api().glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Program point size and seamless cube maps are not ES enables: none was issued.
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
}

TEST_F(GLStateCacheTests, DesktopOnlyEnablesAreNotIssuedOnES)
{
    UseArguments({"-force-desktop-glcontext"});
    StartOrFail(kGLESContextES30);
    EXPECT_TRUE(Caps().gles.hasSeamlessCubemap); // the option turns it on, the reset enabled it
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
    for (int capability : {kGLCapProgramPointSize, kGLCapSeamlessCubemap, kGLCapLineSmooth, kGLCapMultisample,
                           kGLCapPolygonOffsetLine})
    {
        Api().Enable(capability);
        Api().Disable(capability);
        EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__)) << capability;
    }
    Api().Enable(kGLCapScissorTest);
    EXPECT_EQ(Api().glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
}

TEST_F(GLStateCacheTests, SettersSkipWhatIsInPlace)
{
    StartOrFail(kGLESContextES30);
    // GL changed behind the cache: a setter whose value the cache holds does not reach GL.
    Api().Enable(kGLCapBlend);
    Api().glDisable(GL_BLEND);
    Api().Enable(kGLCapBlend);
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_FALSE);
    Api().Disable(kGLCapBlend);
    Api().Enable(kGLCapBlend);
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_TRUE);

    // The same texture name with another dimension on the same unit is skipped.
    GLuint textures[2] = {};
    Api().glGenTextures(2, textures);
    Api().BindTextureOnUnit(3, textures[0], 2);
    EXPECT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[0]));
    Api().BindTexture(textures[0], 4);
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_CUBE_MAP), 0);
    Api().BindTexture(textures[1], 2);
    EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures[1]));

    // While the cache is invalid every call reaches GL.
    Api().stateCacheValid = false;
    Api().glDisable(GL_BLEND);
    Api().Enable(kGLCapBlend);
    EXPECT_EQ(Api().glIsEnabled(GL_BLEND), GL_TRUE);
    Api().stateCacheValid = true;
    Api().glDeleteTextures(2, textures);
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
}

TEST_F(GLStateCacheTests, StencilStateIsAppliedAgainAfterAReset)
{
    StartOrFail(kGLESContextES30);
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    stencil.stencilFuncFront = kFuncEqual;
    stencil.stencilPassOpFront = kStencilOpReplace;
    stencil.writeMask = 0x0F;
    Api().SetStencilState(&stencil, 7);
    EXPECT_EQ(Api().glIsEnabled(GL_STENCIL_TEST), GL_TRUE);
    EXPECT_EQ(Get(GL_STENCIL_REF), 7);
    EXPECT_EQ(Get(GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_EQ(Get(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
    EXPECT_EQ(Get(GL_STENCIL_WRITEMASK), 0x0F);

    m_Registry->MakeCurrent(Api(), kGLMainContext); // resets GL's stencil state
    EXPECT_EQ(Api().glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
    EXPECT_EQ(Get(GL_STENCIL_FUNC), GL_ALWAYS);
    Api().SetStencilState(&stencil, 7); // the same record and reference as before the reset
    EXPECT_EQ(Api().glIsEnabled(GL_STENCIL_TEST), GL_TRUE);
    EXPECT_EQ(Get(GL_STENCIL_REF), 7);
    EXPECT_EQ(Get(GL_STENCIL_FUNC), GL_EQUAL);
}

TEST_F(GLStateCacheTests, BuffersBindThroughTheUploadTarget)
{
    StartOrFail(kGLESContextES30);
    ASSERT_FALSE(Caps().gles.bindBuffersToOwnTarget);
    GLuint buffers[2] = {};
    Api().glGenBuffers(2, buffers);
    EXPECT_EQ(Api().BindBuffer(buffers[0], 0), static_cast<GLenum>(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(Get(GL_COPY_WRITE_BUFFER_BINDING), static_cast<GLint>(buffers[0]));
    EXPECT_EQ(Get(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
    EXPECT_EQ(Api().boundBuffers[0], kGLInvalidBinding); // entry 0 untouched since the reset
    Api().UnbindBuffer(0);
    EXPECT_EQ(Get(GL_COPY_WRITE_BUFFER_BINDING), 0);

    Api().BindElementArrayBuffer(buffers[1]);
    EXPECT_EQ(Get(GL_ELEMENT_ARRAY_BUFFER_BINDING), static_cast<GLint>(buffers[1]));
    Api().BindUniformBuffer(2, buffers[0]);
    GLint bound = -1;
    Api().glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 2, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(buffers[0]));
    Api().BindUniformBuffer(64, buffers[0]); // past the cached bindings: ignored
    Api().glDeleteBuffers(2, buffers);
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
}

TEST_F(GLStateCacheTests, ClearsAndAlphaOnlyClears)
{
    StartOrFail(kGLESContextES30);
    const float red[4] = {1, 0, 0, 1};
    Api().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, red, 1.0f, 0, false);
    uint8_t pixel[4] = {};
    Api().glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);

    const float half[4] = {0, 1, 0, 0.5f};
    Api().Clear(GL_COLOR_BUFFER_BIT, half, 1.0f, 0, true); // alpha only: red stays
    Api().glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_NEAR(pixel[3], 128, 1);
    // The layer's table has no boolean query; the test takes it from the library.
    const auto getBooleanv = reinterpret_cast<void (*)(GLenum, GLboolean*)>(ResolveGLFunction("glGetBooleanv"));
    ASSERT_NE(getBooleanv, nullptr);
    GLboolean mask[4] = {};
    getBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);

    // No bits: no GL call at all, not even the colour-mask change.
    Api().glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    Api().Clear(0, red, 1.0f, 0, true);
    getBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && !mask[1] && mask[2] && !mask[3]);
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));
}

namespace
{
GLuint CompileProgram(GLESApiLayer& api)
{
    const char* vs = "#version 300 es\nlayout(location=0) in vec2 p;\nvoid main(){gl_Position=vec4(p,0.0,1.0);}\n";
    const char* fs = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main(){c=vec4(0.0,0.0,1.0,1.0);}\n";
    const GLuint program = api.glCreateProgram();
    for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}})
    {
        const GLuint shader = api.glCreateShader(type);
        api.glShaderSource(shader, 1, &source, nullptr);
        api.glCompileShader(shader);
        api.glAttachShader(program, shader);
        api.glDeleteShader(shader);
    }
    api.glLinkProgram(program);
    GLint linked = 0;
    api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked != 0 ? program : 0;
}
} // namespace

TEST_F(GLStateCacheTests, DrawsThroughTheCachedVertexInput)
{
    StartOrFail(kGLESContextES30);
    ASSERT_TRUE(Caps().gles.hasBaseVertex);
    const GLuint program = CompileProgram(Api());
    ASSERT_NE(program, 0u);
    Api().UseProgram(program, false);
    Api().SetCullMode(0);
    Api().Disable(kGLCapDepthTest);

    // Six vertices: a triangle far off screen, then one over the whole surface.
    const float vertices[] = {5, 5, 6, 5, 5, 6, -1, -1, 3, -1, -1, 3};
    const uint16_t indices[] = {0, 1, 2};
    GLuint buffers[2] = {};
    Api().glGenBuffers(2, buffers);
    Api().glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    Api().glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
    Api().BindElementArrayBuffer(buffers[1]);
    Api().glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
    Api().VertexAttribPointer(0, buffers[0], 0, 2, 0, 8, 0);
    EXPECT_EQ(Api().enabledVertexAttribs, 1u);

    const float black[4] = {0, 0, 0, 1};
    uint8_t pixel[4] = {};
    const auto centre = [&] {
        Api().glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return pixel[2];
    };
    Api().Clear(GL_COLOR_BUFFER_BIT, black, 1, 0, false);
    Api().DrawElements(0, 0, 3, 0, 1); // the off-screen triangle
    EXPECT_EQ(centre(), 0);
    Api().DrawElements(0, 0, 3, 3, 1); // base vertex 3: the covering one
    EXPECT_EQ(centre(), 255);

    Api().Clear(GL_COLOR_BUFFER_BIT, black, 1, 0, false);
    Api().DrawArrays(0, 3, 3, 1);
    EXPECT_EQ(centre(), 255);

    // Without base vertices the base vertex is dropped: the off-screen triangle again.
    Caps().gles.hasBaseVertex = false;
    Api().Clear(GL_COLOR_BUFFER_BIT, black, 1, 0, false);
    Api().DrawElements(0, 0, 3, 3, 1);
    EXPECT_EQ(centre(), 0);
    Caps().gles.hasBaseVertex = true;

    // Instanced draws of one instance use the plain entry point; more use the instanced one.
    Api().Clear(GL_COLOR_BUFFER_BIT, black, 1, 0, false);
    Api().DrawArrays(0, 3, 3, 4);
    EXPECT_EQ(centre(), 255);
    EXPECT_TRUE(CheckGLError(Api(), nullptr, __FILE__, __LINE__));

    // A program flagged as tessellating draws patches, which this program cannot: GL says so. Checked
    // builds report it at the call, naming the call; others leave it queued.
    Api().UseProgram(program, true);
    {
        LogCapture log;
        Api().DrawArrays(0, 3, 3, 1);
#if TAVIX_GL_CHECKS
        EXPECT_EQ(log.CountContaining("glDrawArrays(primitive, first, count): GL_INVALID_OPERATION"), 1u);
        EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
#else
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(Api().glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
#endif
    }

    Api().UseProgram(0, false);
    Api().glDeleteProgram(program);
    Api().glDeleteBuffers(2, buffers);
}

// --- context records and the platform hooks ---

TEST_F(GLStateCacheTests, ContextRecordsPerContext)
{
    StartOrFail(kGLESContextES30);
    ContextRecordGLES* main = m_Registry->GetMainRecord();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->handle, kGLMainContext);
    EXPECT_EQ(m_Registry->GetCurrentRecord(), main);
    EXPECT_EQ(main->vertexArray.name, 0u); // no vertex array objects at ES 3.0
    EXPECT_EQ(main->vertexArray.context, ~0ull);
    EXPECT_EQ(m_Registry->GetCurrentVertexArray().name, 0u);

    // A second context in the same share group gets its own record; the main one stays first.
    const GLContextHandle other = GLContextCreate(GLContextDesc{}, GetGLESMasterContext());
    ASSERT_NE(other, 0u);
    ASSERT_TRUE(GLContextMakeCurrent(other));
    ContextRecordGLES* second = m_Registry->MakeCurrent(Api(), other);
    EXPECT_NE(second, main);
    EXPECT_EQ(Api().context, static_cast<GLContextID>(other));
    EXPECT_EQ(m_Registry->GetRecordCount(), 2u);
    EXPECT_EQ(m_Registry->GetMainRecord(), main);
    EXPECT_EQ(m_Registry->MakeCurrent(Api(), other), second); // already current: still a reset
    EXPECT_TRUE(Api().stateCacheValid);

    // Handle 1 returns the main record even though another context is current.
    EXPECT_EQ(m_Registry->MakeCurrent(Api(), kGLMainContext), main);
    m_Registry->ReleaseContextObjects();
    EXPECT_EQ(m_Registry->GetCurrentRecord(), nullptr);
    EXPECT_EQ(m_Registry->MakeCurrent(Api(), other), second);

    ASSERT_TRUE(ShellMakeCurrentContext(ShellMainDisplayContextGLES()));
    GLContextDestroy(other);
}

TEST_F(GLStateCacheTests, ES31ContextRecordsKeepTheirVertexArrays)
{
    StartOrFail(kGLESContextES31);
    const GLContextObject vertexArray = m_Registry->GetCurrentVertexArray();
    EXPECT_NE(vertexArray.name, 0u);
    EXPECT_EQ(vertexArray.context, Api().context);
    EXPECT_TRUE(Api().IsVertexArray(vertexArray));
    // A vertex array object of another context is never bound here.
    EXPECT_FALSE(Api().IsVertexArray(GLContextObject{vertexArray.name, 0x1234}));
    // Lost objects are made anew on the next reset.
    Api().glDeleteVertexArrays(1, &vertexArray.name);
    m_Registry->MakeCurrent(Api(), kGLMainContext);
    const GLContextObject fresh = m_Registry->GetCurrentVertexArray();
    EXPECT_TRUE(Api().IsVertexArray(fresh));
    EXPECT_EQ(Get(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(fresh.name));
}

TEST_F(GLStateCacheTests, PlatformHooksHandTheContextBetweenThreads)
{
    StartOrFail(kGLESContextES30);
    const GLContextHandle display = ShellMainDisplayContextGLES();
    EXPECT_EQ(GetGLESPlatformCurrentContext(), display);
    EXPECT_TRUE(IsGLESPlatformStateValid());
    bool recreate = true;
    EXPECT_TRUE(HandleGLESPlatformInvalidState(recreate));
    EXPECT_FALSE(recreate);

    ReleaseGLESPlatformContext();
    EXPECT_EQ(GetGLESPlatformCurrentContext(), 0u);
    EXPECT_EQ(GetCurrentGLESContextOrSentinel(), kGLNoContext);
    GLContextHandle seen = 0;
    std::thread worker([&] {
        AcquireGLESPlatformContext();
        seen = GetGLESPlatformCurrentContext();
        ReleaseGLESPlatformContext();
    });
    worker.join();
    EXPECT_EQ(seen, display);
    EXPECT_TRUE(AcquireGLESPlatformContext());
    EXPECT_EQ(GetGLESPlatformCurrentContext(), display);
    PresentGLESPlatformFrame();
}

TEST(GLContextTests, SurfacelessContextHasNoDefaultFramebuffer)
{
    UseHeadlessMesa();
    GLContextDesc desc;
    desc.pbufferSurface = false;
    const GLContextHandle context = GLContextCreate(desc, 0);
    ASSERT_NE(context, 0u);
    ASSERT_TRUE(GLContextMakeCurrent(context));
    const auto checkStatus = reinterpret_cast<GLenum (*)(GLenum)>(ResolveGLFunction("glCheckFramebufferStatus"));
    ASSERT_NE(checkStatus, nullptr);
    EXPECT_EQ(checkStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_UNDEFINED));
    EXPECT_FALSE(GLContextHasSurface(context));
    desc.pbufferSurface = true;
    const GLContextHandle withSurface = GLContextCreate(desc, 0);
    ASSERT_NE(withSurface, 0u);
    EXPECT_TRUE(GLContextHasSurface(withSurface));
    GLContextDestroy(withSurface);
    EXPECT_FALSE(GLContextHasSurface(withSurface));
    GLContextDestroy(context);
    EXPECT_EQ(GLContextGetCurrent(), 0u);
    GLContextDestroy(context); // a second destroy is harmless
    EXPECT_FALSE(GLContextMakeCurrent(context));
}
