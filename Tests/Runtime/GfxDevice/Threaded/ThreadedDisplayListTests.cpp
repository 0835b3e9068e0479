#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// Recordings of the client's commands: played at their end and at each call, nested and dropped.

TEST_P(ClientOverRecordingBothModes, ARecordingPlaysAtItsEndAndAgainAtEachCall)
{
    Start(GetParam());
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetViewport(RectInt{1, 2, 3, 4});
    m_Client->Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    EXPECT_EQ(m_Client->GetViewport(), (RectInt{1, 2, 3, 4})) << "the client's own state follows the recording";
    {
        LogCapture log;
        EXPECT_FALSE(m_Client->BeginRecording());
        EXPECT_EQ(log.CountContaining("recordings do not nest"), 1u);
    }
    Sync(); // a wait while recording is recorded, not waited for
    ThreadedDisplayList* list = nullptr;
    EXPECT_FALSE(m_Client->EndRecording(&list, nullptr)) << "Finish waits for an answer: not played again";
    EXPECT_EQ(list, nullptr);

    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->SetViewport(RectInt{5, 6, 7, 8});
    m_Client->SetStencilRefOrBits(0x35);
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetStencilBits(), 0x35) << "kept by the list, no command";
    list->Call(*m_Client, nullptr);
    list->Call(*m_Client, nullptr);
    // Released while its calls may still be playing: the calls keep it until their end.
    list->Release();
    m_Client->SetViewport(RectInt{9, 9, 9, 9});
    Sync();
    EXPECT_EQ(Count("SetViewport 1 2 3 4"), 1u) << "played at the end only, not while recorded";
    EXPECT_EQ(Count("Clear 1 255 0"), 1u);
    EXPECT_EQ(Count("SetViewport 5 6 7 8"), 3u) << "once at its end, once per call";
    EXPECT_EQ(Count("SetViewport 9 9 9 9"), 1u) << "the main stream goes on after the list";
}

TEST_P(ClientOverRecordingBothModes, ARecordingThatUploadsATextureIsPlayedOnceThenDropped)
{
    Start(GetParam());
    std::vector<uint8_t> pixels(16 * 16 * 4, 0x7F);
    ASSERT_TRUE(m_Client->BeginRecording());
    m_Client->UploadTexture2D(12, 2, pixels.data(), pixels.size(), 16, 16, 4, 1, 0, 0, 0);
    m_Client->SetViewport(RectInt{3, 3, 3, 3});
    ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(&pixels);
    EXPECT_FALSE(m_Client->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    Sync();
    EXPECT_EQ(Count("UploadTexture2D 12 1024 16 16"), 1u);
    EXPECT_EQ(Count("SetViewport 3 3 3 3"), 1u);

    // Behind the thread a CPU fence handed out while recording passes once, at the recording's end;
    // without it the fence is not recorded at all.
    ASSERT_TRUE(m_Client->BeginRecording());
    const uint32_t fence = m_Client->InsertCPUFence();
    EXPECT_EQ(m_Client->EndRecording(&list, nullptr), !GetParam());
    m_Client->WaitOnCPUFence(fence);
    if (list != nullptr)
        list->Release();
}

TEST_P(ClientOverRecordingBothModes, AnEmptyRecordingHoldsOnlyTheListsEnd)
{
    Start(GetParam());
    ASSERT_TRUE(m_Client->BeginRecording());
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    uint32_t id = 0;
    ASSERT_EQ(list->GetBytes().size(), sizeof(id));
    std::memcpy(&id, list->GetBytes().data(), sizeof(id));
    EXPECT_EQ(id, static_cast<uint32_t>(kGfxCmdEndDisplayList));
    EXPECT_TRUE(list->GetPatches().Empty());
    list->Call(*m_Client, nullptr);
    list->Release();
    m_Client->SetViewport(RectInt{2, 2, 2, 2});
    Sync();
    EXPECT_EQ(Count("SetViewport 2 2 2 2"), 1u) << "the main stream stayed in step after the calls";
}

TEST_F(ClientOverRecording, ARecordedChunkKeepsItsBytesInTheList)
{
    Start(true);
    DynamicVBO& store = m_Client->GetDynamicVBO();
    ASSERT_TRUE(m_Client->BeginRecording());
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(store.GetChunk(4, 1500, 0, kPrimitiveTriangles, &handle)); // 6,000 bytes: more than one piece
    std::vector<uint8_t> bytes(6000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 13);
    std::memcpy(handle.vertexData, bytes.data(), bytes.size());
    store.ReleaseChunk(handle, 1500, 0);
    ChannelAssigns channels;
    store.DrawChunk(handle, channels, 1, nullptr, nullptr, 0);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(m_Client->EndRecording(&list, nullptr));
    list->Call(*m_Client, nullptr);
    m_Client->SetViewport(RectInt{4, 4, 4, 4});
    Sync();
    list->Release();
    ChunkRecordingDynamicVBO& backEnd = m_BackEnd->Chunks();
    EXPECT_EQ(backEnd.draws.size(), 2u) << "at the recording's end and at the call";
    EXPECT_TRUE(backEnd.chunks[handle.chunkID].vertices == bytes);
    EXPECT_EQ(Count("SetViewport 4 4 4 4"), 1u) << "the main stream stayed in step";
}

TEST_F(ClientOverRecording, ListsCallListsFourLevelsDeepAndNoDeeper)
{
    Start(true);
    std::vector<ThreadedDisplayList*> lists;
    for (int level = 1; level <= 4; ++level)
    {
        ASSERT_TRUE(m_Client->BeginRecording());
        m_Client->SetViewport(RectInt{level, 0, 1, 1});
        if (!lists.empty())
            lists.back()->Call(*m_Client, nullptr);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(m_Client->EndRecording(&list, nullptr)) << level;
        lists.push_back(list);
    }
    lists.back()->Call(*m_Client, nullptr);
    {
        LogCapture log;
        ASSERT_TRUE(m_Client->BeginRecording());
        m_Client->SetViewport(RectInt{5, 0, 1, 1});
        lists.back()->Call(*m_Client, nullptr);
        ThreadedDisplayList* tooDeep = nullptr;
        EXPECT_FALSE(m_Client->EndRecording(&tooDeep, nullptr));
        EXPECT_EQ(tooDeep, nullptr);
        EXPECT_EQ(log.CountContaining("levels deep"), 1u);
    }
    // The lists hold the ones they call: releasing the callers' references in any order is safe.
    for (ThreadedDisplayList* list : lists)
        list->Release();
    Sync();
    // Level i plays at its own end, inside every deeper list's end, and in the final call of level 4.
    for (int level = 1; level <= 4; ++level)
        EXPECT_EQ(Count("SetViewport " + std::to_string(level) + " 0 1 1"), static_cast<size_t>(6 - level)) << level;
    EXPECT_EQ(Count("SetViewport 5 0 1 1"), 1u);
}

// Once for this suite; the client's area files have theirs in their own suite.
INSTANTIATE_TEST_SUITE_P(ThreadedAndDirect, ClientOverRecordingBothModes, ::testing::Values(true, false));
