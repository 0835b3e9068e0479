#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "Bench/Common/BenchGLESDevice.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/AsyncUploadRingBuffer.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/GLTextureSettings.h"

// 64 MiB of RGBA32 textures (256 of 256 x 256) streamed from one resource file: through the upload
// manager in 2 ms slices (the worst slice, the time in steps and the time blocked on reads are
// reported as counters), against pread of the same ranges and raw glTexImage2D. Each run ends with
// glFinish. Waiting on the oldest read, as the blocking wait does, makes the reader and the uploader
// take turns: a step issues reads only after its uploads, and the reader, faster than the uploads,
// has drained its queue by then. A run costs about the reads plus the uploads plus a wake-up per
// step; in the frame loop the reads land between frames instead.
namespace
{
constexpr int kTextureCount = 256;
constexpr int kEdge = 256;
constexpr size_t kTextureBytes = size_t(kEdge) * kEdge * 4;

struct ResourceFile
{
    ResourceFile()
    {
        path = "/tmp/tavix-bench-async-upload-" + std::to_string(getpid()) + ".res";
        std::vector<uint8_t> block(kTextureBytes);
        FILE* file = std::fopen(path.c_str(), "wb");
        for (int t = 0; t < kTextureCount; ++t)
        {
            std::fill(block.begin(), block.end(), static_cast<uint8_t>(t));
            std::fwrite(block.data(), 1, block.size(), file);
        }
        std::fclose(file);
    }
    ~ResourceFile() { std::remove(path.c_str()); }
    std::string path;
};

struct Managers
{
    Managers()
    {
        if (GetAsyncReadManager() == nullptr)
        {
            CreateAsyncReadManager();
            ownsReader = true;
        }
        ownsUploads = GetAsyncUploadManager() == nullptr;
        CreateAsyncUploadManager();
    }
    ~Managers()
    {
        if (ownsUploads)
            DestroyAsyncUploadManager();
        if (ownsReader)
            DestroyAsyncReadManager();
    }
    bool ownsReader = false;
    bool ownsUploads = false;
};

void BM_StreamTexturesThroughUploadManager(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    ResourceFile file;
    Managers managers;
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    TextureDeviceBridge& bridge = *GetTextureDeviceBridge();
    std::vector<uint32_t> ids;
    for (int t = 0; t < kTextureCount; ++t)
        ids.push_back(bridge.CreateTextureID());
    const int bufferSizeMB = static_cast<int>(state.range(0));
    double worstSliceMs = 0.0, stepTotalMs = 0.0, waitTotalMs = 0.0;
    int64_t steps = 0;
    for (auto _ : state)
    {
        std::vector<AsyncUploadHandle> handles;
        for (int t = 0; t < kTextureCount; ++t)
        {
            AsyncUploadRequest& request = *manager.GetFreeRequest();
            request.textureID = ids[t];
            request.imageSize = kTextureBytes;
            request.imageCount = 1;
            request.width = request.height = request.deviceWidth = request.deviceHeight = kEdge;
            request.format = kTexFormatRGBA32;
            request.packed = 1u | (uint32_t(kTexDim2D) << AsyncUploadBits::kDimensionShift);
            request.fileOffset = static_cast<uint32_t>(kTextureBytes * t);
            request.path = file.path.c_str();
            handles.push_back(manager.QueueUploadRequest(&request));
        }
        for (const AsyncUploadHandle& handle : handles)
            while (!manager.IsUploadDone(handle))
            {
                const auto start = std::chrono::steady_clock::now();
                manager.AsyncResourceUpload(2, bufferSizeMB, 0);
                const auto stepped = std::chrono::steady_clock::now();
                manager.WaitForOldestRead();
                const double stepMs = std::chrono::duration<double, std::milli>(stepped - start).count();
                worstSliceMs = std::max(worstSliceMs, stepMs);
                stepTotalMs += stepMs;
                waitTotalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stepped).count();
                ++steps;
            }
        scope.device->GetApi().glFinish();
    }
    for (uint32_t id : ids)
        bridge.DeleteTexture(id);
    state.counters["worst_slice_ms"] = worstSliceMs;
    // Per run: main-thread time in the upload steps, time blocked on the oldest read, and steps taken.
    const double runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["step_ms"] = stepTotalMs / runs;
    state.counters["read_wait_ms"] = waitTotalMs / runs;
    state.counters["steps"] = static_cast<double>(steps) / runs;
}
// The argument is the ring size in megabytes: 4 is every quality level's default.
BENCHMARK(BM_StreamTexturesThroughUploadManager)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PreadAndRawTexImage(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no device");
        return;
    }
    ResourceFile file;
    GLESApiLayer& api = scope.device->GetApi();
    std::vector<GLuint> names(kTextureCount);
    api.glGenTextures(kTextureCount, names.data());
    std::vector<uint8_t> buffer(kTextureBytes);
    for (auto _ : state)
    {
        const int fd = open(file.path.c_str(), O_RDONLY);
        for (int t = 0; t < kTextureCount; ++t)
        {
            if (pread(fd, buffer.data(), kTextureBytes, static_cast<off_t>(kTextureBytes * t)) != static_cast<ssize_t>(kTextureBytes))
                state.SkipWithError("short read");
            api.glBindTexture(GL_TEXTURE_2D, names[t]);
            api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kEdge, kEdge, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        }
        close(fd);
        api.glFinish();
    }
    api.glDeleteTextures(kTextureCount, names.data());
    scope.device->InvalidateState();
}
BENCHMARK(BM_PreadAndRawTexImage)->Unit(benchmark::kMillisecond);

// 100,000 allocations of 1-64 KiB from a 4 MiB ring, each released four allocations later.
void BM_RingAllocateRelease(benchmark::State& state)
{
    std::vector<uint8_t> memory(4u << 20);
    for (auto _ : state)
    {
        AsyncUploadRingBuffer ring(memory.data(), static_cast<uint32_t>(memory.size()), false, MemoryLabel::Default);
        uint32_t sizes[4] = {};
        uint32_t seed = 1;
        for (int i = 0; i < 100000; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const uint32_t bytes = 1024 + (seed >> 16) % (63 * 1024);
            if (sizes[i % 4] != 0)
                ring.Release(sizes[i % 4]);
            sizes[i % 4] = ring.Allocate(bytes) != nullptr ? bytes : 0;
        }
        benchmark::DoNotOptimize(ring.GetWritePosition());
    }
}
BENCHMARK(BM_RingAllocateRelease)->Unit(benchmark::kMicrosecond);
} // namespace
