#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"

#include <algorithm>
#include <string>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDynamicVBO.h"
#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"

// The base of every operation here: a command when its flag is set (S serializing, T threaded, T|S
// either), else the same slot of the back-end with the client's objects replaced by the back-end's
// objects they hold.
#define TAVIX_CLIENT_DIRECT_WHEN(direct, command) \
    if (direct)                                   \
    {                                             \
        if (m_Device != nullptr)                  \
            command;                              \
        return;                                   \
    }
#define TAVIX_CLIENT_FORWARD_OR(command) TAVIX_CLIENT_DIRECT_WHEN(!m_Serializing, command)
#define TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(command) TAVIX_CLIENT_DIRECT_WHEN(!m_Threaded, command)
#define TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(command) TAVIX_CLIENT_DIRECT_WHEN(!m_Threaded && !m_Serializing, command)

namespace
{
std::string DescriptionKey(const void* description, size_t size)
{
    return std::string(static_cast<const char*>(description), size);
}

template <class Record>
Record* NewStateRecord(const void* description, size_t size)
{
    Record* record = TAVIX_NEW(Record, MemoryLabel::GfxThread);
    std::memcpy(&record->sourceState, description, size);
    return record;
}
} // namespace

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
        m_Writer.Id(kGfxCmdQuit);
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

namespace
{
// A command of the id alone.
struct CmdNone
{
    template <class S>
    void Transfer(S&) {}
};
} // namespace

bool GfxDeviceClient::Write(GfxCommandId id)
{
    CmdNone none;
    return Write(id, none);
}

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
    if (size > CurrentStream().GetChunkSize() && m_RecordingDepth == 0)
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
    m_RecordingWriter.Id(kGfxCmdEndDisplayList);
    ThreadedDisplayList* list = TAVIX_NEW(ThreadedDisplayList, MemoryLabel::GfxDevice, m_Recording, m_Recording.stream.GetData(),
                                          m_Recording.stream.GetWriterOffset());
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
    CmdPtr<ThreadedDisplayList> c{&list};
    m_RecordingWriter.Id(kGfxCmdCallDisplayList);
    c.Transfer(m_RecordingWriter);
    list.WritePatchValues(m_RecordingWriter, properties);
}

// --- State, matrices, viewport ---------------------------------------------------------------------

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    ResetMatrices();
    TAVIX_CLIENT_FORWARD_OR(m_Device->InvalidateState());
    Write(kGfxCmdInvalidateState);
}

void GfxDeviceClient::ResetMatrices()
{
    m_WorldMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_BuiltinMatrices[kBuiltinMatrixProjection].SetIdentity();
    m_BuiltinMatrices[kBuiltinMatrixView].SetIdentity();
    m_BuiltinMatrices[kBuiltinMatrixViewProjection].SetIdentity();
    m_MatrixDirty = kWorldMatrixDirty | kViewMatrixDirty | kProjectionMatrixDirty;
}

void GfxDeviceClient::SetFramesInFlight(int count)
{
    m_FramesInFlight = count;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetFramesInFlight(count));
    CmdU32 c{static_cast<uint32_t>(count)};
    Write(kGfxCmdSetFramesInFlight, c);
}

void GfxDeviceClient::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil)
{
    if (MeasuringStats())
    {
        if ((flags & 1) != 0)
            ForEachActiveSurface(kSurfaceUsageCleared, true, false);
        if ((flags & 6) != 0)
            ForEachActiveSurface(kSurfaceUsageCleared, false, true);
    }
    TAVIX_CLIENT_FORWARD_OR(m_Device->Clear(flags, color, depth, stencil));
    CmdClear c;
    c.record = CmdClear::Record{static_cast<uint32_t>(flags), {color.r, color.g, color.b, color.a}, depth, stencil};
    Write(kGfxCmdClear, c);
}

void GfxDeviceClient::SetProjectionFlipY(bool invert)
{
    if ((m_InvertProjectionMatrix != 0) == invert)
        return;
    GfxDevice::SetProjectionFlipY(invert);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetProjectionFlipY(invert));
    CmdU32 c{invert ? 1u : 0u};
    Write(kGfxCmdSetProjectionFlipY, c);
}

void GfxDeviceClient::BlendBarrier()
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->BlendBarrier());
    Write(kGfxCmdBlendBarrier);
}

// One record per description for the life of the client: the first use writes the create command
// (the worker fills the record), or without a thread asks the back-end at once.
template <class Desc, class Record, class DeviceState>
const DeviceState* GfxDeviceClient::FindOrCreateState(std::map<std::string, Record*>& map, const Desc& description, GfxCommandId id,
                                                      const DeviceState* (GfxDevice::*create)(const Desc&))
{
    const std::string key = DescriptionKey(&description, sizeof(Desc));
    auto found = map.find(key);
    if (found != map.end())
        return found->second;
    Record* record = NewStateRecord<Record>(&description, sizeof(Desc));
    map.emplace(key, record);
    if (m_Serializing)
    {
        CmdState<Record> c{record};
        Write(id, c);
    }
    else if (m_Device != nullptr)
    {
        record->real = (m_Device->*create)(description);
    }
    return record;
}

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    return FindOrCreateState(m_BlendStates, state, kGfxCmdCreateBlendState, &GfxDevice::CreateBlendState);
}

const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    return FindOrCreateState(m_DepthStates, state, kGfxCmdCreateDepthState, &GfxDevice::CreateDepthState);
}

const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    return FindOrCreateState(m_StencilStates, state, kGfxCmdCreateStencilState, &GfxDevice::CreateStencilState);
}

const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    return FindOrCreateState(m_RasterStates, state, kGfxCmdCreateRasterState, &GfxDevice::CreateRasterState);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    ClientBlendState* record = const_cast<ClientBlendState*>(static_cast<const ClientBlendState*>(state));
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetBlendState(record->real));
    CmdState<ClientBlendState> c{record};
    Write(kGfxCmdSetBlendState, c);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    ClientRasterState* record = const_cast<ClientRasterState*>(static_cast<const ClientRasterState*>(state));
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRasterState(record->real));
    CmdState<ClientRasterState> c{record};
    Write(kGfxCmdSetRasterState, c);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    ClientDepthState* record = const_cast<ClientDepthState*>(static_cast<const ClientDepthState*>(state));
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetDepthState(record->real));
    CmdState<ClientDepthState> c{record};
    Write(kGfxCmdSetDepthState, c);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    ClientStencilState* record = const_cast<ClientStencilState*>(static_cast<const ClientStencilState*>(state));
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetStencilState(record->real, stencilRef));
    CmdSetStencilState c{record, static_cast<uint32_t>(stencilRef)};
    Write(kGfxCmdSetStencilState, c);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetSRGBWrite(enable));
    CmdU32 c{enable ? 1u : 0u};
    Write(kGfxCmdSetSRGBWrite, c);
}

void GfxDeviceClient::SetUserFrontFaceInverted(bool inverted)
{
    m_UserFrontFaceInverted = inverted ? 1 : 0;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetUserFrontFaceInverted(inverted));
    CmdU32 c{inverted ? 1u : 0u};
    Write(kGfxCmdSetUserFrontFaceInverted, c);
}

void GfxDeviceClient::SetForcedCullMode(int cullMode)
{
    m_ForcedCullMode = cullMode;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetForcedCullMode(cullMode));
    CmdU32 c{static_cast<uint32_t>(cullMode)};
    Write(kGfxCmdSetForcedCullMode, c);
}

void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetWireframe(wireframe));
    CmdU32 c{wireframe ? 1u : 0u};
    Write(kGfxCmdSetWireframe, c);
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& world)
{
    GfxDevice::SetWorldMatrix(world);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetWorldMatrix(world));
    CmdMatrix c{world};
    Write(kGfxCmdSetWorldMatrix, c);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& view)
{
    GfxDevice::SetViewMatrix(view);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetViewMatrix(view));
    CmdMatrix c{view};
    Write(kGfxCmdSetViewMatrix, c);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& projection)
{
    GfxDevice::SetProjectionMatrix(projection);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetProjectionMatrix(projection));
    CmdMatrix c{projection};
    Write(kGfxCmdSetProjectionMatrix, c);
}

void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    m_BuiltinMatrices[kBuiltinMatrixViewProjection] = m_BuiltinMatrices[kBuiltinMatrixProjection] * m_BuiltinMatrices[kBuiltinMatrixView];
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateViewProjectionMatrix());
    Write(kGfxCmdUpdateViewProjectionMatrix);
}

void GfxDeviceClient::SetObjectFrontFaceInverted(bool inverted)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetObjectFrontFaceInverted(inverted));
    CmdU8 c{static_cast<uint8_t>(inverted ? 1 : 0)};
    Write(kGfxCmdSetObjectFrontFaceInverted, c);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetViewport(rect));
    CmdRect c{rect};
    Write(kGfxCmdSetViewport, c);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorState = 1;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetScissorRect(rect));
    CmdRect c{rect};
    Write(kGfxCmdSetScissorRect, c);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DisableScissor());
    Write(kGfxCmdDisableScissor);
}

void GfxDeviceClient::SetTextures(int stage, int count, const TextureBinding* bindings)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetTextures(stage, count, bindings));
    CmdSetTextures c;
    c.stageAndCount = static_cast<uint32_t>(stage) | (static_cast<uint64_t>(static_cast<uint32_t>(count)) << 32);
    c.bindings = bindings;
    Write(kGfxCmdSetTextures, c);
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                       bool hasMipMaps, int colorSpace, float mipBias, int compareMode)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->SetTextureParams(texture, dimension, filterMode, wrapMode,
        anisoLevel, hasMipMaps, colorSpace, mipBias, compareMode));
    CmdSetTextureParams c;
    c.record = CmdSetTextureParams::Record{texture, dimension, filterMode, wrapMode, anisoLevel, mipBias,
                                           static_cast<uint8_t>(hasMipMaps ? 1 : 0), {}, colorSpace, compareMode};
    Write(kGfxCmdSetTextureParams, c);
}

void GfxDeviceClient::ApplyShaderProperties(const ShaderPropertySheet& properties)
{
    const ThreadedSheetHooks* sheets = GetThreadedSheetHooks();
    if (sheets == nullptr)
    {
        if (m_Device == nullptr)
            return;
        ScopedGfxBackEndAccess access(*this);
        m_Device->ApplyShaderProperties(properties);
        return;
    }
    if (sheets->propertyCount(properties) == 0)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->ApplyShaderProperties(properties));
    CmdApplyShaderProperties c;
    c.size = sheets->serializedSize(properties);
    m_StageScratch.resize_uninitialized(static_cast<size_t>(c.size));
    sheets->writeSerialized(properties, m_StageScratch.data());
    c.bytes = m_StageScratch.data();
    Write(kGfxCmdApplyShaderProperties, c);
}

// --- Programs --------------------------------------------------------------------------------------

GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const core::string& source, CreateGpuProgramOutput& output)
{
    if (m_Device == nullptr)
        return nullptr;
    if (!m_Threaded || GetRealGfxDeviceOwnerCheck() || m_Worker == nullptr || !m_Worker->HasThread())
        return m_Device->CreateGpuProgram(programType, source, output);
    GpuProgramRequest* request = TAVIX_NEW(GpuProgramRequest, MemoryLabel::TempJobAlloc);
    GpuProgram* result = nullptr;
    request->kind = programType;
    request->source = source;
    request->output = &output;
    request->result = &result;
    m_Worker->PushProgramRequest(request);
    // The main stream has one writer. The client thread writes 10173 for itself; another thread only
    // raises a flag, and the client thread writes 10173 on its behalf at its next published command.
    if (pthread_equal(m_ClientThread, GetCurrentThreadID()) != 0)
    {
        m_Writer.Id(kGfxCmdCreateGpuProgram);
        m_Writer.Publish();
    }
    else
    {
        m_ProgramRequestPending.store(true, std::memory_order_release);
    }
    request->done.Wait();
    TAVIX_DELETE(request, MemoryLabel::TempJobAlloc);
    return result;
}

void GfxDeviceClient::SetShadersMainThread(const ShadeForm::SubProgram* const* programs, const ShaderPropertySheet* properties,
                                           const void* extra)
{
    if (m_Device == nullptr || s_StagePreparer == nullptr)
        return;
    const bool recording = m_RecordingDepth > 0;
    GpuProgram* stagePrograms[6] = {};
    const GpuProgramParamLayout* layouts[6] = {};
    const uint8_t* blocks[6] = {};
    m_StageScratch.clear();
    m_StagePatches.Clear();
    s_StagePreparer(m_StageScratch, stagePrograms, layouts, blocks, const_cast<ShadeForm::SubProgram* const*>(programs), *properties,
                    *static_cast<const ShaderPropertySheet*>(extra), recording ? &m_StagePatches : nullptr);
    uint8_t* stageActive = recording ? m_Recording.stageActive : m_StageActive;
    MarkActiveStages(stagePrograms, stageActive);
    if (recording)
    {
        m_Recording.shaderStagesRecorded = true;
        // A defaulted texture could not follow later calls: the list is played once and dropped.
        if (m_StagePatches.unpatchableTextures > 0)
            m_Recording.notRecordable = true;
    }
    if (!m_Serializing)
    {
        if (m_Device->IsThreadable())
            static_cast<GfxThreadableDevice*>(m_Device)->SetShadersOnRenderThread(stagePrograms, layouts, blocks);
        else
            m_Device->SetShadersMainThread(programs, properties, extra);
        return;
    }
    CmdSetShaders c;
    for (int stage = 0; stage < 6; ++stage)
    {
        c.record.programs[stage] = stagePrograms[stage];
        c.record.layouts[stage] = layouts[stage];
    }
    GfxCommandWriter& writer = CurrentWriter();
    writer.Id(kGfxCmdSetShadersMainThread);
    c.Transfer(writer);
    for (int stage = 0; stage < 6; ++stage)
    {
        if (stagePrograms[stage] == nullptr)
            continue;
        const size_t begin = static_cast<size_t>(blocks[stage] - m_StageScratch.data());
        size_t end = m_StageScratch.size();
        for (int next = stage + 1; next < 6; ++next)
        {
            if (blocks[next] != nullptr)
            {
                end = static_cast<size_t>(blocks[next] - m_StageScratch.data());
                break;
            }
        }
        const uint32_t size = static_cast<uint32_t>(end - begin);
        writer.U32(size);
        if (recording)
            AddStagePatches(begin, end, m_Recording.stream.GetWriterOffset());
        const void* block = blocks[stage];
        writer.Bytes(block, size);
    }
}

void GfxDeviceClient::MarkActiveStages(GpuProgram* const programs[6], uint8_t stageActive[6])
{
    std::memset(stageActive, 0, 6);
    for (int stage = 0; stage < 6; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        // One program of both stages (GLSL) marks the vertex and fragment stages, any other its own.
        if (programs[stage]->GetKind() == kGpuProgramKindGLSL)
            stageActive[kGpuProgramStageVertex] = stageActive[kGpuProgramStageFragment] = 1;
        else
            stageActive[stage] = 1;
    }
}

void GfxDeviceClient::AddStagePatches(size_t begin, size_t end, uint64_t recordedAt)
{
    // The writer noted offsets in the scratch buffer; the block lands at recordedAt in the recording.
    for (int kind = 0; kind < kPatchKindCount; ++kind)
    {
        for (DisplayListPatch patch : m_StagePatches.lists[kind])
        {
            if (patch.offset < begin || patch.offset >= end)
                continue;
            patch.offset = patch.offset - begin + recordedAt;
            m_Recording.patches.Add(static_cast<DisplayListPatchKind>(kind), patch);
        }
    }
}

bool GfxDeviceClient::IsShaderActive(int stage)
{
    const uint8_t* stageActive = m_RecordingDepth > 0 ? m_Recording.stageActive : m_StageActive;
    return stage >= 0 && stage < 6 && stageActive[stage] != 0;
}

void GfxDeviceClient::DestroySubProgram(ShadeForm::SubProgram* subProgram)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DestroySubProgram(subProgram));
    CmdPtr<ShadeForm::SubProgram> c{subProgram};
    Write(kGfxCmdDestroySubProgram, c);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    if (m_Device == nullptr)
        return;
    if (!m_Threaded || GetRealGfxDeviceOwnerCheck())
    {
        m_Device->DestroyGpuProgram(program);
        return;
    }
    CmdPtr<GpuProgram> c{program};
    Write(kGfxCmdDestroyGpuProgram, c);
}

void GfxDeviceClient::UpdateConstantBuffer(int id, int size, const void* data)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateConstantBuffer(id, size, data));
    CmdUpdateConstantBuffer c;
    c.record.id = id;
    c.record.size = static_cast<uint64_t>(size);
    c.record.hasData = data != nullptr ? 1 : 0;
    c.data = data;
    Write(kGfxCmdUpdateConstantBuffer, c);
}

// --- Buffers, declarations, draws ------------------------------------------------------------------

GfxBuffer* GfxDeviceClient::CreateBuffer(GfxBufferTarget target)
{
    const bool index = target == kGfxBufferTargetIndex;
    ThreadedBuffer* buffer = TAVIX_NEW(ThreadedBuffer, MemoryLabel::GfxThread, target);
    LinkBuffer(buffer);
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            buffer->real = index ? m_Device->CreateIndexBuffer() : m_Device->CreateVertexBuffer();
        return buffer;
    }
    CmdPtr<ThreadedBuffer> c{buffer};
    Write(index ? kGfxCmdCreateIndexBuffer : kGfxCmdCreateVertexBuffer, c);
    return buffer;
}

GfxBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    return CreateBuffer(kGfxBufferTargetIndex);
}

GfxBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    return CreateBuffer(kGfxBufferTargetVertex);
}

void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int flags)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    proxy->SetUsageMode(usageMode);
    proxy->SetDataKind(dataKind);
    proxy->SetBufferSize(size);
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateBuffer(proxy->real, usageMode, dataKind, size, data, flags));
    CmdUpdateBuffer c;
    c.record = CmdUpdateBuffer::Record{proxy, usageMode, dataKind, static_cast<uint64_t>(size), flags, data != nullptr ? 1u : 0u};
    if (Write(kGfxCmdUpdateBuffer, c) && data != nullptr)
        WriteBulkData(data, size, static_cast<uint32_t>(flags));
}

void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serializing)
        return m_Device != nullptr ? m_Device->BeginBufferWrite(proxy->real, offset, size) : nullptr;
    if (offset == 0 && size == 0)
        size = proxy->GetBufferSize();
    proxy->staging = static_cast<uint8_t*>(MemAlloc(size > 0 ? size : 1, 32, MemoryLabel::GfxThread, kAllocateOptionNone, "", __LINE__));
    proxy->stagingOffset = offset;
    proxy->stagingSize = size;
    return proxy->staging;
}

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->EndBufferWrite(proxy->real, bytesWritten);
        return;
    }
    if (bytesWritten != 0)
    {
        CmdEndBufferWrite c;
        c.record = CmdEndBufferWrite::Record{proxy, proxy->stagingOffset, static_cast<uint64_t>(bytesWritten)};
        if (Write(kGfxCmdEndBufferWrite, c))
            WriteBulkData(proxy->staging, bytesWritten, 0);
    }
    TAVIX_FREE(MemoryLabel::GfxThread, proxy->staging);
    proxy->staging = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* proxy = static_cast<ThreadedBuffer*>(buffer);
    UnlinkBuffer(proxy);
    if (!m_Serializing)
    {
        if (m_Device != nullptr && proxy->real != nullptr)
            m_Device->DeleteBuffer(proxy->real);
        TAVIX_DELETE(proxy, MemoryLabel::GfxThread);
        return;
    }
    CmdPtr<ThreadedBuffer> c{proxy};
    Write(kGfxCmdDeleteBuffer, c);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get();
    return cache != nullptr ? cache->GetVertexDeclaration(layout) : nullptr;
}

// --- The device batcher ----------------------------------------------------------------------------

void GfxDeviceClient::ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobInstruction* instructions, int count)
{
    if (function == nullptr || instructions == nullptr || count <= 0)
        return;
    if (!m_Threaded)
    {
        if (m_Device != nullptr)
            ScheduleGeometryJobsOnRealBuffers(*m_Device, function, instructions, count);
        return;
    }
    static_assert(sizeof(CmdScheduleGeometryJobs::Instruction) == sizeof(GeometryJobInstruction));
    CmdScheduleGeometryJobs c;
    c.function = reinterpret_cast<void*>(function);
    c.count = static_cast<uint32_t>(count);
    c.instructions = reinterpret_cast<const CmdScheduleGeometryJobs::Instruction*>(instructions);
    Write(kGfxCmdScheduleGeometryJobs, c);
}

void GfxDeviceClient::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc* function, GeometryJobFinishFunc* finish,
                                                     const DynamicVBOGeometryJob* jobs, int count, GfxPrimitiveType topology,
                                                     DynamicVBOChunkHandle* outChunk)
{
    if (outChunk == nullptr)
        return;
    if (!m_Threaded)
    {
        *outChunk = DynamicVBOChunkHandle();
        if (m_Device != nullptr)
            m_Device->ScheduleDynamicVBOGeometryJobs(function, finish, jobs, count, topology, outChunk);
        return;
    }
    *outChunk = static_cast<ThreadedDynamicVBO&>(GetDynamicVBO()).CreateJobChunkHandle();
    if (function == nullptr || jobs == nullptr || count <= 0)
        return;
    CmdScheduleDynamicVBOJobs c;
    c.function = reinterpret_cast<void*>(function);
    c.finish = reinterpret_cast<void*>(finish);
    c.count = static_cast<uint32_t>(count);
    c.jobs = const_cast<DynamicVBOGeometryJob*>(jobs);
    c.topology = static_cast<uint32_t>(topology);
    static_assert(sizeof(c.chunk) == sizeof(DynamicVBOChunkHandle));
    std::memcpy(c.chunk.bytes, static_cast<const void*>(outChunk), sizeof(c.chunk));
    Write(kGfxCmdScheduleDynamicVBOGeometryJobs, c);
}

// Fences the pool does not hold as live (never handed out, or ended before) end nothing.
void GfxDeviceClient::EndGeometryJob(uint32_t fence)
{
    VersionedHandlePool& fences = GetGeometryJobFences();
    if (!fences.IsValid(fence))
        return;
    fences.Free(fence);
    const uint32_t index = fence & VersionedHandlePool::kIndexMask;
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->EndGeometryJobAt(index));
    CmdU32 c{index};
    Write(kGfxCmdEndGeometryJob, c);
}

void GfxDeviceClient::EndAllGeometryJobs()
{
    GetGeometryJobFences().FreeAll();
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->EndEveryGeometryJob());
    Write(kGfxCmdEndAllGeometryJobs);
}

void GfxDeviceClient::UploadAsyncResources(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UploadAsyncResources(timeSliceMs, bufferSizeMB, stopTextureID));
    CmdUploadAsyncResources c;
    c.timeSlice = static_cast<uint32_t>(timeSliceMs);
    c.bufferSize = static_cast<uint32_t>(bufferSizeMB);
    c.stopTexture = stopTextureID;
    Write(kGfxCmdUploadAsyncResources, c);
}

void GfxDeviceClient::WaitForAsyncUpload(TextureID textureID, AsyncUploadRequest* request, uint32_t version, int bufferSizeMB)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->WaitForAsyncUpload(textureID, request, version, bufferSizeMB));
    CmdWaitForAsyncUpload c;
    c.texture = static_cast<uint32_t>(textureID);
    c.record.request = request;
    c.record.requestId = version;
    c.bufferSize = static_cast<uint32_t>(bufferSizeMB);
    Write(kGfxCmdWaitForAsyncUpload, c);
}

void GfxDeviceClient::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t availableChannels, uint32_t stride,
                                           VertexDeclaration* declaration, size_t maxVertices, size_t maxIndices,
                                           GfxPrimitiveType topology)
{
    if (!m_Threaded)
    {
        GfxDevice::BeginDynamicBatching(channels, availableChannels, stride, declaration, maxVertices, maxIndices, topology);
        return;
    }
    CmdBeginDynamicBatching c;
    c.record.channelsWord = channels.channelMask;
    c.record.availableChannels = availableChannels;
    c.record.stride = stride;
    c.record.declaration = declaration;
    c.record.maxVertices = maxVertices;
    c.record.maxIndices = maxIndices;
    c.record.topology = static_cast<uint32_t>(topology);
    Write(kGfxCmdBeginDynamicBatching, c);
}

void GfxDeviceClient::AddDynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexSource& vertices, uint32_t firstVertex,
                                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags)
{
    if (!m_Threaded)
    {
        GfxDevice::AddDynamicBatchMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags);
        return;
    }
    CmdAddDynamicBatchMesh c;
    c.record = {matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags};
    Write(kGfxCmdAddDynamicBatchMesh, c);
}

void GfxDeviceClient::EndDynamicBatching(TransformType type)
{
    if (!m_Threaded)
    {
        GfxDevice::EndDynamicBatching(type);
        return;
    }
    // The batch draws with the identity world matrix; the client's own matrix state follows it.
    SetWorldMatrixAndType(Matrix4x4f::identity, type);
    CmdU32 c{static_cast<uint32_t>(type)};
    Write(kGfxCmdEndDynamicBatching, c);
}

void GfxDeviceClient::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    BeforeDrawCall();
    if (!m_Threaded)
    {
        if (m_Device == nullptr)
            return;
        VertexStreamSource real[kVertexStreamCount];
        const int count = streamCount < kVertexStreamCount ? streamCount : kVertexStreamCount;
        for (int i = 0; i < count; ++i)
            real[i] = VertexStreamSource{RealBufferOf(streams[i].buffer), streams[i].stride};
        m_Device->DrawBuffers(RealBufferOf(indexBuffer), real, count, ranges, rangeCount, ResolveVertexDeclaration(*m_Device, declaration),
                              channels);
        return;
    }
    CmdDrawBuffers c;
    c.record.indexBuffer = static_cast<ThreadedBuffer*>(indexBuffer);
    c.record.streamCount = streamCount;
    c.record.rangeCount = rangeCount;
    c.record.declaration = declaration;
    c.record.channelsWord = channels.channelMask;
    c.streams = streams;
    c.ranges = ranges;
    Write(kGfxCmdDrawBuffers, c);
}

void GfxDeviceClient::CountSetPassCall()
{
    m_Stats.GetCounters().setPassCalls++;
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->CountSetPassCall());
    Write(kGfxCmdCountSetPassCall);
}

void GfxDeviceClient::ReleaseSharedMeshData(ThreadSharedObject* data)
{
    if (!m_Threaded)
        return GfxDevice::ReleaseSharedMeshData(data);
    CmdPtr<ThreadSharedObject> c{data};
    Write(kGfxCmdReleaseSharedMeshData, c);
}

void GfxDeviceClient::ReleaseSharedTextureData(ThreadSharedObject* data)
{
    if (!m_Threaded)
        return GfxDevice::ReleaseSharedTextureData(data);
    CmdPtr<ThreadSharedObject> c{data};
    Write(kGfxCmdReleaseSharedTextureData, c);
}

void GfxDeviceClient::ReleaseAsyncCommandArg(ThreadSharedObject* data)
{
    if (!m_Threaded)
        return GfxDevice::ReleaseAsyncCommandArg(data);
    CmdPtr<ThreadSharedObject> c{data};
    Write(kGfxCmdReleaseAsyncCommandArg, c);
}

GPUSkinPoseBuffer* GfxDeviceClient::CreateGPUSkinPoseBuffer()
{
    ThreadedGPUSkinPoseBuffer* proxy = TAVIX_NEW(ThreadedGPUSkinPoseBuffer, MemoryLabel::GfxThread);
    if (!m_Threaded)
    {
        if (m_Device != nullptr)
            proxy->real = m_Device->CreateGPUSkinPoseBuffer();
        return proxy;
    }
    CmdPtr<ThreadedGPUSkinPoseBuffer> c{proxy};
    Write(kGfxCmdCreateGPUSkinPoseBuffer, c);
    return proxy;
}

void GfxDeviceClient::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer)
{
    if (poseBuffer == nullptr)
        return;
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!m_Threaded)
    {
        if (m_Device != nullptr && proxy->real != nullptr)
            m_Device->DeleteGPUSkinPoseBuffer(proxy->real);
        TAVIX_DELETE(proxy, MemoryLabel::GfxThread);
        return;
    }
    CmdPtr<ThreadedGPUSkinPoseBuffer> c{proxy};
    Write(kGfxCmdDeleteGPUSkinPoseBuffer, c);
}

void GfxDeviceClient::UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* poses, int boneCount)
{
    ThreadedGPUSkinPoseBuffer* proxy = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    proxy->boneCount = boneCount;
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->UpdateSkinPoseBuffer(proxy->real, poses, boneCount));
    CmdUpdateSkinPoses c{proxy, static_cast<uint32_t>(boneCount)};
    CurrentWriter().Id(kGfxCmdUpdateSkinPoseBuffer);
    c.Transfer(m_Writer);
    WriteBulkData(poses, 64ull * static_cast<uint64_t>(boneCount), 0);
    CurrentWriter().Publish();
}

// --- Render surfaces --------------------------------------------------------------------------------

bool GfxDeviceClient::MeasuringStats() const
{
    return m_Stats.IsMeasuring();
}

void GfxDeviceClient::ForEachActiveSurface(uint32_t usage, bool colors, bool depth)
{
    if (colors)
    {
        for (int i = 0; i < m_ActiveCount && i < kMaxRenderTargets; ++i)
        {
            if (m_ActiveColor[i] != nullptr)
                AsClientSurface(m_ActiveColor[i])->usage = usage;
        }
    }
    if (depth && m_ActiveDepth != nullptr)
        AsClientSurface(m_ActiveDepth)->usage = usage;
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->ResolveColorSurface(RealSurfaceOf(source), RealSurfaceOf(destination)));
    CmdTwoSurfaces c{AsClientSurface(source), AsClientSurface(destination)};
    Write(kGfxCmdResolveColorSurface, c);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->ResolveDepthIntoTexture(RealSurfaceOf(color), RealSurfaceOf(depth)));
    CmdResolveDepth c;
    c.record = CmdResolveDepth::Record{AsClientSurface(color), AsClientSurface(depth)};
    Write(kGfxCmdResolveDepthIntoTexture, c);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    if (surface == nullptr)
        return;
    AsClientSurface(surface)->usage = kSurfaceUsageNone;
    if (!m_Serializing)
    {
        RenderSurfaceHandle real = RealSurfaceOf(surface);
        if (m_Device != nullptr)
            m_Device->DiscardContents(real);
        return;
    }
    CmdPtr<ClientRenderSurface> c{AsClientSurface(surface)};
    Write(kGfxCmdDiscardContents, c);
}

void GfxDeviceClient::ResetActiveSurfaceUsageState()
{
    ForEachActiveSurface(kSurfaceUsageNone, true, true);
}

void GfxDeviceClient::ResetSurfaceUsageState(RenderSurfaceHandle surface)
{
    if (surface != nullptr)
        AsClientSurface(surface)->usage = kSurfaceUsageNone;
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index)
{
    return index >= 0 && index < kMaxRenderTargets ? m_ActiveColor[index] : nullptr;
}

int GfxDeviceClient::GetCurrentTargetWidth()
{
    RenderSurfaceHandle surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->width != 0)
        return surface->width;
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->width : 0;
}

int GfxDeviceClient::GetCurrentTargetHeight()
{
    RenderSurfaceHandle surface = m_ActiveColor[0];
    if (surface == nullptr)
        return 0;
    if (surface->height != 0)
        return surface->height;
    RenderSurfaceBase* real = RealSurfaceOf(surface);
    return real != nullptr ? real->height : 0;
}

void GfxDeviceClient::CopySurfaceRecord(ClientRenderSurface& target, const ClientRenderSurface& source)
{
    std::memcpy(static_cast<void*>(&target), static_cast<const void*>(&source), sizeof(RenderSurfaceBase));
    target.reserved = source.reserved;
    target.usage = source.usage;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
    }
    else
    {
        CmdTwoSurfaces c{AsClientSurface(color), AsClientSurface(depth)};
        Write(kGfxCmdSetBackBufferColorDepthSurface, c);
    }
    if (color != nullptr)
    {
        CopySurfaceRecord(*AsClientSurface(m_BackBufferColor), *AsClientSurface(color));
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        CopySurfaceRecord(*AsClientSurface(m_BackBufferDepth), *AsClientSurface(depth));
        m_BackBufferDepth->backBuffer = 1;
    }
}

RenderSurfaceHandle GfxDeviceClient::AllocRenderSurface(bool color)
{
    void* memory = MemAlloc(sizeof(ClientRenderSurface), 16, MemoryLabel::GfxThread, kAllocateOptionNone, "", __LINE__);
    std::memset(memory, 0, sizeof(ClientRenderSurface));
    ClientRenderSurface* surface = static_cast<ClientRenderSurface*>(memory);
    surface->samples = 1;
    surface->dim = 2;
    surface->colorSurface = color ? 1 : 0;
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            surface->real = m_Device->AllocRenderSurface(color);
        return surface;
    }
    CmdAllocSurface c{surface, static_cast<uint8_t>(color ? 1 : 0)};
    Write(kGfxCmdAllocRenderSurface, c);
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceHandle surface)
{
    if (surface == nullptr)
        return;
    if (!m_Serializing)
    {
        if (m_Device != nullptr && RealSurfaceOf(surface) != nullptr)
            m_Device->DeallocRenderSurface(RealSurfaceOf(surface));
        TAVIX_FREE(MemoryLabel::GfxThread, surface);
        return;
    }
    CmdPtr<ClientRenderSurface> c{AsClientSurface(surface)};
    Write(kGfxCmdDeallocRenderSurface, c);
}

bool GfxDeviceClient::CreateSurfacePlatform(RenderSurfaceHandle surface, int format, bool color)
{
    if (!m_Serializing)
    {
        RenderSurfaceBase* real = RealSurfaceOf(surface);
        if (m_Device == nullptr || real == nullptr)
            return false;
        CopyDescriptionToReal(surface);
        const bool made = color ? m_Device->CreateColorSurfacePlatform(real, format) : m_Device->CreateDepthSurfacePlatform(real, format);
        surface->flags = real->flags;
        return made;
    }
    CmdSurfaceAndValue c{AsClientSurface(surface), static_cast<uint32_t>(format)};
    Write(color ? kGfxCmdCreateColorSurfacePlatform : kGfxCmdCreateDepthSurfacePlatform, c);
    return true;
}

bool GfxDeviceClient::CreateColorSurfacePlatform(RenderSurfaceHandle surface, int colorFormat)
{
    return CreateSurfacePlatform(surface, colorFormat, true);
}

bool GfxDeviceClient::CreateDepthSurfacePlatform(RenderSurfaceHandle surface, int depthFormat)
{
    return CreateSurfacePlatform(surface, depthFormat, false);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceHandle surface)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DestroyRenderSurfacePlatform(RealSurfaceOf(surface)));
    CmdPtr<ClientRenderSurface> c{AsClientSurface(surface)};
    Write(kGfxCmdDestroyRenderSurfacePlatform, c);
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceHandle destination, RenderSurfaceHandle source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    CopySurfaceRecord(*AsClientSurface(destination), *AsClientSurface(source));
    TAVIX_CLIENT_FORWARD_OR(m_Device->AliasRenderSurfacePlatform(RealSurfaceOf(destination), RealSurfaceOf(source)));
    CmdTwoSurfaces c{AsClientSurface(destination), AsClientSurface(source)};
    Write(kGfxCmdAliasRenderSurfacePlatform, c);
}

void GfxDeviceClient::RetargetRenderSurfaceTexture(RenderSurfaceHandle surface, TextureID previous)
{
    if (!m_Serializing)
    {
        RenderSurfaceBase* real = RealSurfaceOf(surface);
        if (m_Device == nullptr || real == nullptr)
            return;
        CopyDescriptionToReal(surface);
        m_Device->RetargetRenderSurfaceTexture(real, previous);
        return;
    }
    CmdSurfaceAndValue c{AsClientSurface(surface), static_cast<uint32_t>(previous)};
    Write(kGfxCmdRetargetRenderSurfaceTexture, c);
}

bool GfxDeviceClient::IsRenderTargetSizeSupported(int width, int height)
{
    return m_Device != nullptr ? m_Device->IsRenderTargetSizeSupported(width, height) : true;
}

void GfxDeviceClient::SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t setBits, uint32_t keepMask)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRenderSurfaceFlags(RealSurfaceOf(surface), setBits, keepMask));
    CmdSetSurfaceFlags c;
    c.record = CmdSetSurfaceFlags::Record{AsClientSurface(surface), setBits, keepMask};
    Write(kGfxCmdSetRenderSurfaceFlags, c);
}

GfxRenderTargetSetup GfxDeviceClient::TranslateTargets(const GfxRenderTargetSetup& setup)
{
    GfxRenderTargetSetup real = setup;
    for (int i = 0; i < setup.colorCount && i < kMaxRenderTargets; ++i)
    {
        RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
        real.color[i] = surface != nullptr ? surface : m_Device->GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
    real.depth = depth != nullptr ? depth : m_Device->GetBackBufferDepthSurface();
    return real;
}

void GfxDeviceClient::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    if (MeasuringStats())
    {
        for (int i = 0; i < m_ActiveCount && i < kMaxRenderTargets; ++i)
        {
            RenderSurfaceHandle old = m_ActiveColor[i];
            const bool kept = i < setup.colorCount && setup.color[i] == old;
            if (old != nullptr && !kept && AsClientSurface(old)->usage != kSurfaceUsageNone)
                AsClientSurface(old)->usage = kSurfaceUsageLeft;
        }
        if (m_ActiveDepth != nullptr && m_ActiveDepth != setup.depth && AsClientSurface(m_ActiveDepth)->usage != kSurfaceUsageNone)
            AsClientSurface(m_ActiveDepth)->usage = kSurfaceUsageLeft;
    }
    for (int i = 0; i < kMaxRenderTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveCount = setup.colorCount;
    RenderSurfaceHandle color0 = setup.colorCount > 0 ? setup.color[0] : nullptr;
    if (color0 != nullptr && setup.depth != nullptr && color0->backBuffer == 0 &&
        (color0->width != setup.depth->width || color0->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->SetRenderTargetsWithSlice(TranslateTargets(setup));
        return;
    }
    CmdSetRenderTargets c{setup};
    Write(kGfxCmdSetRenderTargets, c);
}

// --- Textures --------------------------------------------------------------------------------------

void GfxDeviceClient::RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int dimension)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->RegisterNativeTexture(texture, nativeTexture, dimension));
    CmdRegisterNativeTexture c;
    c.record.texture = texture;
    c.record.nativeHandle = reinterpret_cast<uint64_t>(nativeTexture);
    c.record.dimension = dimension;
    Write(kGfxCmdRegisterNativeTexture, c);
}

void GfxDeviceClient::UnregisterNativeTexture(TextureID texture)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UnregisterNativeTexture(texture));
    CmdU32 c{static_cast<uint32_t>(texture)};
    Write(kGfxCmdUnregisterNativeTexture, c);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                                      int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTexture2D(texture, dimension, data, size, width, height,
        format, mipCount, uploadFlags, usageMode, colorSpace));
    // The worker reads the bytes later, and the caller's may be gone by then (a texture releases its
    // CPU copy right after its upload): they travel in the stream, never by address.
    const uint32_t streamedFlags = uploadFlags & ~1u;
    CmdUploadTexture2D c;
    c.record = CmdUploadTexture2D::Record{texture,  dimension,   static_cast<uint32_t>(size), width,     height,
                                          format,   mipCount,    streamedFlags,                usageMode, colorSpace};
    if (Write(kGfxCmdUploadTexture2D, c))
        WriteBulkData(data, size, streamedFlags);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                                             int height, int format, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTextureSubData2D(texture, data, size, mip, x, y, width,
        height, format, colorSpace));
    CmdUploadTextureSubData2D c;
    c.record = CmdUploadTextureSubData2D::Record{texture, static_cast<uint32_t>(size), mip, x, y, width, height, format, colorSpace};
    if (Write(kGfxCmdUploadTextureSubData2D, c))
        WriteBulkData(data, size, 0);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format,
                                        int mipCount, uint32_t uploadFlags, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTextureCube(texture, data, size, faceSize, width, format,
        mipCount, uploadFlags, colorSpace));
    CmdUploadTextureCube c;
    c.record = CmdUploadTextureCube::Record{texture, static_cast<uint32_t>(size), faceSize, width, format, mipCount, uploadFlags, colorSpace};
    if (Write(kGfxCmdUploadTextureCube, c))
        WriteBulkData(data, size, uploadFlags);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                                      int format, int mipCount, uint32_t uploadFlags)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTexture3D(texture, data, size, width, height, depth, format,
        mipCount, uploadFlags));
    CmdUploadTexture3D c;
    c.record = CmdUploadTexture3D::Record{texture, static_cast<uint32_t>(size), width, height, depth, format, mipCount, uploadFlags};
    if (Write(kGfxCmdUploadTexture3D, c))
        WriteBulkData(data, size, uploadFlags);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    WaitForPendingJobFences();
    TAVIX_CLIENT_FORWARD_OR(m_Device->DeleteTexture(texture));
    CmdU32 c{static_cast<uint32_t>(texture)};
    Write(kGfxCmdDeleteTexture, c);
}

void GfxDeviceClient::GenerateMips(RenderSurfaceHandle color)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->GenerateMips(RealSurfaceOf(color)));
    CmdPtr<ClientRenderSurface> c{AsClientSurface(color)};
    Write(kGfxCmdGenerateMips, c);
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->CopyTexture(source, destination));
    CmdCopyTexture c{static_cast<uint32_t>(source) | (static_cast<uint64_t>(static_cast<uint32_t>(destination)) << 32)};
    Write(kGfxCmdCopyTexture, c);
}

// --- Frames, fences, context -------------------------------------------------------------------------

bool GfxDeviceClient::IsReady()
{
    if (m_Threaded)
        return true;
    return m_Device != nullptr && m_Device->IsReady();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = 1;
    if (m_Serializing)
    {
        // The main thread stays at most one frame ahead: wait for the previous present.
        if (m_PresentPending && m_Worker != nullptr && m_Worker->HasThread())
            m_Worker->GetPresentSemaphore().Wait();
        m_PresentPending = false;
        Write(kGfxCmdBeginFrame);
    }
    else if (m_Device != nullptr)
    {
        m_Device->BeginFrame();
    }
}

void GfxDeviceClient::EndFrame()
{
    if (m_InsideFrame == 0)
        return;
    m_InsideFrame = 0;
    if (m_Serializing)
        Write(kGfxCmdEndFrame);
    else if (m_Device != nullptr)
        m_Device->EndFrame();
    if (ThreadedVertexDeclarationCache* cache = ThreadedVertexDeclarationCache::Get())
        cache->MergePendingDeclarations();
}

void GfxDeviceClient::PresentFrame(const int* displayId)
{
    AsClientSurface(m_BackBufferColor)->usage = kSurfaceUsageNone;
    AsClientSurface(m_BackBufferDepth)->usage = kSurfaceUsageNone;
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            m_Device->PresentFrame(displayId);
        return;
    }
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    CmdPresentFrame c;
    CmdPresentFrame::Header header{static_cast<uint8_t>(wasPending ? 0 : 1), static_cast<uint8_t>(displayId != nullptr ? 1 : 0), {0, 0},
                                   m_PresentCount};
    c.SetFields(header);
    c.value = displayId != nullptr ? static_cast<uint32_t>(*displayId) : 0u;
    Write(kGfxCmdPresentFrame, c);
}

void GfxDeviceClient::DynamicVBONewFrame(int frame)
{
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Device->DynamicVBONewFrame(frame));
    CmdU32 c{static_cast<uint32_t>(frame)};
    Write(kGfxCmdDynamicVBONewFrame, c);
}

bool GfxDeviceClient::IsValidState()
{
    return m_Device == nullptr || m_Device->IsValidState();
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    EndAllGeometryJobs();
    const bool wasInFrame = m_InsideFrame != 0;
    if (wasInFrame)
        EndFrame();
    AcquireContextOnCurrentThread();
    const bool result = m_Device->HandleInvalidState();
    ReleaseContextFromCurrentThread();
    if (wasInFrame && result)
    {
        BeginFrame();
        return true;
    }
    return result;
}

void GfxDeviceClient::ReservedBackEndCall()
{
    GetRealGfxDevice().ReservedBackEndCall();
}

void GfxDeviceClient::Flush()
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->Flush());
    Write(kGfxCmdFlush);
}

void GfxDeviceClient::Finish()
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->Finish());
    Write(kGfxCmdFinish);
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    Write(kGfxCmdInsertCPUFence);
    m_LastCPUFence += m_LastCPUFence == 0xFFFFFFFFu ? 2u : 1u;
    return m_LastCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    if (!m_Threaded)
        return 0;
    return m_LastCPUFence == 0xFFFFFFFFu ? 1u : m_LastCPUFence + 1u;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr || !m_Worker->HasThread())
        return;
    // A fence newer than the last one handed out would never be reached.
    if (static_cast<int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    while (static_cast<int32_t>(fence - m_Worker->GetCompletedFence()) > 0)
        m_Worker->GetFenceSemaphore().Wait();
}

void GfxDeviceClient::AcquireContextOnCurrentThread()
{
    if (!m_Threaded)
        return;
    if (m_ContextNesting++ != 0)
        return;
    Write(kGfxCmdAcquireContextOnCurrentThread);
    if (m_Device != nullptr)
        m_Device->AcquireContextOnCurrentThread();
    SetRealGfxDeviceOwnerThread();
    m_Serializing = false;
}

void GfxDeviceClient::ReleaseContextFromCurrentThread()
{
    if (!m_Threaded)
        return;
    if (m_ContextNesting-- > 1)
        return;
    if (m_Device != nullptr)
        m_Device->ReleaseContextFromCurrentThread();
    m_Serializing = true;
    Write(kGfxCmdReleaseContextFromCurrentThread);
}

// --- Read-back ----------------------------------------------------------------------------------------

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32)
{
    if (!m_Serializing)
        return m_Device != nullptr && m_Device->CaptureScreenshot(left, bottom, width, height, rgba32);
    uint8_t result = 0;
    CmdCaptureScreenshot c;
    c.record = CmdCaptureScreenshot::Record{left, bottom, width, height, rgba32, &result};
    Write(kGfxCmdCaptureScreenshot, c);
    return result != 0;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    if (!m_Serializing)
        return m_Device != nullptr && m_Device->ReadbackImage(image, left, bottom, width, height, destX, destY);
    uint8_t result = 0;
    CmdReadbackImage c;
    c.record = CmdReadbackImage::Record{&image, left, bottom, width, height, destX, destY, &result};
    Write(kGfxCmdReadbackImage, c);
    return result != 0;
}

void GfxDeviceClient::CopyFramebufferToTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->CopyFramebufferToTexture(RealSurfaceOf(color), RealSurfaceOf(depth), x, y, width, height));
    CmdCopyFramebuffer c;
    c.record = CmdCopyFramebuffer::Record{AsClientSurface(color), AsClientSurface(depth), x, y, width, height};
    Write(kGfxCmdCopyFramebufferToTexture, c);
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (MeasuringStats())
        ForEachActiveSurface(kSurfaceUsageDrawn, true, true);
}

void GfxDeviceClient::ResetRenderContextState(uint64_t contextHandle)
{
    if (!m_Serializing)
    {
        if (m_Device == nullptr)
            return;
        m_Device->ResetRenderContextState(contextHandle);
        AsClientSurface(m_BackBufferColor)->real = m_Device->GetBackBufferColorSurface();
        AsClientSurface(m_BackBufferDepth)->real = m_Device->GetBackBufferDepthSurface();
        return;
    }
    CmdResetRenderContext c{contextHandle, AsClientSurface(m_BackBufferColor), AsClientSurface(m_BackBufferDepth)};
    Write(kGfxCmdResetRenderContextState, c);
}

// --- Statistics ----------------------------------------------------------------------------------------

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->ResetFrameStats());
    Write(kGfxCmdResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    AsClientSurface(m_BackBufferColor)->usage = kSurfaceUsageNone;
    AsClientSurface(m_BackBufferDepth)->usage = kSurfaceUsageNone;
    GfxDevice::BeginFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->BeginFrameStats());
    m_MainStream.SetWriterWaitTime(0.0);
    Write(kGfxCmdBeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->EndFrameStats());
    // Time blocked on a full stream is the render thread's, not the main thread's rendering.
    m_Stats.SubtractRenderTime(m_MainStream.GetWriterWaitTime());
    Write(kGfxCmdEndFrameStats);
}

void GfxDeviceClient::SaveFrameStats()
{
    GfxDevice::SaveFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->SaveFrameStats());
    Write(kGfxCmdSaveFrameStats);
}

void GfxDeviceClient::RestoreFrameStats()
{
    GfxDevice::RestoreFrameStats();
    TAVIX_CLIENT_FORWARD_OR(m_Device->RestoreFrameStats());
    Write(kGfxCmdRestoreFrameStats);
}

void GfxDeviceClient::SynchronizeFrameStats()
{
    TAVIX_CLIENT_FORWARD_UNLESS_THREADED_OR(m_Stats.CopyCountersFrom(m_Device->GetFrameStats()));
    if (m_Worker != nullptr)
        m_Worker->GetLastFrameStats(m_Stats);
    Write(kGfxCmdSynchronizeFrameStats);
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetGlobalDepthBias(bias, slopeBias));
    CmdDepthBias c{bias, slopeBias};
    Write(kGfxCmdSetGlobalDepthBias, c);
}

// --- Names ----------------------------------------------------------------------------------------------

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetTextureName(texture, name));
    const char* text = name != nullptr ? name : "";
    CmdTextureName c;
    c.textureAndLength = static_cast<uint32_t>(texture) | (static_cast<uint64_t>(std::strlen(text) + 1) << 32);
    c.name = text;
    Write(kGfxCmdSetTextureName, c);
}

void GfxDeviceClient::WriteName(GfxCommandId id, const void* object, const char* name)
{
    const char* text = name != nullptr ? name : "";
    CmdObjectName c;
    c.record.object = const_cast<void*>(object);
    c.record.length = static_cast<uint32_t>(std::strlen(text) + 1);
    c.name = text;
    Write(id, c);
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRenderSurfaceName(RealSurfaceOf(surface), name));
    WriteName(kGfxCmdSetRenderSurfaceName, surface, name);
}

void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetBufferName(RealBufferOf(buffer), name));
    WriteName(kGfxCmdSetBufferName, buffer, name);
}

void GfxDeviceClient::SetShaderProgramName(GpuProgram* program, const char* name)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetShaderProgramName(program, name));
    WriteName(kGfxCmdSetShaderProgramName, program, name);
}

// --- The rest: forwarded, answered here, or under the hand-over ----------------------------------------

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

void GfxDeviceClient::SendDeviceEventToPlugins(int event)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SendDeviceEventToPlugins(event));
    CmdU32 c{static_cast<uint32_t>(event)};
    Write(kGfxCmdSendDeviceEventToPlugins, c);
}

void GfxDeviceClient::IssuePluginEvent(RenderPluginEventFunc callback, int eventId)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->IssuePluginEvent(callback, eventId));
    CmdPluginEvent c{reinterpret_cast<uint64_t>(callback), static_cast<uint32_t>(eventId)};
    Write(kGfxCmdIssuePluginEvent, c);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    m_RandomWriteTargets = true;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRandomWriteTargetTexture(index, texture));
    CmdIndexAndValue c{static_cast<uint32_t>(index), static_cast<uint32_t>(texture)};
    Write(kGfxCmdSetRandomWriteTargetTexture, c);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_RandomWriteTargets = true;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRandomWriteTargetBuffer(index, buffer));
    CmdIndexAndValue c{static_cast<uint32_t>(index), static_cast<uint32_t>(buffer)};
    Write(kGfxCmdSetRandomWriteTargetBuffer, c);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    TAVIX_CLIENT_FORWARD_OR(m_Device->ClearRandomWriteTargets());
    Write(kGfxCmdClearRandomWriteTargets);
}

bool GfxDeviceClient::HasRandomWriteTargets()
{
    return GetGraphicsCaps().hasComputeShaders && m_RandomWriteTargets;
}

void GfxDeviceClient::SetStereoTarget(int eye)
{
    m_StereoEye = eye;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetStereoTarget(eye));
    CmdU32 c{static_cast<uint32_t>(eye)};
    Write(kGfxCmdSetStereoTarget, c);
}

void GfxDeviceClient::SetSinglePassStereo(int mode)
{
    if (mode == m_SinglePassStereo)
        return;
    m_SinglePassStereo = mode;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetSinglePassStereo(mode));
    CmdU32 c{static_cast<uint32_t>(mode)};
    Write(kGfxCmdSetSinglePassStereo, c);
}

bool GfxDeviceClient::ReservedQueryTrue()
{
    return m_Device != nullptr ? m_Device->ReservedQueryTrue() : true;
}

bool GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    if (!m_Serializing)
        return m_Device != nullptr && m_Device->SetActiveDisplay(displayIndex);
    CmdU32 c{static_cast<uint32_t>(displayIndex)};
    Write(kGfxCmdSetActiveDisplay, c);
    return true;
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

void GfxDeviceClient::ForwardToGlobalObject(int a, int b)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->ForwardToGlobalObject(a, b));
    CmdCopyTexture c{static_cast<uint32_t>(a) | (static_cast<uint64_t>(static_cast<uint32_t>(b)) << 32)};
    Write(kGfxCmdForwardToGlobalObject, c);
}

// --- Copies, sparse textures, arrays, skinning -----------------------------------------------------------

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceExtra, TextureID destination,
                                         int destinationElement, int destinationMip, int destinationExtra)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->CopyTextureElement(source, sourceElement, sourceMip, sourceExtra,
        destination, destinationElement, destinationMip, destinationExtra));
    CmdWordRecord<8> c;
    c.record = {{static_cast<uint32_t>(source), static_cast<uint32_t>(sourceElement), static_cast<uint32_t>(sourceMip),
                 static_cast<uint32_t>(sourceExtra), static_cast<uint32_t>(destination), static_cast<uint32_t>(destinationElement),
                 static_cast<uint32_t>(destinationMip), static_cast<uint32_t>(destinationExtra)}};
    Write(kGfxCmdCopyTextureElement, c);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceExtra, int sourceX, int sourceY,
                                        int width, int height, TextureID destination, int destinationElement, int destinationMip,
                                        int destinationExtra, int destinationX, int destinationY)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->CopyTextureRegion(source, sourceElement, sourceMip, sourceExtra,
        sourceX, sourceY, width, height, destination, destinationElement, destinationMip, destinationExtra,
        destinationX, destinationY));
    CmdWordRecord<14> c;
    const int32_t words[14] = {static_cast<int32_t>(source), sourceElement, sourceMip, sourceExtra, sourceX, sourceY, width, height,
                               static_cast<int32_t>(destination), destinationElement, destinationMip, destinationExtra, destinationX,
                               destinationY};
    std::memcpy(c.record.words, words, sizeof(words));
    Write(kGfxCmdCopyTextureRegion, c);
}

SparseTextureInfo GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace)
{
    if (!m_Serializing)
        return m_Device != nullptr ? m_Device->CreateSparseTexture(texture, width, height, format, mipCount, colorSpace) : SparseTextureInfo{};
    SparseTextureInfo result{1, 1};
    CmdCreateSparseTexture c;
    c.record = CmdCreateSparseTexture::Record{{static_cast<uint32_t>(texture), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                               static_cast<uint32_t>(format), static_cast<uint32_t>(mipCount),
                                               static_cast<uint32_t>(colorSpace)},
                                              &result};
    Write(kGfxCmdCreateSparseTexture, c);
    return result;
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size,
                                              int rowPitch)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UploadSparseTextureTile(texture, tileX, tileY, mip, data, size, rowPitch));
    CmdUploadSparseTile c;
    c.record = CmdUploadSparseTile::Record{texture, tileX, tileY, mip, static_cast<uint32_t>(data != nullptr ? size : 0), rowPitch};
    if (Write(kGfxCmdUploadSparseTextureTile, c) && c.record.size != 0)
        WriteBulkData(data, size, 0);
}

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                           int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTexture2DArray(texture, data, elementSize, width, height, depth, format,
        mipCount, uploadFlags, colorSpace));
    CmdUploadTexture2DArray c;
    c.record = CmdUploadTexture2DArray::Record{texture, 0, elementSize, width, height, depth, format, mipCount, uploadFlags, colorSpace, 0};
    if (Write(kGfxCmdUploadTexture2DArray, c))
        WriteBulkData(data, c.DataSize(), uploadFlags);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count, int format,
                                             int mipCount, uint32_t uploadFlags, int colorSpace)
{
    TAVIX_CLIENT_FORWARD_UNLESS_EITHER_OR(m_Device->UploadTextureCubeArray(texture, data, faceSize, width, count, format, mipCount,
        uploadFlags, colorSpace));
    CmdUploadTextureCubeArray c;
    c.record = CmdUploadTextureCubeArray::Record{texture, 0, faceSize, width, count, format, mipCount, uploadFlags, colorSpace};
    if (Write(kGfxCmdUploadTextureCubeArray, c))
        WriteBulkData(data, c.DataSize(), uploadFlags);
}

void GfxDeviceClient::SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer)
{
    ThreadedGPUSkinPoseBuffer* pose = static_cast<ThreadedGPUSkinPoseBuffer*>(poseBuffer);
    if (!m_Threaded)
    {
        if (m_Device == nullptr)
            return;
        GPUSkinningInfo real = info;
        real.sourceBuffer = RealBufferOf(info.sourceBuffer);
        real.boneBuffer = RealBufferOf(info.boneBuffer);
        real.destinationBuffer = RealBufferOf(info.destinationBuffer);
        m_Device->SkinOnGPU(real, pose != nullptr ? pose->real : nullptr);
        return;
    }
    CmdSkinOnGPU c;
    c.record = CmdSkinOnGPU::Record{static_cast<ThreadedBuffer*>(info.sourceBuffer), info.sourceStride, 0,
                                    static_cast<ThreadedBuffer*>(info.boneBuffer), pose,
                                    static_cast<ThreadedBuffer*>(info.destinationBuffer), info.vertexCount, info.bonesPerVertex,
                                    info.channelMask, static_cast<uint8_t>(info.lastInBatch ? 1 : 0), {}};
    Write(kGfxCmdSkinOnGPU, c);
}

// --- Compute and procedural draws -----------------------------------------------------------------------------

namespace
{
ComputeProgramCell* CellOf(ComputeProgram* program)
{
    return reinterpret_cast<ComputeProgramCell*>(program);
}
ComputeProgram* RealProgramOf(ComputeProgram* program)
{
    return program != nullptr ? CellOf(program)->real : nullptr;
}
} // namespace

NativeHandle GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    if (m_Device == nullptr || buffer == 0)
        return nullptr;
    ScopedGfxBackEndAccess access(*this);
    return m_Device->GetNativeComputeBufferPointer(buffer);
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetComputeBufferData(buffer, data, size));
    CmdComputeBufferData c{buffer, static_cast<uint64_t>(size)};
    if (Write(kGfxCmdSetComputeBufferData, c))
        CurrentStream().WriteStreamingData(data, static_cast<uint32_t>(size), 4, kGfxStreamPieceSize);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->GetComputeBufferData(buffer, destination, size));
    CmdGetComputeBufferData c{buffer, static_cast<uint64_t>(size), destination};
    Write(kGfxCmdGetComputeBufferData, c);
}

void GfxDeviceClient::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetComputeBufferCounter(buffer, value));
    CmdWords<2> c{{buffer, value}};
    Write(kGfxCmdSetComputeBufferCounter, c);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->CopyComputeBufferCount(source, destination, offset));
    CmdWords<3> c{{source, destination, offset}};
    Write(kGfxCmdCopyComputeBufferCount, c);
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    ComputeProgramCell* cell = static_cast<ComputeProgramCell*>(MemAlloc(sizeof(ComputeProgramCell), 16, MemoryLabel::GfxThread,
                                                                           kAllocateOptionNone, "", __LINE__));
    cell->real = nullptr;
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            cell->real = m_Device->CreateComputeProgram(code, size);
        return reinterpret_cast<ComputeProgram*>(cell);
    }
    CmdCreateComputeProgram c{cell, static_cast<uint64_t>(size)};
    if (Write(kGfxCmdCreateComputeProgram, c))
        CurrentStream().WriteStreamingData(code, static_cast<uint32_t>(size), 4, kGfxStreamPieceSize);
    return reinterpret_cast<ComputeProgram*>(cell);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    ComputeProgramCell* cell = CellOf(program);
    program = nullptr;
    if (!m_Serializing)
    {
        if (m_Device != nullptr && cell->real != nullptr)
            m_Device->DestroyComputeProgram(cell->real);
        TAVIX_FREE(MemoryLabel::GfxThread, cell);
        return;
    }
    CmdPtr<ComputeProgramCell> c{cell};
    Write(kGfxCmdDestroyComputeProgram, c);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& resources,
                                                     ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                                     bool preserveLayout)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(
        m_Device->ResolveComputeProgramResources(RealProgramOf(program), resources, constantBuffers, uniforms, preserveLayout));
    CmdResolveComputeResources c;
    c.record = CmdResolveComputeResources::Record{CellOf(program), &resources, &constantBuffers, &uniforms,
                                                  static_cast<uint8_t>(preserveLayout ? 1 : 0), {}};
    Write(kGfxCmdResolveComputeProgramResources, c);
}

// Constant buffers: the engine holds the client's ids, each naming a record on the client; the record
// holds the back-end's id once the back-end has made the buffer.
bool GfxDeviceClient::CheckConstantBufferCount(int count, const char* operation) const
{
    if (count >= 0 && static_cast<uint32_t>(count) <= kMaxComputeConstantBuffers)
        return true;
    ErrorString(Format("GfxDeviceClient: %s with %d constant buffers; at most %u are passed in one call", operation, count,
                       kMaxComputeConstantBuffers));
    return false;
}

ComputeConstantBufferRecord* GfxDeviceClient::ConstantBufferRecordOf(ComputeBufferID id) const
{
    const auto it = m_ConstantBuffers.find(id);
    return it != m_ConstantBuffers.end() ? it->second : nullptr;
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const int* sizes, ComputeBufferID* outIds)
{
    if (outIds == nullptr || !CheckConstantBufferCount(count, "CreateComputeConstantBuffers"))
        return;
    CmdConstantBufferRecords c;
    c.count = static_cast<uint32_t>(count);
    int backEndSizes[kMaxComputeConstantBuffers] = {};
    for (int i = 0; i < count; ++i)
    {
        ComputeConstantBufferRecord* record = TAVIX_NEW(ComputeConstantBufferRecord, MemoryLabel::GfxThread);
        record->real = 0;
        record->size = sizes != nullptr && sizes[i] > 0 ? static_cast<uint32_t>(sizes[i]) : 0u;
        backEndSizes[i] = static_cast<int>(record->size);
        c.records[i] = record;
        outIds[i] = CreateComputeBufferID();
        m_ConstantBuffers[outIds[i]] = record;
    }
    if (!m_Serializing)
    {
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        if (m_Device != nullptr)
            m_Device->CreateComputeConstantBuffers(count, backEndSizes, handles);
        for (int i = 0; i < count; ++i)
            c.records[i]->real = handles[i];
        return;
    }
    Write(kGfxCmdCreateComputeConstantBuffers, c);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeBufferID* ids)
{
    if (ids == nullptr || !CheckConstantBufferCount(count, "DestroyComputeConstantBuffers"))
        return;
    CmdConstantBufferRecords c;
    c.count = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i)
    {
        c.records[i] = ConstantBufferRecordOf(ids[i]);
        m_ConstantBuffers.erase(ids[i]);
        ids[i] = 0;
    }
    if (!m_Serializing)
    {
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        for (int i = 0; i < count; ++i)
        {
            if (c.records[i] != nullptr)
                handles[i] = c.records[i]->real;
            TAVIX_DELETE(c.records[i], MemoryLabel::GfxThread);
        }
        if (m_Device != nullptr)
            m_Device->DestroyComputeConstantBuffers(count, handles);
        return;
    }
    Write(kGfxCmdDestroyComputeConstantBuffers, c);
}

void GfxDeviceClient::SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, size_t bytes, const void* values)
{
    if (m_Device == nullptr)
        return;
    ScopedGfxBackEndAccess access(*this);
    m_Device->SetComputeUniform(RealProgramOf(program), uniform, bytes, values);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask, const int32_t* bindIndices,
                                                   const uint32_t* sizes, const uint32_t* offsets, const uint8_t* data)
{
    if (count == 0 || ids == nullptr || bindIndices == nullptr || sizes == nullptr || offsets == nullptr ||
        !CheckConstantBufferCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_Serializing)
    {
        if (m_Device == nullptr)
            return;
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        for (int i = 0; i < count; ++i)
        {
            const ComputeConstantBufferRecord* record = ConstantBufferRecordOf(ids[i]);
            handles[i] = record != nullptr ? record->real : 0;
        }
        m_Device->UpdateComputeConstantBuffers(count, handles, dirtyMask, bindIndices, sizes, offsets, data);
        return;
    }
    CmdUpdateComputeConstantBuffers c;
    c.count = static_cast<uint32_t>(count);
    c.dirtyMask = dirtyMask;
    for (int i = 0; i < count; ++i)
    {
        c.entries[i] = {ConstantBufferRecordOf(ids[i]), static_cast<uint32_t>(bindIndices[i]), sizes[i], offsets[i]};
        // Only the bytes a dirty, bound buffer uploads travel.
        if (data != nullptr && bindIndices[i] >= 0 && (dirtyMask & (1u << i)) != 0)
            c.dataSize = std::max<uint64_t>(c.dataSize, static_cast<uint64_t>(offsets[i]) + sizes[i]);
    }
    if (Write(kGfxCmdUpdateComputeConstantBuffers, c))
        CurrentStream().WriteStreamingData(data, static_cast<uint32_t>(c.dataSize), 4, kGfxStreamPieceSize);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateComputeResources(bindings));
    CmdUpdateComputeResources c;
    c.bindings = bindings;
    Write(kGfxCmdUpdateComputeResources, c);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->CreateComputeBuffer(buffer, count, stride, flags));
    CmdCreateComputeBuffer c{buffer, static_cast<uint64_t>(count), static_cast<uint64_t>(stride), flags};
    Write(kGfxCmdCreateComputeBuffer, c);
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DestroyComputeBuffer(buffer));
    CmdU32 c{buffer};
    Write(kGfxCmdDestroyComputeBuffer, c);
}

void GfxDeviceClient::BindComputeProgram(ComputeProgram* program)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->BindComputeProgram(RealProgramOf(program)));
    CmdPtr<ComputeProgramCell> c{CellOf(program)};
    Write(kGfxCmdBindComputeProgram, c);
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DispatchComputeProgram(RealProgramOf(program), x, y, z));
    CmdCellAndWords<3> c{CellOf(program), {static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(z)}};
    Write(kGfxCmdDispatchComputeProgram, c);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID args, uint32_t offset)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DispatchComputeProgramIndirect(RealProgramOf(program), args, offset));
    CmdCellAndWords<2> c{CellOf(program), {args, offset}};
    Write(kGfxCmdDispatchComputeProgramIndirect, c);
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawNullGeometry(topology, vertexCount, instanceCount));
    CmdWords<3> c{{static_cast<uint32_t>(topology), static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(instanceCount)}};
    Write(kGfxCmdDrawNullGeometry, c);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawNullGeometryIndirect(topology, args, offset));
    CmdWords<3> c{{static_cast<uint32_t>(topology), args, offset}};
    Write(kGfxCmdDrawNullGeometryIndirect, c);
}

void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                              int firstIndex)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawIndexedNullGeometry(topology, RealBufferOf(indexBuffer), indexCount, instanceCount, firstIndex));
    CmdIndexedNullGeometry<3> c{static_cast<uint32_t>(topology), static_cast<ThreadedBuffer*>(indexBuffer),
                                {static_cast<uint32_t>(indexCount), static_cast<uint32_t>(instanceCount), static_cast<uint32_t>(firstIndex)}};
    Write(kGfxCmdDrawIndexedNullGeometry, c);
}

void GfxDeviceClient::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                                      uint32_t offset)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->DrawIndexedNullGeometryIndirect(topology, RealBufferOf(indexBuffer), args, offset));
    CmdIndexedNullGeometry<2> c{static_cast<uint32_t>(topology), static_cast<ThreadedBuffer*>(indexBuffer), {args, offset}};
    Write(kGfxCmdDrawIndexedNullGeometryIndirect, c);
}
