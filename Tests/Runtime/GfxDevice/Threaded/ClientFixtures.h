#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Tests/Common/RecordingGfxDevice.h"

// The fixtures of the client's tests. Outside an anonymous namespace: the suites span several files,
// and every file of a suite must name the same fixture class.

// The recording back-end behind a client: threaded (with the render thread) or not. The back-end
// belongs to the client's worker, which destroys it with the client.
class ClientOverRecording : public ::testing::Test
{
protected:
    void Start(bool threaded, uint32_t streamSize = kGfxMainStreamSize)
    {
        m_BackEnd = TAVIX_NEW(RecordingThreadableGfxDevice, MemoryLabel::GfxDevice);
        m_BackEnd->CreateBackBuffer(64, 64);
        m_Client = CreateClientOverGfxDevice(m_BackEnd, threaded, streamSize);
    }
    void TearDown() override
    {
        if (m_Client != nullptr)
            TAVIX_DELETE(m_Client, MemoryLabel::GfxDevice);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // Everything written so far has run on the back-end when this returns.
    void Sync() { m_Client->Finish(); }
    size_t Count(const std::string& call) const { return m_BackEnd->CountCalls(call); }

    RecordingThreadableGfxDevice* m_BackEnd = nullptr;
    GfxDeviceClient* m_Client = nullptr;
};

inline VertexChannelLayout PositionLayout()
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    return layout;
}

// The client's transient store, a position-only declaration and the channels that read it.
struct PositionDraw
{
    DynamicVBO& store;
    VertexDeclaration* declaration;
    ChannelAssigns channels;
};
inline PositionDraw PositionDrawOf(GfxDeviceClient& client)
{
    ChannelAssigns channels;
    channels.channelMask = 1;
    return {client.GetDynamicVBO(), client.GetVertexDeclaration(PositionLayout()), channels};
}

// A client with a ring and no worker: what it writes stays in the stream for the test to read.
struct StreamOnlyClient
{
    explicit StreamOnlyClient(uint32_t size = kGfxMainStreamSize)
        : client(TAVIX_NEW(GfxDeviceClient, MemoryLabel::GfxDevice, true, kGfxCreateThreaded | kGfxCreateClientOnly, size))
        , reader(client->GetMainStream())
    {
    }
    ~StreamOnlyClient() { TAVIX_DELETE(client, MemoryLabel::GfxDevice); }
    uint32_t Offset() const { return client->GetMainStream().GetWriterOffset(); }
    GfxDeviceClient* client;
    GfxCommandReader reader;
};

// Constant buffers, bindings, skinning and array uploads reach the back-end with the same values
// whether the client writes commands or calls the back-end itself.
class ClientOverRecordingBothModes : public ClientOverRecording, public ::testing::WithParamInterface<bool>
{
};

// A back-end that is slower than the writer: the writer laps a small ring many times and waits.
class SlowViewportDevice : public RecordingThreadableGfxDevice
{
public:
    void SetViewport(const RectInt& rect) override
    {
        if (rect.x % 100 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        seen.push_back(rect.x);
    }
    std::vector<int> seen;
};
