// Render textures against their floors:
// - the temporary pool in a steady frame (20 GetTempBuffer / ReleaseTempBuffer pairs of five sizes, then
//   the per-frame collection; no device, so no device work) against a linear search of nine-int
//   records that marks and unmarks the same entries;
// - SetActive switching between two 64 x 64 render textures and the back buffer, each followed by a
//   clear that binds it, against glBindFramebuffer + glViewport + the same clear;
// - CreateSurfaces / Release of a 512 x 512 target with a 24-bit depth buffer (bound and cleared once)
//   against raw texture, renderbuffer and framebuffer creation, binding, clearing and deletion.
// The device benchmarks run on Mesa's llvmpipe and end every iteration with glFinish.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kRequestsPerFrame = 20;
// Requests pick a size by i % 5, so the 20 requests of a frame ask for each size four times.
constexpr int kSizes[5] = {64, 128, 256, 512, 1024};

// Registers the classes for the benchmark that opens no device scope. The library may enter a
// benchmark function several times, so the lookup makes later calls do nothing. Registration comes
// first, then type initialisation, then the callbacks.
void EnsureObjectModel()
{
    if (GetTypeRegistry().TypeRecordForClassID(89) == nullptr)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
    }
}

void BM_TempBufferPoolSteadyFrame(benchmark::State& state)
{
    EnsureObjectModel();
    TempBufferPool pool;
    std::array<RenderTexture*, kRequestsPerFrame> lent{};
    for (auto _ : state)
    {
        // All 20 textures are held at once, so the pool cannot serve two requests of one frame
        // with the same texture and must own four of each size. From the second frame on, the
        // released ones can be lent again.
        for (int i = 0; i < kRequestsPerFrame; ++i)
            lent[i] = pool.GetTempBuffer(kSizes[i % 5], kSizes[i % 5], 2, 0, 0, 1, 0, 1);
        for (RenderTexture* texture : lent)
            pool.ReleaseTempBuffer(texture);
        pool.GarbageCollect(TempBufferPool::kFrameMaxAge);
    }
    // The first frame makes exactly 20 textures. If a later frame failed to reuse even one, the
    // count would be 21 or more and the timing would no longer describe a steady frame.
    if (pool.GetCreatedCount() != kRequestsPerFrame)
        state.SkipWithError("the pool made textures after the first frame");
    pool.Cleanup();
    state.SetItemsProcessed(state.iterations() * kRequestsPerFrame);
}
BENCHMARK(BM_TempBufferPoolSteadyFrame);

// The floor: records of nine ints searched linearly, taken and given back.
void BM_LinearSearchNineIntRecords(benchmark::State& state)
{
    struct Record
    {
        std::array<int32_t, 9> fields;
        bool lent;
    };
    std::vector<Record> records;
    for (int i = 0; i < kRequestsPerFrame; ++i)
        records.push_back(Record{{2, 0, 2, 0, 0, 1, 0, kSizes[i % 5], kSizes[i % 5]}, false});
    std::array<Record*, kRequestsPerFrame> taken{};
    for (auto _ : state)
    {
        for (int i = 0; i < kRequestsPerFrame; ++i)
        {
            // The values must stand in the same order as in the stored records, because array
            // equality compares them position by position.
            const std::array<int32_t, 9> wanted = {2, 0, 2, 0, 0, 1, 0, kSizes[i % 5], kSizes[i % 5]};
            for (Record& record : records)
            {
                // The lent test lets equal records serve several requests: request 5 also wants
                // 64, passes the taken record 0 and stops at record 5. Request i therefore visits
                // i + 1 records, which makes 210 visits in a frame.
                if (!record.lent && record.fields == wanted)
                {
                    record.lent = true;
                    // The pointer stays valid because the vector no longer grows once the loop has
                    // started.
                    taken[i] = &record;
                    break;
                }
            }
        }
        // Each slot is filled by now, since there is one matching record for each request.
        // Clearing the marks restores the state the next frame expects.
        for (Record* record : taken)
            record->lent = false;
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kRequestsPerFrame);
}
BENCHMARK(BM_LinearSearchNineIntRecords);

// The size is set before the load step runs. The caller owns the texture and must free it with
// DestroyAndFreeObject.
RenderTexture* MakeTarget(int size)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->SetWidth(size);
    texture->SetHeight(size);
    texture->OnAfterLoad(4);
    return texture;
}

void BM_SetActiveSwitching(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *scope.device;
    // The null entry stands for the back buffer. With three different entries in a cycle, each
    // SetActive call changes the target, also from the last entry to the first of the next
    // iteration.
    RenderTexture* targets[3] = {MakeTarget(64), MakeTarget(64), nullptr};
    for (auto _ : state)
    {
        for (RenderTexture* target : targets)
        {
            RenderTexture::SetActive(target, 0, -1, 0, 0);
            device.Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        }
        device.Finish();
    }
    // The loop ends on the back buffer, so neither texture is the active target when it is freed.
    // The null entry has nothing to free.
    for (RenderTexture* target : targets)
    {
        if (target != nullptr)
            DestroyAndFreeObject(target);
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_SetActiveSwitching);

void BM_RawBindFramebufferSwitching(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    // Only two framebuffer names are generated. The third stays 0 from the initialiser, which is
    // OpenGL's name for the default framebuffer, and gives the raw loop its back buffer.
    GLuint textures[2] = {}, depth[2] = {}, framebuffers[3] = {};
    api.glGenTextures(2, textures);
    api.glGenRenderbuffers(2, depth);
    api.glGenFramebuffers(2, framebuffers);
    for (int i = 0; i < 2; ++i)
    {
        api.glBindTexture(GL_TEXTURE_2D, textures[i]);
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 64, 64);
        api.glBindRenderbuffer(GL_RENDERBUFFER, depth[i]);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, 64, 64);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
        api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth[i]);
    }
    const int sizes[3] = {64, 64, 64};
    // The clear colour is context state and persists, so setting it once serves each clear in the
    // loop.
    api.glClearColor(0, 0, 0, 1);
    for (auto _ : state)
    {
        for (int i = 0; i < 3; ++i)
        {
            api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
            api.glViewport(0, 0, sizes[i], sizes[i]);
            api.glClear(GL_COLOR_BUFFER_BIT);
        }
        api.glFinish();
    }
    api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Framebuffers go before their attachments, so that no framebuffer still refers to a
    // renderbuffer or texture when it is deleted.
    api.glDeleteFramebuffers(2, framebuffers);
    api.glDeleteRenderbuffers(2, depth);
    api.glDeleteTextures(2, textures);
    // The raw calls changed bindings, viewport and clear colour without the device's knowledge, so
    // what it remembers of the context must be dropped before it is used again.
    scope.device->InvalidateState();
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_RawBindFramebufferSwitching);

// Shared by the engine and raw versions, so both allocate and clear the same number of pixels.
constexpr int kCreateSize = 512;

void BM_CreateSurfacesAndRelease(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GfxDeviceGLES& device = *scope.device;
    // One object serves all iterations. Release gives up its surfaces and the next CreateSurfaces
    // makes them anew, so the object's own creation is not timed.
    RenderTexture* texture = MakeTarget(kCreateSize);
    for (auto _ : state)
    {
        texture->CreateSurfaces();
        RenderTexture::SetActive(texture, 0, -1, 0, 0);
        // Combining the two flags gives an integer, hence the cast back to the enum. Clearing both
        // planes touches the colour and the depth surface.
        device.Clear(static_cast<GfxClearFlags>(kGfxClearColor | kGfxClearDepth), ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
        // Switching to the back buffer first means the surfaces are not released while they are
        // the active target.
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        texture->Release();
        device.Finish();
    }
    DestroyAndFreeObject(texture);
}
BENCHMARK(BM_CreateSurfacesAndRelease);

void BM_RawCreateAndDeleteTarget(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    api.glClearColor(0, 0, 0, 1);
    for (auto _ : state)
    {
        GLuint texture = 0, depth = 0, framebuffer = 0;
        api.glGenTextures(1, &texture);
        api.glBindTexture(GL_TEXTURE_2D, texture);
        // Storage made by glTexStorage2D is immutable and cannot be allocated again for the same
        // texture, so each iteration needs a new texture name.
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, kCreateSize, kCreateSize);
        api.glGenRenderbuffers(1, &depth);
        api.glBindRenderbuffer(GL_RENDERBUFFER, depth);
        api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kCreateSize, kCreateSize);
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        api.glViewport(0, 0, kCreateSize, kCreateSize);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The framebuffer is unbound before it and its attachments are deleted, as the engine
        // version leaves its target before Release.
        api.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        api.glDeleteFramebuffers(1, &framebuffer);
        api.glDeleteRenderbuffers(1, &depth);
        api.glDeleteTextures(1, &texture);
        // The finish comes after the deletions, so their cost falls into the same iteration.
        api.glFinish();
    }
    scope.device->InvalidateState();
}
BENCHMARK(BM_RawCreateAndDeleteTarget);
} // namespace
