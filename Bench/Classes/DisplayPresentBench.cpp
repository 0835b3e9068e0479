/*
 * Times the last step of a frame twice, once through the display manager and once through
 * hand-written GL, so the difference shows what the manager adds. Four small registered functions
 * choose the sample count and target size and pass them to one of two shared loops. Both loops
 * build a DisplayScope first; the raw one then makes its own framebuffers on that scope's device.
 * No scene is drawn between iterations, so only the presenting work and the wait for the GPU are
 * timed.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Bench/Classes/DisplayBenchSupport.h"
#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/TavixView.h"
#include "Platform/GLContext/GLESPlatformContext.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Textures/ScreenManager.h"

// The end of a 640 x 1136 frame through the display manager (resolve or final copy of the off-screen
// target, discards, copy to the context's surface and swap) against a raw GL loop doing the same GL work
// with everything bound once; both wait for the GPU each frame. Two configurations: a 320 x 568 target
// scaled to the screen, and four samples resolved at the screen's size.
namespace
{
using display_bench::DisplayScope;
using display_bench::kHeight;
using display_bench::kWidth;

// The same GL objects and calls, made and bound by hand.
class RawScope
{
public:
    // Builds a screen-sized colour buffer and a separate render target. More than one sample gives
    // a multisampled renderbuffer, resolved by a blit; 0 or 1 gives a texture, because that path
    // scales the image by sampling it in a shader. The device's GL context must be current here,
    // in Present and in the destructor.
    RawScope(GfxDeviceGLES& device, int samples, int renderWidth, int renderHeight) : api(device.GetApi())
    {
        width = renderWidth;
        height = renderHeight;
        api.glGenRenderbuffers(1, &systemColor);
        api.glBindRenderbuffer(GL_RENDERBUFFER, systemColor);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        api.glGenFramebuffers(1, &systemFramebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, systemFramebuffer);
        api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, systemColor);
        // Only the name is made here: the depth storage waits for the branch below, since its
        // sample count must match the colour attachment's for the framebuffer to be complete.
        api.glGenRenderbuffers(1, &depth);
        api.glBindRenderbuffer(GL_RENDERBUFFER, depth);
        api.glGenFramebuffers(1, &renderFramebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer);
        if (samples > 1)
        {
            api.glGenRenderbuffers(1, &msaaColor);
            api.glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
            api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
            api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
            // Binding msaaColor replaced the depth buffer as the current renderbuffer, so it is
            // bound again before its storage is set.
            api.glBindRenderbuffer(GL_RENDERBUFFER, depth);
            api.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, 0x88F0, width, height);
        }
        else
        {
            api.glGenTextures(1, &target);
            api.glBindTexture(GL_TEXTURE_2D, target);
            // The default minifying filter expects mipmaps; with level 0 alone the texture would
            // be incomplete and would not sample as intended.
            api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
            api.glBindRenderbuffer(GL_RENDERBUFFER, depth);
            api.glRenderbufferStorage(GL_RENDERBUFFER, 0x88F0, width, height);
            program = MakeBlitProgram();
            // Holds no attributes, as the vertex shader works from gl_VertexID; binding it keeps
            // the draw independent of arrays enabled elsewhere.
            api.glGenVertexArrays(1, &vertexArray);
        }
        // renderFramebuffer is still bound from before the branch, so this one call serves both
        // configurations.
        api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        // The clear colour stays set in the context, and the glClear in Present relies on it.
        api.glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        api.glClear(GL_COLOR_BUFFER_BIT);
    }
    ~RawScope()
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        for (GLuint* framebuffer : {&systemFramebuffer, &renderFramebuffer})
            api.glDeleteFramebuffers(1, framebuffer);
        // msaaColor stays zero in the texture configuration, just as target, program and
        // vertexArray stay zero in the multisampled one.
        for (GLuint* renderbuffer : {&systemColor, &depth, &msaaColor})
            if (*renderbuffer != 0)
                api.glDeleteRenderbuffers(1, renderbuffer);
        if (target != 0)
            api.glDeleteTextures(1, &target);
        if (program != 0)
            api.glDeleteProgram(program);
        if (vertexArray != 0)
            api.glDeleteVertexArrays(1, &vertexArray);
    }

    // One frame's end: resolve or scaled copy into the screen's buffer, discards, copy to the surface.
    void Present(GLContextHandle context)
    {
        // Colour must stay first: all + 1 with a count of 2 then names depth and stencil alone,
        // leaving the colour to be copied.
        const GLenum all[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        // A nonzero msaaColor is what marks the multisampled configuration.
        if (msaaColor != 0)
        {
            api.glBindFramebuffer(GL_READ_FRAMEBUFFER, renderFramebuffer);
            api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, systemFramebuffer);
            // A multisample resolve cannot scale, so both rectangles are equal. It fills the
            // screen's buffer only when the target has the screen's size, as the four-sample
            // benchmark passes.
            api.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            // Must follow the blit, because the contents are undefined once invalidated.
            api.glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 3, all);
        }
        else
        {
            api.glBindFramebuffer(GL_FRAMEBUFFER, systemFramebuffer);
            // The target may be smaller than the screen, so the viewport is set to the
            // destination's size, not to width and height.
            api.glViewport(0, 0, kWidth, kHeight);
            api.glClear(GL_COLOR_BUFFER_BIT);
            api.glUseProgram(program);
            api.glBindVertexArray(vertexArray);
            api.glBindTexture(GL_TEXTURE_2D, target);
            api.glDrawArrays(GL_TRIANGLES, 0, 3);
            api.glBindFramebuffer(GL_FRAMEBUFFER, renderFramebuffer);
            api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 3, all);
        }
        api.glBindFramebuffer(GL_FRAMEBUFFER, systemFramebuffer);
        api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, all + 1);
        api.glBindFramebuffer(GL_READ_FRAMEBUFFER, systemFramebuffer);
        api.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        api.glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        GLContextPresent(context);
    }

private:
    GLuint MakeBlitProgram()
    {
        // One oversized triangle covers the screen without a vertex buffer. Vertex ids 0, 1 and 2
        // give p = (0,0), (2,0) and (0,2), so the corners land at (-1,-1), (3,-1) and (-1,3), and
        // uv runs from 0 to 1 across the visible part.
        const char* vertex = "#version 300 es\nuniform vec4 s; out vec2 uv; void main(){ vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
                             " uv = p * s.zw + s.xy; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }";
        const char* fragment = "#version 300 es\nprecision mediump float; uniform sampler2D t; in vec2 uv; out vec4 c;"
                               " void main(){ c = vec4(texture(t, uv).rgb, 1.0); }";
        const GLuint made = api.glCreateProgram();
        for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}})
        {
            const GLuint shader = api.glCreateShader(kind);
            api.glShaderSource(shader, 1, &source, nullptr);
            api.glCompileShader(shader);
            api.glAttachShader(made, shader);
            // The shader is still attached, so this only marks it; GL frees it when the program is
            // deleted.
            api.glDeleteShader(shader);
        }
        api.glLinkProgram(made);
        // glUniform4fv writes to the program in use, so this has to come first. The sampler is
        // left at its default, unit 0.
        api.glUseProgram(made);
        // Offset (0,0) in xy and scale (1,1) in zw, so uv equals p.
        const float identity[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        api.glUniform4fv(api.glGetUniformLocation(made, "s"), 1, identity);
        return made;
    }

    // Borrowed from the device, which must outlive this object.
    GLESApiLayer& api;
    int width = 0, height = 0;
    GLuint systemColor = 0, systemFramebuffer = 0, renderFramebuffer = 0, depth = 0, msaaColor = 0, target = 0;
    GLuint program = 0, vertexArray = 0;
};

void DisplayPresent(benchmark::State& state, int samples, int renderWidth, int renderHeight)
{
    DisplayScope scope(samples, renderWidth, renderHeight);
    // The order matters: surface is tested before it is read, and it is null whenever the device
    // is.
    if (scope.device == nullptr || scope.surface == nullptr || scope.surface->systemFramebuffer == 0)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    for (auto _ : state)
    {
        DisplayManager::Instance().Present();
        // Inside the timed loop on purpose: without the wait, an iteration could end with GPU work
        // still queued.
        scope.device->Finish();
    }
    state.SetItemsProcessed(state.iterations());
}

void RawPresent(benchmark::State& state, int samples, int renderWidth, int renderHeight)
{
    // The device only provides the context and the entry points; the loop itself is raw GL.
    DisplayScope scope(0, -1, -1);
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    {
        // The inner block destroys these objects while the device and its context still exist.
        RawScope raw(*scope.device, samples, renderWidth, renderHeight);
        const GLContextHandle context = ShellMainDisplayContextGLES();
        for (auto _ : state)
        {
            raw.Present(context);
            scope.device->GetApi().glFinish();
        }
    }
    // Comes after the block because both the loop and RawScope's destructor change GL bindings
    // without going through the device.
    scope.device->InvalidateState();
    state.SetItemsProcessed(state.iterations());
}

void BM_DisplayPresentOffScreen(benchmark::State& state)
{
    // Half of 640 x 1136 is 320 x 568, so the image is doubled in each direction on its way to the
    // screen.
    DisplayPresent(state, 0, kWidth / 2, kHeight / 2);
}
BENCHMARK(BM_DisplayPresentOffScreen)->Unit(benchmark::kMicrosecond);

void BM_RawPresentOffScreen(benchmark::State& state)
{
    RawPresent(state, 0, kWidth / 2, kHeight / 2);
}
BENCHMARK(BM_RawPresentOffScreen)->Unit(benchmark::kMicrosecond);

void BM_DisplayPresentFourSamples(benchmark::State& state)
{
    DisplayPresent(state, 4, -1, -1);
}
BENCHMARK(BM_DisplayPresentFourSamples)->Unit(benchmark::kMicrosecond);

void BM_RawPresentFourSamples(benchmark::State& state)
{
    // The sizes are written out, unlike the -1 passed to the display manager's row, because
    // RawScope hands them straight to GL as storage sizes.
    RawPresent(state, 4, kWidth, kHeight);
}
BENCHMARK(BM_RawPresentFourSamples)->Unit(benchmark::kMicrosecond);
} // namespace
