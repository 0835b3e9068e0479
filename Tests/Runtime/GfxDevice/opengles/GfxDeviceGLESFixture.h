/*
 * Brings the GLES device up and down around a test and gives the tests shortcuts for driving it,
 * reading pixels back and asking GL about its objects. SetUp only selects a factory and an API;
 * the test calls Start itself, so it can still change the context defaults before the device
 * exists. Device, Api and the helpers built on them dereference m_Device, which is null until
 * Start succeeds. Pixels come back as four bytes each, red first, and Near compares them with a
 * tolerance.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/opengles/GLESTestFixture.h"

using Pixel = std::array<uint8_t, 4>;

// The GLES device as the engine builds it: the factory installed, the ES 3 API selected, created and
// installed by InitializeGfxDevice on Mesa's llvmpipe (64x64 pbuffer window); destroyed after each test.
class GfxDeviceGLESTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { UseHeadlessMesa(); }

    void SetUp() override { SelectDevice(); }

    // The factory and API the device starts with; a suite at another context level installs its own.
    virtual void SelectDevice()
    {
        // Runs ahead of Start, which builds the device from whatever is selected here.
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
    }

    void TearDown() override
    {
        // The device goes first, while the settings it was built from still stand. The rest is
        // process-wide, so it goes back to its defaults here; otherwise the next test would
        // inherit, say, a context width of -1. This also runs when Start failed or the test has
        // already destroyed the device.
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        SetGLContextDefaults(GLContextDesc{});
        SetupCommandLine(0, nullptr);
        GetGraphicsCaps() = GraphicsCaps{};
    }

    GfxDeviceGLES* Start()
    {
        // The capture spans only the creation, so m_InitLog holds just the start-up messages. A
        // failed start gives null, which the cast passes on, so tests check the result before
        // using Device.
        ConsoleCapture console;
        GfxDevice* device = InitializeGfxDevice(0);
        m_InitLog = console.Text();
        m_Device = static_cast<GfxDeviceGLES*>(device);
        return m_Device;
    }

    GfxDeviceGLES& Device() { return *m_Device; }
    // Binds the back buffer's surfaces (mip 0, no face, slice 0).
    void ActivateBackBuffer()
    {
        RenderSurfaceHandle color = Device().GetBackBufferColorSurface();
        SetRenderTargetsFromSurfaces(Device(), 1, &color, Device().GetBackBufferDepthSurface(), 0, -1, 0, 0);
    }
    GLESApiLayer& Api() { return m_Device->GetApi(); }
    FramebufferStateGLES& Framebuffers() { return *m_Device->GetContextRecord(); }

    GLint Get(GLenum name)
    {
        // GL writes nothing when it rejects the name, so -1 marks a failed query, where 0 could
        // pass for a real binding.
        GLint value = -1;
        Api().glGetIntegerv(name, &value);
        return value;
    }
    static float GetFloat(GLenum name)
    {
        using GetFloatv = void (*)(GLenum, GLfloat*);
        // Here -1 also covers an entry point that could not be resolved.
        GLfloat value = -1.0f;
        if (const auto function = reinterpret_cast<GetFloatv>(ResolveGLFunction("glGetFloatv")))
            function(name, &value);
        return value;
    }
    // Object queries the layer has no entry points for, from the process's GL symbols.
    static bool IsGLObject(const char* query, GLuint name)
    {
        using IsFunction = GLboolean (*)(GLuint);
        const auto function = reinterpret_cast<IsFunction>(ResolveGLFunction(query));
        // An unresolved query reads as false, the same as a missing object. GL also answers false
        // for a name that was generated but never bound.
        return function != nullptr && function(name) == GL_TRUE;
    }
    static bool IsTexture(GLuint name) { return IsGLObject("glIsTexture", name); }
    static bool IsRenderbuffer(GLuint name) { return IsGLObject("glIsRenderbuffer", name); }
    static bool IsFramebuffer(GLuint name) { return IsGLObject("glIsFramebuffer", name); }
    static bool IsBuffer(GLuint name) { return IsGLObject("glIsBuffer", name); }

    bool NoGLError() { return CheckGLError(Api(), nullptr, __FILE__, __LINE__); }

    // The current target's pixels through the device, bottom row first.
    std::vector<Pixel> Read(int x, int y, int width, int height)
    {
        // At least one pixel is needed, because pixels[0] is taken. Rows are packed without gaps,
        // so (x, y) within the block is element y * width + x; a 64x64 read is 4096 pixels or
        // 16384 bytes. A failed capture marks the test as failed but still returns the vector.
        std::vector<Pixel> pixels(static_cast<size_t>(width * height));
        EXPECT_TRUE(Device().CaptureScreenshot(x, y, width, height, pixels[0].data()));
        return pixels;
    }
    Pixel ReadOne(int x, int y) { return Read(x, y, 1, 1)[0]; }

    // A sampled colour render texture (ARGB32) or, with texture false, a renderbuffer-only one.
    RenderSurfaceHandle MakeColorTarget(int width, int height, bool texture = true, uint32_t flags = 0, int samples = 1,
                                        int dimension = 2)
    {
        const TextureID id = texture ? Device().CreateTextureID() : kTextureIDNone;
        return Device().CreateRenderColorSurface(id, width, height, samples, 1, dimension, 0, flags);
    }
    RenderSurfaceHandle MakeDepthTarget(int width, int height, bool texture = false, int depthFormat = 2)
    {
        const TextureID id = texture ? Device().CreateTextureID() : kTextureIDNone;
        return Device().CreateRenderDepthSurface(id, width, height, 1, 2, depthFormat, 0);
    }
    static GfxRenderTargetSetup Setup(RenderSurfaceHandle color, RenderSurfaceHandle depth, int mip = 0)
    {
        GfxRenderTargetSetup setup;
        InitRenderTargetSetupGLES(setup, color, depth);
        // Written after the initialiser, so the caller's mip level is the one that stands.
        setup.mipLevel = mip;
        return setup;
    }
    static const GLESTexture* TextureRecord(TextureID id)
    {
        // Null means either that there is no id map or that the id is not registered in it.
        return GetTextureIdMap() != nullptr ? GetTextureIdMap()->LookupAs<GLESTexture>(id) : nullptr;
    }

    // The 2D texture as shaders see it (filters, swizzles and decoding applied): each texel centre
    // sampled into an RGBA8 target of the texture's size, rows bottom first. Raw GL around the device;
    // the device's state is invalidated afterwards.
    std::vector<Pixel> SampleTexture(TextureID id, int width, int height)
    {
        // One triangle covers the target without a vertex buffer: ids 0, 1 and 2 give p = (0,0),
        // (2,0) and (0,2), so the corners are (-1,-1), (3,-1) and (-1,3). Both shaders need an ES
        // 3 context.
        const char* vertex = "#version 300 es\nvoid main(){ vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
                             " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }";
        // gl_FragCoord lies at pixel centres: in a target 32 wide the first column samples at 0.5
        // / 32, the centre of texel 0.
        const char* fragment = "#version 300 es\nprecision mediump float; uniform sampler2D t; uniform vec2 size; out vec4 c;"
                               " void main(){ c = texture(t, gl_FragCoord.xy / size); }";
        GLESApiLayer& api = Api();
        const GLuint program = api.glCreateProgram();
        for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
        {
            const GLuint shader = api.glCreateShader(kind);
            api.glShaderSource(shader, 1, &source, nullptr);
            api.glCompileShader(shader);
            api.glAttachShader(program, shader);
            // Deleting an attached shader only flags it; it goes when the program is deleted.
            api.glDeleteShader(shader);
        }
        api.glLinkProgram(program);
        GLint linked = 0;
        api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, 1);

        GLuint target = 0, framebuffer = 0, vertexArray = 0;
        api.glGenTextures(1, &target);
        api.glActiveTexture(GL_TEXTURE1);
        api.glBindTexture(GL_TEXTURE_2D, target);
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        api.glActiveTexture(GL_TEXTURE0);
        // The id must belong to a registered 2D texture, since the record is dereferenced
        // unchecked. It is bound on unit 0, which the sampler reads; the target was bound on unit
        // 1.
        api.glBindTexture(GL_TEXTURE_2D, TextureRecord(id)->name);
        api.glGenVertexArrays(1, &vertexArray);
        api.glBindVertexArray(vertexArray);
        api.glUseProgram(program);
        api.glUniform1i(api.glGetUniformLocation(program, "t"), 0);
        const float size[2] = {static_cast<float>(width), static_cast<float>(height)};
        api.glUniform2fv(api.glGetUniformLocation(program, "size"), 1, size);
        // Culling left on by earlier device state could drop the triangle.
        api.glDisable(GL_CULL_FACE);
        api.glDisable(GL_DEPTH_TEST);
        api.glViewport(0, 0, width, height);
        api.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<Pixel> pixels(static_cast<size_t>(width * height));
        api.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels[0].data());
        // Deleting the bound vertex array, framebuffer and texture sets those bindings back to 0,
        // so what the device has recorded no longer matches GL until its state is invalidated.
        api.glDeleteVertexArrays(1, &vertexArray);
        api.glDeleteFramebuffers(1, &framebuffer);
        api.glDeleteTextures(1, &target);
        api.glDeleteProgram(program);
        Device().InvalidateState();
        return pixels;
    }
    // Not owned: DestroyGfxDevice ends the device, and the pointer is stale from then until the
    // next Start.
    GfxDeviceGLES* m_Device = nullptr;
    std::string m_InitLog;
};

// The bytes are promoted to int before the tolerance is added, so nothing wraps at 255. An
// expected 128 with tolerance 2 accepts 126 to 130, in all four channels, alpha included.
inline bool Near(const Pixel& pixel, const Pixel& expected, int tolerance = 2)
{
    for (int i = 0; i < 4; ++i)
    {
        if (pixel[i] + tolerance < expected[i] || pixel[i] > expected[i] + tolerance)
            return false;
    }
    return true;
}
