#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <unordered_map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/ProducerConsumerBuffer.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/Threaded/ThreadedProxies.h"
#include "Runtime/GfxDevice/Threaded/ThreadedRecords.h"

class GfxDeviceWorker;

// Packs the per-stage parameter blocks of a pass's sub-programs (the material layer's
// PrepareStageParameters); installed by device creation, since the sub-programs live above the device.
using GfxStagePreparer = void (*)(dynamic_array<uint8_t>& buffer, GpuProgram* programs[6], const GpuProgramParamLayout* layouts[6],
                                  const uint8_t* data[6], ShadeForm::SubProgram* const stages[6], const ShaderPropertySheet& local,
                                  const ShaderPropertySheet& global, DisplayListPatches* patches);

// The device the engine talks to when the back-end runs behind the threaded client. Every operation
// either becomes a command in the stream that the worker replays on the back-end (threaded: the
// serializing flag set), or calls the back-end at once on the calling thread (without a thread, or
// while the calling thread holds the context). What the engine reads back (matrices, viewport, scissor,
// targets, flags, statistics, declarations) is kept here, so it never waits for the render thread to
// answer a query. Operations without a command in this part run on the back-end under the context
// hand-over (AcquireContextOnCurrentThread / ReleaseContextFromCurrentThread): slow, but in order.
// Every operation runs on the thread that drives the device, except CreateGpuProgram (any thread).
class GfxDeviceClient : public GfxDevice
{
public:
    // flags: GfxDeviceCreateFlags. Makes the worker unless kGfxCreateClientOnly or kGfxCreateSecondary.
    GfxDeviceClient(bool threaded, uint32_t flags, uint32_t mainStreamSize = kGfxMainStreamSize);
    ~GfxDeviceClient() override;

    // Builds the back-end through the worker (its thread when threaded) and attaches it.
    bool StartBackEnd(GfxDeviceRenderer renderer);
    // Stores the back-end (already made, owned by the worker from now on) and takes what the client
    // copies of it. Used by StartBackEnd and by tests that bring their own back-end.
    void AttachBackEnd(GfxDevice* backEnd);

    static void SetStagePreparer(GfxStagePreparer preparer) { s_StagePreparer = preparer; }

    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    GfxDevice* GetBackEnd() const { return m_Device; }
    // Handed out by its writer: up to date, and taken afresh by the next command.
    ProducerConsumerBuffer& GetMainStream() { return m_Writer.Stream(); }
    uint32_t GetLastCPUFence() const { return m_LastCPUFence; }
    void SetLastCPUFence(uint32_t fence) { m_LastCPUFence = fence; }
    bool IsPresentPending() const { return m_PresentPending; }
    int GetContextNesting() const { return m_ContextNesting; }
    int GetScissorState() const { return m_ScissorState; }
    size_t GetRenderStateCount() const
    {
        return m_BlendStates.size() + m_DepthStates.size() + m_StencilStates.size() + m_RasterStates.size();
    }

    // The writer side of the current stream, for tests and benchmarks that write commands by hand.
    // The writer and stream of the current command context: the main stream, or the recording. The
    // stream is handed out by its writer (GfxCommandWriter::Stream).
    GfxCommandWriter& Writer() { return CurrentWriter(); }
    GfxCommandWriter& CurrentWriter() { return m_RecordingDepth > 0 ? m_RecordingWriter : m_Writer; }
    ProducerConsumerBuffer& CurrentStream() { return CurrentWriter().Stream(); }

    // Display lists: operations that would write commands write them into a recording instead;
    // EndRecording plays it once and hands out the list unless it holds a command that cannot be
    // played again. Recordings do not nest.
    bool BeginRecording();
    bool EndRecording(ThreadedDisplayList** out, const ShaderPropertySheet* properties);
    bool IsRecording() const { return m_RecordingDepth > 0; }
    // No command: a recording keeps the bits for its list.
    void SetStencilRefOrBits(int bits) override;
    // A list called while recording: the recording calls it (with the patch values of this call)
    // and keeps it alive.
    void RecordListCall(ThreadedDisplayList& list, const ShaderPropertySheet* properties);
    // The stage-activity bytes of the current command context, which IsShaderActive reads.
    void SetStageActivity(const uint8_t stageActive[6]);
    // Bulk data of the given size as the reader will expect it (by address, streamed or inline).
    void WriteBulkData(const void* data, uint64_t size, uint32_t flags);
    // Writes the id and the payload its table row names, then publishes or waits as the row says.
    // False (logged) when an inline item of the payload could never fit the ring: nothing is written
    // then. Bulk data after the payload is the caller's, right after this returns true.
    template <GfxCommandId Id>
    bool Write(GfxCommandPayload<Id> payload);
    template <GfxCommandId Id>
    bool Write() requires std::is_same_v<GfxCommandPayload<Id>, CmdNone>
    {
        return Write<Id>(CmdNone{});
    }

    // --- Operations -------------------------------------------------------------------------------
    void InvalidateState() override;
    void SetFramesInFlight(int count) override;
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetProjectionFlipY(bool invert) override;
    void BlendBarrier() override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserFrontFaceInverted(bool inverted) override;
    void SetForcedCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetWorldMatrix(const Matrix4x4f& world) override;
    void SetViewMatrix(const Matrix4x4f& view) override;
    void SetProjectionMatrix(const Matrix4x4f& projection) override;
    void UpdateViewProjectionMatrix() override;
    void SetObjectFrontFaceInverted(bool inverted) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return m_ScissorState == 1; }
    RectInt GetScissorRect() override { return m_ScissorRect; }
    void SetTextures(int stage, int count, const TextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, bool hasMipMaps,
                          int colorSpace, float mipBias, int compareMode) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    GpuProgram* CreateGpuProgram(int programType, const core::string& source, CreateGpuProgramOutput& output) override;
    void SetShadersMainThread(const ShadeForm::SubProgram* const* programs, const ShaderPropertySheet* properties,
                              const void* extra) override;
    bool IsShaderActive(int stage) override;
    void DestroySubProgram(ShadeForm::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(int id, int size, const void* data) override;
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
    void CountSetPassCall() override;
    // Geometry jobs: the fences are the client's pool, the jobs the back-end's. Behind the thread the
    // worker schedules them on the back-end (the job records' buffers and output records, and a
    // dynamic set's job array, stay the caller's memory until the jobs have run, as without it);
    // a dynamic set's chunk is named here, so draws can name it before the worker has filled it.
    void ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobInstruction* instructions, int count) override;
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc* function, GeometryJobFinishFunc* finish, const DynamicVBOGeometryJob* jobs,
                                        int count, GfxPrimitiveType topology, DynamicVBOChunkHandle* outChunk) override;
    void EndGeometryJob(uint32_t fence) override;
    void EndAllGeometryJobs() override;
    // Behind the thread the device batcher runs on the worker; the memory a mesh names stays valid
    // until the worker has run its command (the caller's duty).
    void BeginDynamicBatching(const ChannelAssigns& channels, uint32_t availableChannels, uint32_t stride,
                              VertexDeclaration* declaration, size_t maxVertices, size_t maxIndices,
                              GfxPrimitiveType topology) override;
    void AddDynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexSource& vertices, uint32_t firstVertex,
                             uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags) override;
    void EndDynamicBatching(TransformType type) override;
    // Behind the thread the worker runs the upload steps: the manager's upload step belongs to the
    // thread that drives the back-end. A wait is a command too; what follows it in the stream (the
    // draws of the texture) runs after the upload.
    void UploadAsyncResources(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID) override;
    void WaitForAsyncUpload(TextureID textureID, AsyncUploadRequest* request, uint32_t version, int bufferSizeMB) override;
    void ReleaseSharedMeshData(ThreadSharedObject* data) override;
    void ReleaseSharedTextureData(ThreadSharedObject* data) override;
    void ReleaseAsyncCommandArg(ThreadSharedObject* data) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* poses, int boneCount) override;

    // Render surfaces (client surface records).
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResetActiveSurfaceUsageState() override;
    void ResetSurfaceUsageState(RenderSurfaceHandle surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() override { return m_ActiveCount; }
    int GetCurrentTargetWidth() override;
    int GetCurrentTargetHeight() override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    int RenderSurfaceStructSize(bool) override { return static_cast<int>(sizeof(ClientRenderSurface)); }
    RenderSurfaceHandle AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceHandle surface) override;
    bool CreateColorSurfacePlatform(RenderSurfaceHandle surface, int colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceHandle surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceHandle destination, RenderSurfaceHandle source) override;
    void RetargetRenderSurfaceTexture(RenderSurfaceHandle surface, TextureID previous) override;
    bool IsRenderTargetSizeSupported(int width, int height) override;
    void SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t setBits, uint32_t keepMask) override;
    RenderSurfaceBase* GetRealRenderSurface(RenderSurfaceHandle surface) override { return RealSurfaceOf(surface); }
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;

    // Textures.
    void RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height, int format,
                         int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                                int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format, int mipCount,
                           uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, int format,
                         int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void GenerateMips(RenderSurfaceHandle color) override;
    void CopyTexture(TextureID source, TextureID destination) override;

    // Frames, fences, context.
    bool IsReady() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override { PresentFrame(nullptr); }
    void PresentFrame(const int* displayId) override;
    void DynamicVBONewFrame(int frame) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void ReservedBackEndCall() override;
    void Flush() override;
    void Finish() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireContextOnCurrentThread() override;
    void ReleaseContextFromCurrentThread() override;

    // Read-back.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void CopyFramebufferToTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                  int height) override;
    void BeforeDrawCall() override;
    void ResetRenderContextState(uint64_t contextHandle) override;

    // Statistics.
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveFrameStats() override;
    void RestoreFrameStats() override;
    void SynchronizeFrameStats() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    // Names, resources, native access, plug-ins.
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetShaderProgramName(GpuProgram* program, const char* name) override;
    void RecreateDeviceResources() override;
    void WakeRenderThread() override;
    int GetDefaultRenderTextureFormat() override;
    int GetDefaultHDRRenderTextureFormat() override;
    void* GetNativeGfxDevice() override;
    NativeHandle GetNativeTexturePointer(TextureID texture) override;
    NativeHandle GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    NativeHandle GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void SendDeviceEventToPlugins(int event) override;
    void IssuePluginEvent(RenderPluginEventFunc callback, int eventId) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override;
    void SetStereoTarget(int eye) override;
    void SetSinglePassStereo(int mode) override;
    uint32_t GetFrameKeyValue() override { return m_FrameKeyValue; }
    bool ReservedQueryTrue() override;
    bool SetActiveDisplay(int displayIndex) override;
    void CopyStateFrom(const GfxDevice& other) override;
    DynamicVBO* CreateDynamicVBO() override;
    void ForwardToGlobalObject(int a, int b) override;

    // Copies, sparse textures, arrays and skinning.
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceExtra, TextureID destination,
                            int destinationElement, int destinationMip, int destinationExtra) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceExtra, int sourceX, int sourceY, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip, int destinationExtra,
                           int destinationX, int destinationY) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount, int colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size,
                                 int rowPitch) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, int format,
                              int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count, int format,
                                int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer) override;

    // Compute and procedural draws. Compute programs are cells behind the client.
    NativeHandle GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& resources,
                                        ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                        bool preserveLayout) override;
    void CreateComputeConstantBuffers(int count, const int* sizes, ComputeBufferID* outIds) override;
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* ids) override;
    void CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, size_t bytes, const void* values) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask, const int32_t* bindIndices,
                                      const uint32_t* sizes, const uint32_t* offsets, const uint8_t* data) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void BindComputeProgram(ComputeProgram* program) override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID args, uint32_t offset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                         uint32_t offset) override;

private:
    template <GfxCommandId Id, class Desc, class Record, class DeviceState>
    const DeviceState* FindOrCreateState(std::map<std::string, Record*>& map, const Desc& description,
                                         const DeviceState* (GfxDevice::*create)(const Desc&));
    void WaitForReply();
    GfxBuffer* CreateBuffer(GfxBufferTarget target);
    bool CreateSurfacePlatform(RenderSurfaceHandle surface, int format, bool color);
    void ResetMatrices();
    void ForEachActiveSurface(uint32_t usage, bool colors, bool depth);
    ClientRenderSurface* MakeBackBufferRecord(bool color);
    void CopySurfaceRecord(ClientRenderSurface& target, const ClientRenderSurface& source);
    bool MeasuringStats() const;
    template <GfxCommandId Id>
    void WriteName(const void* object, const char* name);
    GfxRenderTargetSetup TranslateTargets(const GfxRenderTargetSetup& setup);
    bool CheckConstantBufferCount(int count, const char* operation) const;
    static void MarkActiveStages(GpuProgram* const programs[6], uint8_t stageActive[6]);
    void AddStagePatches(size_t begin, size_t end, uint64_t recordedAt);
    ComputeConstantBufferRecord* ConstantBufferRecordOf(ComputeBufferID id) const;

    static inline GfxStagePreparer s_StagePreparer = nullptr;

    uint32_t m_CreateFlags;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_Device = nullptr;
    bool m_Threaded;
    bool m_Serializing;
    int32_t m_RecordingDepth = 0;
    ProducerConsumerBuffer m_MainStream;
    GfxCommandWriter m_Writer;
    GfxCommandContext m_Recording;
    GfxCommandWriter m_RecordingWriter;

    std::map<std::string, ClientBlendState*> m_BlendStates;
    std::map<std::string, ClientDepthState*> m_DepthStates;
    std::map<std::string, ClientStencilState*> m_StencilStates;
    std::map<std::string, ClientRasterState*> m_RasterStates;
    // The client's constant-buffer ids and their records (client thread only).
    std::unordered_map<ComputeBufferID, ComputeConstantBufferRecord*> m_ConstantBuffers;

    RectInt m_Viewport{};
    RectInt m_ScissorRect{};
    int32_t m_ScissorState = -1;
    RenderSurfaceHandle m_ActiveColor[kMaxRenderTargets] = {};
    RenderSurfaceHandle m_ActiveDepth = nullptr;
    int32_t m_ActiveCount = 1;
    bool m_RandomWriteTargets = false;
    int32_t m_ContextNesting = 0;
    uint32_t m_LastCPUFence = 0;
    uint32_t m_FrameKeyValue = 0;
    uint32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    uint8_t m_StageActive[6] = {};
    ThreadId m_ClientThread{};
    std::atomic<bool> m_ProgramRequestPending{false};
    dynamic_array<uint8_t> m_StageScratch;
    // The parameter writer's patches of the stage blocks being prepared (offsets in m_StageScratch).
    DisplayListPatches m_StagePatches;
};

template <GfxCommandId Id>
bool GfxDeviceClient::Write(GfxCommandPayload<Id> payload)
{
    using Payload = GfxCommandPayload<Id>;
    static_assert(!std::is_same_v<Payload, CmdUnplayed>, "no operation writes this command yet: give its table row a payload");
    constexpr GfxCommandInfo info = GfxCommandInfoOf(Id);
    // An inline item never splits, so one larger than the ring could never find room: refuse it
    // before the id goes in, or the reader would wait for a payload that never comes.
    const uint64_t largest = GfxPayloadLargestInlineItem(payload);
    const uint32_t capacity = m_RecordingDepth > 0 ? UINT32_MAX / 2 : m_MainStream.GetCapacity();
    if (largest + kGfxCommandHeaderAllowance > capacity)
    {
        ErrorString(Format("GfxDeviceClient: command %u carries %llu inline bytes, more than the command stream holds; "
                           "it is dropped",
                           static_cast<unsigned>(Id), static_cast<unsigned long long>(largest)));
        return false;
    }
    // A large item finds its lap only once the reader has everything before it.
    GfxCommandWriter& writer = CurrentWriter();
    if (largest > capacity / 2)
        writer.Publish();
    writer.Command<Id>(payload);
    if (m_RecordingDepth > 0)
    {
        // Nobody reads a recording while it is made: nothing to publish, nobody to wait for. What
        // waits for an answer, or must not run twice, cannot be played again.
        if (info.then == kGfxCommandThenWAIT)
            ++m_Recording.answers;
        // A fence or a present handed out once must not signal again at every call; a job set's
        // memory belongs to one run (its jobs free it).
        constexpr bool once = Id == kGfxCmdInsertCPUFence || Id == kGfxCmdPresentFrame || Id == kGfxCmdScheduleGeometryJobs ||
                              Id == kGfxCmdScheduleDynamicVBOGeometryJobs;
        if (info.then == kGfxCommandThenWAIT || IsUncacheableGfxCommand(Id) || once)
            m_Recording.notRecordable = true;
        return true;
    }
    if constexpr (info.then == kGfxCommandThenNONE)
    {
        return true;
    }
    else
    {
        // A program request of another thread rides on the next published command, never between a
        // payload and the bulk data after it.
        if constexpr (!GfxPayloadHasDataAfter<Payload>())
        {
            if (m_ProgramRequestPending.load(std::memory_order_relaxed) && m_ProgramRequestPending.exchange(false, std::memory_order_acquire))
            {
                CmdNone request;
                m_Writer.Command<kGfxCmdCreateGpuProgram>(request);
            }
        }
        m_Writer.Publish();
        if constexpr (info.then == kGfxCommandThenWAIT)
            WaitForReply();
        return true;
    }
}

template <GfxCommandId Id>
void GfxDeviceClient::WriteName(const void* object, const char* name)
{
    const char* text = name != nullptr ? name : "";
    CmdObjectName c;
    c.record.object = const_cast<void*>(object);
    c.record.length = static_cast<uint32_t>(std::strlen(text) + 1);
    c.name = text;
    Write<Id>(c);
}
