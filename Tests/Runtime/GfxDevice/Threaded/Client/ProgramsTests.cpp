/*
 * Checks how program creation and property sheets get from the client to the back-end. The fixture
 * tests drive a recording back-end and call Sync before reading what it recorded, because in
 * threaded mode the calls run on another thread. The last test has no worker and decodes the
 * command straight from the stream.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's programs and property sheets.

TEST_F(ClientOverRecording, ProgramsMadeOnAnotherThreadAreServedThroughTheClientThreadsNextPublish)
{
    Start(true);
    // From the client's thread: written and waited for at once.
    CreateGpuProgramOutput output;
    m_Client->CreateGpuProgram(4, core::string("first"), output);
    EXPECT_EQ(Count("CreateGpuProgram"), 1u);

    // From a loader thread: it never writes into the stream; the client thread's next published
    // command carries the request.
    std::atomic<bool> done{false};
    std::thread loader([&] {
        CreateGpuProgramOutput loaderOutput;
        m_Client->CreateGpuProgram(4, core::string("second"), loaderOutput);
        done.store(true);
    });
    // The loader's call returns only once its request is served, so joining at once could hang:
    // this thread has to keep publishing. One flush is not enough, since it may run before the
    // loader has queued its request.
    while (!done.load())
    {
        m_Client->Flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    loader.join();
    Sync();
    EXPECT_EQ(Count("CreateGpuProgram"), 2u);
}

TEST_P(ClientOverRecordingBothModes, PropertySheetsTravelAsCopiesAndEmptyOnesAreNotApplied)
{
    Start(GetParam());
    std::vector<std::pair<float, Vector4f>> applied;
    // The hook writes to a local vector, on the render thread when threaded. Sync therefore comes
    // before the vector is read, and the hook is cleared at the end because the back-end outlives
    // this scope until TearDown.
    m_BackEnd->onApplyShaderProperties = [&applied](const ShaderPropertySheet& sheet) {
        const int32_t f = sheet.FindPropertyIndex(ShaderPropertyID("_Fade"), kShaderPropFloat);
        const int32_t v = sheet.FindPropertyIndex(ShaderPropertyID("_Tint"), kShaderPropVector);
        // A property that is not found is recorded as -1, so a lost value fails the comparisons
        // below instead of being read from a negative index.
        applied.emplace_back(f >= 0 ? sheet.GetFloatAt(f) : -1.0f, v >= 0 ? sheet.GetVectorAt(v) : Vector4f(-1, -1, -1, -1));
    };
    ShaderPropertySheet empty(MemoryLabel::TempAlloc);
    m_Client->ApplyShaderProperties(empty);
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 0.25f);
    sheet.SetVector(ShaderPropertyID("_Tint"), Vector4f(1, 2, 3, 4), 0);
    m_Client->ApplyShaderProperties(sheet);
    // The caller may change its sheet at once: the worker applies what it was at the call.
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 0.75f);
    m_Client->ApplyShaderProperties(sheet);
    // This change follows the last apply and must not show up: the recorded fades are 0.25 and
    // 0.75, never 1.0.
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 1.0f);
    Sync();
    ASSERT_EQ(applied.size(), 2u) << "nothing for the empty sheet";
    EXPECT_EQ(applied[0].first, 0.25f);
    EXPECT_EQ(applied[1].first, 0.75f);
    EXPECT_EQ(applied[1].second, Vector4f(1, 2, 3, 4));
    m_BackEnd->onApplyShaderProperties = nullptr;
}

TEST(GfxDeviceClientStream, APropertySheetIsWrittenInItsStreamFormNotApplied)
{
    StreamOnlyClient s;
    ShaderPropertySheet sheet(MemoryLabel::TempAlloc);
    sheet.SetFloat(ShaderPropertyID("_Fade"), 0, 0.5f);
    s.client->ApplyShaderProperties(sheet);
    // This thread is both writer and reader, so the command must be published before it is read.
    s.client->Writer().Publish();
    ASSERT_EQ(s.reader.Id(), kGfxCmdApplyShaderProperties);
    const CmdApplyShaderProperties c = ReadGfxCommand<kGfxCmdApplyShaderProperties>(s.reader);
    ASSERT_EQ(c.size, sheet.ComputeSerializedSize());
    ShaderPropertySheet read(MemoryLabel::TempAlloc);
    ASSERT_TRUE(read.ReadSerialized(static_cast<const uint8_t*>(c.bytes), static_cast<size_t>(c.size)));
    EXPECT_EQ(read.GetFloatAt(read.FindPropertyIndex(ShaderPropertyID("_Fade"), kShaderPropFloat)), 0.5f);
}
