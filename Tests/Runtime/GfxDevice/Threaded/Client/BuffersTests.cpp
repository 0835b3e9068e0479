/*
 * Follows a buffer write from the staging memory on the client to the range check on the worker.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GfxDevice/Threaded/ClientFixtures.h"

// The client's buffers and their write staging.

TEST_F(ClientOverRecording, BufferWritesStageOnTheClientAndCheckTheirRangeOnTheWorker)
{
    Start(true);
    GfxBuffer* buffer = m_Client->CreateVertexBuffer();
    const std::vector<uint8_t> initial(64, 1);
    m_Client->UpdateBuffer(buffer, 0, 0, initial.size(), initial.data(), 0);
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);

    // Size 0 at offset 0 selects the full 64 bytes, yet ending the write with 0 bytes sends no
    // command and still drops the staging.
    uint8_t* staging = static_cast<uint8_t*>(m_Client->BeginBufferWrite(buffer, 0, 0));
    ASSERT_NE(staging, nullptr);
    EXPECT_EQ(proxy->stagingSize, 64u) << "offset and size 0 stage the whole buffer";
    const uint32_t before = m_Client->GetMainStream().GetWriterOffset();
    m_Client->EndBufferWrite(buffer, 0);
    EXPECT_EQ(m_Client->GetMainStream().GetWriterOffset(), before) << "nothing written for 0 bytes";
    EXPECT_EQ(proxy->staging, nullptr);

    LogCapture log;
    // One byte past the end, then exactly to the end.
    for (uint64_t offset : {33u, 32u})
    {
        const std::vector<uint8_t> bytes(32, static_cast<uint8_t>(offset));
        // Written straight into the stream so that the worker's check is the one that decides. In
        // a buffer of 64 bytes, 33 + 32 = 65 is refused and 32 + 32 = 64 fits.
        m_Client->Write<kGfxCmdEndBufferWrite>({{proxy, offset, 32}});
        m_Client->WriteBulkData(bytes.data(), bytes.size(), 0);
    }
    Sync();
    EXPECT_EQ(log.CountContaining("Illegal offset/size in BeginBufferWrite()"), 1u);
    m_Client->DeleteBuffer(buffer);
    Sync();
}
