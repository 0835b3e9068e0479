/*
 * Times 512 state set-ups per iteration, 8 materials with 64 objects each, once through the
 * caching methods of GLESApiLayer and once through its raw gl entry points. Both benchmarks work
 * on one GLBench, built on the first call to Bench(), which owns the context and the GL objects.
 * They walk materials and objects in the same order and derive each state from the material index,
 * so the two rates compare like for like. No draw is issued: only the cost of setting state is
 * measured.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "Platform/GLContext/GLESPlatformContext.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// A material-sorted frame as the device core issues it: every object sets its whole pipeline state
// (program, blend and depth enables, culling, stencil, four textures, its vertex buffer), but objects
// of one material repeat all of it except the vertex buffer. Through the state cache, against the
// same sequence of raw GL calls, on Mesa's llvmpipe.
namespace
{
constexpr int kMaterials = 8;
constexpr int kObjectsPerMaterial = 64;
constexpr int kTextures = 4;

// Lives as a function-local static, so the context and its objects are shared by all runs and torn
// down at process exit. When ready is false no GL object was created and the arrays still hold
// zeros.
struct GLBench
{
    GLESApiLayer api;
    ContextRegistryGLES registry;
    bool ready = false;
    GLuint programs[kMaterials] = {};
    GLuint textures[kMaterials * kTextures] = {};
    GLuint buffers[kObjectsPerMaterial] = {};
    GfxStencilState stencil[2];

    GLBench()
    {
        // The last argument 0 keeps a value already present in the environment. Both variables are
        // set before the context is created, since Mesa reads them while it starts up.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        GLESContextLevel level = kGLESContextES30;
        ready = InitGLESDeviceContext(api, registry, level);
        if (!ready)
            return;
        // The eight programs share one source but are separate GL objects, so going from one
        // material to the next is a real program change.
        const char* vs = "#version 300 es\nvoid main(){gl_Position=vec4(0.0);}\n";
        const char* fs = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main(){c=vec4(1.0);}\n";
        for (GLuint& program : programs)
        {
            program = api.glCreateProgram();
            for (auto [type, source] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}})
            {
                const GLuint shader = api.glCreateShader(type);
                api.glShaderSource(shader, 1, &source, nullptr);
                api.glCompileShader(shader);
                api.glAttachShader(program, shader);
                // An attached shader is only marked for deletion here. GL frees it once its
                // program is deleted, so the destructor has only programs to delete.
                api.glDeleteShader(shader);
            }
            api.glLinkProgram(program);
        }
        api.glGenTextures(kMaterials * kTextures, textures);
        for (GLuint texture : textures)
        {
            api.glBindTexture(GL_TEXTURE_2D, texture);
            api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
        }
        api.glGenBuffers(kObjectsPerMaterial, buffers);
        for (GLuint buffer : buffers)
        {
            // glGenBuffers only reserves names; the first bind creates the buffer object. The null
            // data pointer allocates 256 bytes without filling them.
            api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            api.glBufferData(GL_ARRAY_BUFFER, 256, nullptr, GL_STATIC_DRAW);
        }
        stencil[1].stencilEnable = 1;
        stencil[1].stencilFuncFront = kFuncEqual;
        registry.MakeCurrent(api, kGLMainContext);
    }
    ~GLBench()
    {
        // The GL objects have to go while their context still exists, so this block precedes
        // ShellDestroyGLContexts, which also runs after a failed start.
        if (ready)
        {
            for (GLuint program : programs)
                api.glDeleteProgram(program);
            api.glDeleteTextures(kMaterials * kTextures, textures);
            api.glDeleteBuffers(kObjectsPerMaterial, buffers);
        }
        ShellDestroyGLContexts();
    }
};

GLBench& Bench()
{
    static GLBench bench;
    return bench;
}

void BM_GLStateCache(benchmark::State& state)
{
    GLBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApiLayer& api = b.api;
    for (auto _ : state)
    {
        for (int m = 0; m < kMaterials; ++m)
        {
            // Material 5, for example, enables blending (5 & 1 is 1), uses cull mode 5 % 3 = 2,
            // stencil[1] and textures 20 to 23. Its 64 objects repeat all of that and differ only
            // in the buffer.
            for (int o = 0; o < kObjectsPerMaterial; ++o)
            {
                api.UseProgram(b.programs[m], false);
                if (m & 1)
                    api.Enable(kGLCapBlend);
                else
                    api.Disable(kGLCapBlend);
                api.Enable(kGLCapDepthTest);
                api.SetCullMode(m % 3);
                api.SetStencilState(&b.stencil[m & 1], 1);
                for (int t = 0; t < kTextures; ++t)
                    api.BindTextureOnUnit(t, b.textures[m * kTextures + t], 2);
                api.BindBuffer(b.buffers[o], 1);
            }
        }
        api.Submit(0);
    }
    // Counts objects, not GL calls, so the reported rate is set-ups of whole objects per second,
    // as in the raw loop.
    state.SetItemsProcessed(state.iterations() * kMaterials * kObjectsPerMaterial);
}
BENCHMARK(BM_GLStateCache);

void BM_GLRawCalls(benchmark::State& state)
{
    GLBench& b = Bench();
    if (!b.ready)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GLESApiLayer& api = b.api;
    for (auto _ : state)
    {
        for (int m = 0; m < kMaterials; ++m)
        {
            for (int o = 0; o < kObjectsPerMaterial; ++o)
            {
                api.glUseProgram(b.programs[m]);
                if (m & 1)
                    api.glEnable(GL_BLEND);
                else
                    api.glDisable(GL_BLEND);
                api.glEnable(GL_DEPTH_TEST);
                // Mirrors the cull mode passed to SetCullMode: 0 turns culling off, 1 culls front
                // faces and 2 back faces. Materials 0 to 7 give 0, 1, 2, 0, 1, 2, 0, 1.
                const int cull = m % 3;
                if (cull == 0)
                    api.glDisable(GL_CULL_FACE);
                else
                {
                    api.glCullFace(cull == 1 ? GL_FRONT : GL_BACK);
                    api.glEnable(GL_CULL_FACE);
                }
                const GfxStencilState& s = b.stencil[m & 1];
                if (s.stencilEnable)
                    api.glEnable(GL_STENCIL_TEST);
                else
                    api.glDisable(GL_STENCIL_TEST);
                // Only the front function follows the stencil state. The back function stays
                // GL_ALWAYS and all operations stay GL_KEEP, while glStencilMask sets the write
                // mask of both faces.
                api.glStencilFuncSeparate(GL_FRONT, s.stencilFuncFront == kFuncEqual ? GL_EQUAL : GL_ALWAYS, 1, s.readMask);
                api.glStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP);
                api.glStencilFuncSeparate(GL_BACK, GL_ALWAYS, 1, s.readMask);
                api.glStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP);
                api.glStencilMask(s.writeMask);
                for (int t = 0; t < kTextures; ++t)
                {
                    // glBindTexture acts on the active unit, so the unit has to be selected before
                    // each bind; four textures cost eight calls per object.
                    api.glActiveTexture(GL_TEXTURE0 + t);
                    api.glBindTexture(GL_TEXTURE_2D, b.textures[m * kTextures + t]);
                }
                api.glBindBuffer(GL_COPY_WRITE_BUFFER, b.buffers[o]);
            }
        }
        // glFlush does not wait for the commands to complete, so the loop times issuing them.
        api.glFlush();
    }
    state.SetItemsProcessed(state.iterations() * kMaterials * kObjectsPerMaterial);
}
BENCHMARK(BM_GLRawCalls);
} // namespace
