#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"

// The client's life, its stream (bulk data, waits for answers), display-list recording and the
// operations answered here or under the context hand-over. The operations that write commands are in
// Client/*.cpp by area, beside the worker's Worker/*.cpp of the same name.

// --- Construction, attachment, destruction ----------------------------------------------------------

GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags, uint32_t mainStreamSize)
    : m_CreateFlags(flags), m_Threaded(threaded), m_Serializing(threaded), m_Writer(m_MainStream), m_RecordingWriter(m_Recording.stream)
    , m_StageScratch(MemoryLabel::GfxThread)
{
    m_ClientThread = GetCurrentThreadID();
    if (threaded)
        m_MainStream.Create(ProducerConsumerBuffer::kModeRing, mainStreamSize);
    m_Recording.stream.Create(ProducerConsumerBuffer::kModeGrowable, 0);
    GfxDevice::InvalidateState();
    ResetMatrices();
    if ((flags & (kGfxCreateClientOnly | kGfxCreateSecondary)) == 0)
        m_Worker = TAVIX_NEW(GfxDeviceWorker, MemoryLabel::GfxThread, kMaxDisplayListDepth, &m_MainStream);
    m_BackBufferColor = MakeBackBufferRecord(true);
    m_BackBufferDepth = MakeBackBufferRecord(false);
    ThreadedVertexDeclarationCache::Acquire();
    m_Renderer = kGfxRendererNull;
    m_FramesInFlight = 1;
}

ClientRenderSurface* GfxDeviceClient::MakeBackBufferRecord(bool color)
{
    void* memory = MemAlloc(sizeof(ClientRenderSurface), 16, MemoryLabel::GfxThread, kAllocateOptionNone, "", __LINE__);
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(memory);
    surface->samples = 1;
    surface->dim = 2;
    surface->colorSurface = color ? 1 : 0;
    surface->backBuffer = 1;
    return surface;
}

bool GfxDeviceClient::StartBackEnd(GfxDeviceRenderer renderer)
{
    if (m_Worker == nullptr)
        return false;
    GfxDevice* backEnd = m_Worker->Startup(renderer, m_Threaded, (m_CreateFlags & kGfxCreatePassedToBackEnd) != 0);
    if (backEnd == nullptr)
        return false;
    AttachBackEnd(backEnd);
    return true;
}

void GfxDeviceClient::AttachBackEnd(GfxDevice* backEnd)
{
    m_Device = backEnd;
    m_Renderer = backEnd->GetRenderer();
    m_FramesInFlight = backEnd->GetFramesInFlight();
    // The back-end's own back buffer: read before its thread may touch it, the values never change.
    m_FrameKeyValue = 0;
    AsClientSurface(m_BackBufferColor)->real = backEnd->GetBackBufferColorSurface();
    AsClientSurface(m_BackBufferDepth)->real = backEnd->GetBackBufferDepthSurface();
    for (ClientRenderSurface* record : {AsClientSurface(m_BackBufferColor), AsClientSurface(m_BackBufferDepth)})
    {
        if (record->real != nullptr)
        {
            record->width = record->real->width;
            record->height = record->real->height;
        }
    }
}

GfxDeviceClient::~GfxDeviceClient()
{
    ThreadedVertexDeclarationCache::Release();
    ReleaseImmediateAndDefaultBuffers();
    // Quit only reaches a worker that runs: a client made without a back-end has nobody to answer.
    if (m_Threaded && m_Device != nullptr)
    {
        CmdNone quit;
        m_Writer.Command<kGfxCmdQuit>(quit);
        m_Writer.Publish();
        if (m_Worker != nullptr && (m_CreateFlags & kGfxCreateSecondary) == 0)
            WaitForReply();
    }
    // The worker joins its thread and hands this one the context before the back-end goes; what the
    // back-end's shutdown event releases through this client goes straight to it, nobody reads the
    // stream any more.
    m_Serializing = false;
    if (m_Worker != nullptr)
        TAVIX_DELETE(m_Worker, MemoryLabel::GfxThread);
    m_Worker = nullptr;
    m_Device = nullptr;
    m_MainStream.Release();
    for (ThreadedDisplayList* list : m_Recording.called)
        list->Release();
    m_Recording.stream.Release();
    TAVIX_FREE(MemoryLabel::GfxThread, m_BackBufferColor);
    TAVIX_FREE(MemoryLabel::GfxThread, m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    for (auto& entry : m_BlendStates)
        TAVIX_DELETE(entry.second, MemoryLabel::GfxThread);
    for (auto& entry : m_DepthStates)
        TAVIX_DELETE(entry.second, MemoryLabel::GfxThread);
    for (auto& entry : m_StencilStates)
        TAVIX_DELETE(entry.second, MemoryLabel::GfxThread);
    for (auto& entry : m_RasterStates)
        TAVIX_DELETE(entry.second, MemoryLabel::GfxThread);
    // Records the engine never destroyed; the worker is gone, so nothing reads them any more.
    for (auto& entry : m_ConstantBuffers)
        TAVIX_DELETE(entry.second, MemoryLabel::GfxThread);
}

// --- Writing ---------------------------------------------------------------------------------------

void GfxDeviceClient::WaitForReply()
{
    if (m_Worker != nullptr && m_Worker->HasThread())
        m_Worker->GetReplySemaphore().Wait();
}

void GfxDeviceClient::WriteBulkData(const void* data, uint64_t size, uint32_t flags)
{
    if ((flags & 1u) != 0)
    {
        CurrentWriter().Ptr(data);
        CurrentWriter().Publish();
        return;
    }
    if (m_RecordingDepth == 0 && size > m_MainStream.GetChunkSize())
    {
        CurrentStream().WriteStreamingData(data, static_cast<uint32_t>(size), 4, kGfxStreamPieceSize);
        return;
    }
    CurrentWriter().Publish();
    CurrentWriter().Bytes(data, static_cast<uint32_t>(size));
    CurrentWriter().Publish();
}

// --- Display lists ---------------------------------------------------------------------------------

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth > 0)
    {
        ErrorString("GfxDeviceClient: BeginRecording while a recording is open; recordings do not nest");
        return false;
    }
    m_RecordingDepth = 1;
    m_RecordingWriter.Detach(); // the reset moves the stream under it
    m_Recording.Reset();
    std::memcpy(m_Recording.stageActive, m_StageActive, sizeof(m_StageActive));
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::EndRecording(ThreadedDisplayList** out, const ShaderPropertySheet* properties)
{
    if (out != nullptr)
        *out = nullptr;
    if (m_RecordingDepth == 0)
    {
        ErrorString("GfxDeviceClient: EndRecording without BeginRecording");
        return false;
    }
    CmdNone end;
    m_RecordingWriter.Command<kGfxCmdEndDisplayList>(end);
    // Handed out: the recorded bytes are all in the stream, and the reset below moves it.
    ProducerConsumerBuffer& recorded = m_RecordingWriter.Stream();
    ThreadedDisplayList* list = TAVIX_NEW(ThreadedDisplayList, MemoryLabel::GfxDevice, m_Recording, recorded.GetData(),
                                          recorded.GetWriterOffset());
    const bool recordable = !m_Recording.notRecordable;
    const int32_t answers = m_Recording.answers;
    m_Recording.Reset();
    m_RecordingDepth = 0;
    m_Serializing = m_Threaded;
    // The recorded operations have not taken effect yet. What they answer is there once this returns.
    list->Call(*this, properties);
    for (int32_t i = 0; i < answers; ++i)
        WaitForReply();
    if (!recordable || out == nullptr)
    {
        list->Release();
        return false;
    }
    *out = list;
    return true;
}

void GfxDeviceClient::SetStencilRefOrBits(int bits)
{
    GfxDevice::SetStencilRefOrBits(bits);
    if (m_RecordingDepth > 0)
        m_Recording.stencilBits = bits;
}

void GfxDeviceClient::SetStageActivity(const uint8_t stageActive[6])
{
    std::memcpy(m_RecordingDepth > 0 ? m_Recording.stageActive : m_StageActive, stageActive, 6);
}

void GfxDeviceClient::RecordListCall(ThreadedDisplayList& list, const ShaderPropertySheet* properties)
{
    if (list.GetDepth() + 1 > kMaxDisplayListDepth)
    {
        ErrorString(Format("GfxDeviceClient: a display list calls lists %d levels deep, more than the %d the worker plays; the "
                           "recording is dropped after its one call",
                           list.GetDepth() + 1, kMaxDisplayListDepth));
        m_Recording.notRecordable = true;
        return;
    }
    list.Retain();
    m_Recording.called.push_back(&list);
    m_Recording.depth = std::max(m_Recording.depth, list.GetDepth() + 1);
    // The values are those of this call; every replay of the recording gives the same.
    CmdDisplayList call{&list};
    m_RecordingWriter.Command<kGfxCmdCallDisplayList>(call);
    list.WritePatchValues(m_RecordingWriter, properties);
}

// --- The rest: forwarded, answered here, or under the hand-over ----------------------------------------

bool GfxDeviceClient::MeasuringStats() const
{
    return m_Stats.IsMeasuring();
}

void GfxDeviceClient::ReservedBackEndCall()
{
    GetRealGfxDevice().ReservedBackEndCall();
}

// The back-end recreates its own objects when it finds its context lost (HandleInvalidState on the
// thread that owns it); the client holds nothing of the context to recreate.
void GfxDeviceClient::RecreateDeviceResources()
{
}

void GfxDeviceClient::WakeRenderThread()
{
    m_MainStream.WakeReader();
}

int GfxDeviceClient::GetDefaultRenderTextureFormat()
{
    return m_Device != nullptr ? m_Device->GetDefaultRenderTextureFormat() : GfxDevice::GetDefaultRenderTextureFormat();
}

int GfxDeviceClient::GetDefaultHDRRenderTextureFormat()
{
    return m_Device != nullptr ? m_Device->GetDefaultHDRRenderTextureFormat() : GfxDevice::GetDefaultHDRRenderTextureFormat();
}

void* GfxDeviceClient::GetNativeGfxDevice()
{
    if (m_Device == nullptr)
        return nullptr;
    ScopedGfxBackEndAccess access(*this);
    return m_Device->GetNativeGfxDevice();
}

NativeHandle GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    if (m_Device == nullptr)
        return nullptr;
    ScopedGfxBackEndAccess access(*this);
    return m_Device->GetNativeTexturePointer(texture);
}

NativeHandle GfxDeviceClient::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    if (m_Device == nullptr || buffer == nullptr)
        return nullptr;
    ScopedGfxBackEndAccess access(*this);
    return m_Device->GetNativeVertexBufferPointer(RealBufferOf(buffer));
}

NativeHandle GfxDeviceClient::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    if (m_Device == nullptr || buffer == nullptr)
        return nullptr;
    ScopedGfxBackEndAccess access(*this);
    return m_Device->GetNativeIndexBufferPointer(RealBufferOf(buffer));
}

bool GfxDeviceClient::ReservedQueryTrue()
{
    return m_Device != nullptr ? m_Device->ReservedQueryTrue() : true;
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    for (RenderSurfaceHandle& surface : m_ActiveColor)
        surface = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveCount = 0;
    m_SRGBWrite = const_cast<GfxDevice&>(other).GetSRGBWrite();
}

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return TAVIX_NEW(ThreadedDynamicVBO, MemoryLabel::GfxDevice, *this);
}
