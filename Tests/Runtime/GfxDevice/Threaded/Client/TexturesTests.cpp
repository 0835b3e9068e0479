#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceAsyncUpload.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's texture uploads and asynchronous uploads.

TEST_F(ClientOverRecording, LargeUploadsPassInlineOrStreamedAndArriveIntact)
{
    Start(true);
    for (size_t size : {size_t(2) << 20, size_t(5) << 20, size_t(9) << 20})
    {
        std::vector<uint8_t> pixels(size);
        for (size_t i = 0; i < size; ++i)
            pixels[i] = static_cast<uint8_t>((i * 131) >> 3);
        m_Client->UploadTexture2D(7, 2, pixels.data(), size, 1024, static_cast<int>(size / 4096), 4, 1, 0, 0, 0);
        Sync();
        EXPECT_EQ(Count("UploadTexture2D 7 " + std::to_string(size) + " 1024 " + std::to_string(size / 4096)), 1u);
        EXPECT_TRUE(m_BackEnd->uploadedTexture == pixels) << size;
    }
}

// --- Asynchronous uploads behind the client -------------------------------------------------------

namespace
{
// Hooks in place of the upload manager: they log each step with its values and the thread it ran on;
// the request is done after two steps.
struct UploadHookLog
{
    std::vector<std::vector<int>> steps;
    std::vector<std::thread::id> threads;
    int oldestReadWaits = 0;
    int pendingSteps = 2;
};
UploadHookLog* s_UploadLog = nullptr;
const GfxAsyncUploadHooks kLoggingUploadHooks{
    [](int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID) {
        s_UploadLog->steps.push_back({timeSliceMs, bufferSizeMB, static_cast<int>(stopTextureID)});
        s_UploadLog->threads.push_back(std::this_thread::get_id());
        s_UploadLog->pendingSteps--;
    },
    [](AsyncUploadRequest* request, uint32_t version) { return request == nullptr || version != 7 || s_UploadLog->pendingSteps <= 0; },
    [] { s_UploadLog->oldestReadWaits++; }};
} // namespace

TEST_P(ClientOverRecordingBothModes, UploadStepsAndWaitsRunOnTheThreadThatDrivesTheBackEnd)
{
    Start(GetParam());
    UploadHookLog log;
    s_UploadLog = &log;
    SetGfxAsyncUploadHooks(&kLoggingUploadHooks);
    alignas(8) uint8_t request[64] = {};
    m_Client->UploadAsyncResources(5, 16, 0);
    m_Client->WaitForAsyncUpload(42, reinterpret_cast<AsyncUploadRequest*>(request), 7, 8);
    m_Client->SetViewport(RectInt{4, 4, 4, 4});
    Sync();
    SetGfxAsyncUploadHooks(nullptr);
    s_UploadLog = nullptr;

    // The step, then the wait's steps of 2 ms stopping after its texture until the request is done.
    EXPECT_EQ(log.steps, (std::vector<std::vector<int>>{{5, 16, 0}, {2, 8, 42}}));
    EXPECT_EQ(log.oldestReadWaits, 1);
    for (const std::thread::id& thread : log.threads)
        EXPECT_EQ(thread == std::this_thread::get_id(), !GetParam()) << "behind the thread the render thread runs them";
    EXPECT_EQ(Count("SetViewport 4 4 4 4"), 1u) << "the stream stayed in step";
}
