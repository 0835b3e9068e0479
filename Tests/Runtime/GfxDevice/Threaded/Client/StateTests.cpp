/*
 * Checks what the client keeps on its own side to avoid needless or impossible commands: state
 * records shared by equal descriptions, stored values compared before writing, and a size check
 * ahead of the first byte. The stream tests measure this by comparing writer offsets.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's render state, stored values and texture bindings.

TEST_F(ClientOverRecording, OneRecordAndOneCreateCommandPerStateDescription)
{
    Start(true);
    GfxBlendState blend;
    const DeviceBlendState* first = m_Client->CreateBlendState(blend);
    EXPECT_EQ(m_Client->CreateBlendState(blend), first);
    blend.flags = GfxBlendState::kSeparateMRTBlend;
    EXPECT_NE(m_Client->CreateBlendState(blend), first);
    m_Client->SetBlendState(first);
    GfxStencilState stencil;
    m_Client->SetStencilState(m_Client->CreateStencilState(stencil), 5);
    Sync();
    EXPECT_EQ(Count("CreateBlendState"), 2u);
    EXPECT_EQ(Count("SetBlendState"), 1u);
    EXPECT_EQ(Count("SetStencilState"), 1u);
    // Two blend descriptions and one stencil description make three records; the repeated blend
    // adds none.
    EXPECT_EQ(m_Client->GetRenderStateCount(), 3u);
}

TEST(GfxDeviceClientStream, CommandsThatRepeatTheStoredValueWriteNothing)
{
    StreamOnlyClient s;
    const uint32_t start = s.Offset();
    // No frame was begun, and false and 0 match what a new client stores, so none of these three
    // calls moves the writer.
    s.client->EndFrame();
    s.client->SetProjectionFlipY(false);
    s.client->SetSinglePassStereo(0);
    EXPECT_EQ(s.Offset(), start);
    s.client->SetProjectionFlipY(true);
    EXPECT_GT(s.Offset(), start);
}

TEST(GfxDeviceClientStream, AnInlineItemLargerThanTheRingIsRefusedBeforeAnythingIsWritten)
{
    StreamOnlyClient s(4096);
    std::vector<TextureBinding> bindings(400); // 4,800 bytes in one item
    LogCapture log;
    const uint32_t start = s.Offset();
    s.client->SetTextures(1, static_cast<int>(bindings.size()), bindings.data());
    EXPECT_EQ(s.Offset(), start) << "not even the id";
    EXPECT_EQ(log.CountContaining("more than the command stream holds"), 1u);
    s.client->SetTextures(1, 2, bindings.data());
    // Two bindings of 12 bytes give the 24, after 4 bytes of id and 8 more before the items: 36 in
    // all. The refused call left the stream usable.
    EXPECT_EQ(s.Offset(), start + 4 + 8 + 24);
}
