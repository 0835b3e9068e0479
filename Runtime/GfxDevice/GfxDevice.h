#pragma once

// The graphics device interface every engine subsystem draws through.
//   GfxDeviceOperations.h  the operation list in slot order (the class body below is generated from it)
//   GfxDeviceTypes.h       the records that cross the interface
//   GfxDevice.cpp          base state, transforms, render surfaces, buffers, default-channel buffers
//   GfxDeviceBaseOps.cpp   the remaining base operations (ids, textures, frame, statistics, compute ...)
//   GfxDeviceSetup.h       creation, the current device and the threading mode
// Derived devices: the threaded client and GfxThreadableDevice (the back-ends). All operations run
// on the thread that owns the device in use, except CreateTextureID and CreateComputeBufferID.

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/VersionedHandlePool.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/GfxDevice/GfxDeviceOperations.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GeometryJobs.h"

class ThreadSharedObject;
class ShaderPropertySheet;
class GpuProgram;
struct CreateGpuProgramOutput;
namespace ShadeForm
{
class SubProgram;
}
class VertexDeclaration;
struct VertexChannelLayout;
struct ChannelAssigns;
struct GeometryJobInstruction;
struct DynamicVBOGeometryJob;
struct DynamicVBOChunkHandle;
struct DynamicBatchVertexSource;
class GPUSkinPoseBuffer;
struct GPUSkinningInfo;
struct ImageReference;
class ComputeProgram;
struct ComputeKernelResources;
struct ComputeConstantBufferList;
struct ComputeUniformList;
struct ComputeUniformDesc;
struct ComputeResourceBindings;
struct AsyncUploadRequest;
class DynamicVBO;
struct ImmediateModeState;
struct DynamicBatchingState;

using GeometryJobFunc = void(void* jobData);
using GeometryJobFinishFunc = void(void* jobData);
using RenderPluginEventFunc = void (*)(int eventId);

// Sizes of the built-in shader value tables, indexed like the built-in names.
constexpr int kBuiltinVectorCount = 110;
constexpr int kBuiltinMatrixCount = 19;
constexpr int kBuiltinTextureCount = 22;
// Indices the device itself writes.
constexpr int kBuiltinVectorLightPosition0 = 8; // tavix_LightPosition0-7 at 8-15
constexpr int kBuiltinVectorProjectionParams = 38;
constexpr int kBuiltinMatrixProjection = 0; // the device projection
constexpr int kBuiltinMatrixView = 1;
constexpr int kBuiltinMatrixInvView = 2;
constexpr int kBuiltinMatrixViewProjection = 3;

// A built-in texture value: the layout of a property sheet's texture value.
struct BuiltinTextureValue
{
    TextureID texture = kTextureIDNone;
    int32_t dimension = 0;
    int32_t companion0 = 1;
    int32_t companion1 = 0;
    int32_t companion2 = -1;
};

// Matrix dirty bits.
enum : uint32_t
{
    kWorldMatrixDirty = 1,
    kViewMatrixDirty = 2,
    kProjectionMatrixDirty = 4,
};

// Default-channel buffers: constant data for vertex channels a mesh lacks.
enum DefaultChannelBufferKind : int
{
    kDefaultChannelKind0 = 0, // per vertex the words 0xFFFFFFFF, 0x00000000
    kDefaultChannelKind1 = 1, // per vertex the words 0x00FF0000, 0x000000FF
    kDefaultChannelBufferKinds = 2,
};
constexpr uint32_t kDefaultChannelStride = 8;

class GfxDevice
{
public:
    GfxDevice();
    // Ends every geometry job, deletes the dynamic vertex storage and releases the buffer lists and
    // the remaining containers. Back-ends call ReleaseImmediateAndDefaultBuffers and their own
    // clean-up first.
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

#define TAVIX_GFX_DECLARE_BASE(ret, name, params) virtual ret name params;
#define TAVIX_GFX_DECLARE_PURE(ret, name, params) virtual ret name params = 0;
#define TAVIX_GFX_DECLARE_DEFERRED(ret, name, params) virtual ret name params = 0;
#define TAVIX_GFX_DECLARE(slot, kind, ret, name, params) TAVIX_GFX_DECLARE_##kind(ret, name, params)
    TAVIX_GFX_DEVICE_OPERATIONS(TAVIX_GFX_DECLARE)
#undef TAVIX_GFX_DECLARE
#undef TAVIX_GFX_DECLARE_DEFERRED
#undef TAVIX_GFX_DECLARE_PURE
#undef TAVIX_GFX_DECLARE_BASE

    // Base operations outside the slot list.

    // Stores the setup's mip level, cube face and depth slice, then SetRenderTargets.
    void SetRenderTargetsWithSlice(const GfxRenderTargetSetup& setup);
    // A surface of source's kind that shares its native storage under a new texture id.
    RenderSurfaceHandle CreateRenderSurfaceAlias(TextureID newTexture, RenderSurfaceHandle source);

    // The device's transient vertex storage, made by CreateDynamicVBO (under MemoryLabel::GfxDevice)
    // on first use; the device deletes it.
    DynamicVBO& GetDynamicVBO();
    // Deletes it; the next use makes a new one (back-ends recreating their resources).
    void DestroyDynamicVBO();

    // Links the buffer at the head of the list of its kind (a buffer already first stays; one linked
    // elsewhere is unlinked first). Back-ends link at creation and unlink at deletion.
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    // The list head of a kind, for walking the device's buffers.
    const ListElement& GetBufferList(GfxBufferTarget target) const { return *m_BufferLists[target]; }

    // The kind's default-channel vertex buffer holding at least vertexCount vertices (at least 1),
    // made and grown on demand to the next power of two; null when the device makes no buffers.
    GfxBuffer* GetDefaultChannelBuffer(DefaultChannelBufferKind kind, uint32_t vertexCount);
    // Destroys the immediate-mode state and deletes both default-channel buffers.
    void ReleaseImmediateAndDefaultBuffers();

    // Converts a rectangle between a bottom-left and a top-left origin in a surface of the height.
    static void FlipRectVertically(RectInt& rect, int surfaceHeight);

    // Built-in shader values.
    const Vector4f& GetBuiltinVector(int index) const { return m_BuiltinVectors[index]; }
    void SetBuiltinVector(int index, const Vector4f& value) { m_BuiltinVectors[index] = value; }
    const Matrix4x4f& GetBuiltinMatrix(int index) const { return m_BuiltinMatrices[index]; }
    void SetBuiltinMatrix(int index, const Matrix4x4f& value) { m_BuiltinMatrices[index] = value; }
    void SetBuiltinTexture(int index, TextureID texture, int dimension);
    // The texture when its id is set and dimension equals the stored one or is 1 (any).
    bool GetBuiltinTexture(int index, int dimension, TextureID& outTexture) const;

    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedStats; }

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    int GetFramesInFlight() const { return m_FramesInFlight; }
    bool IsInsideFrame() const { return m_InsideFrame != 0; }
    bool IsRecording() const { return m_IsRecording != 0; }
    bool IsThreadable() const { return m_IsThreadable != 0; }
    uint32_t GetMatrixDirtyBits() const { return m_MatrixDirty; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix != 0; }
    bool GetUserFrontFaceInverted() const { return m_UserFrontFaceInverted != 0; }
    int GetForcedCullMode() const { return m_ForcedCullMode; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int GetStencilRefBits() const { return m_StencilRefBits; }
    int GetActiveCubeFace() const { return m_ActiveCubeFace; }
    int GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    int GetStereoEye() const { return m_StereoEye; }
    int GetSinglePassStereo() const { return m_SinglePassStereo; }
    const ImmediateModeState* GetImmediateModeState() const { return m_Immediate; }
    size_t GetPendingJobFenceCount() const { return m_PendingJobFences.size(); }
    // The pool the callers of ScheduleGeometryJobs and ScheduleDynamicVBOGeometryJobs take their
    // fences from (device thread only).
    VersionedHandlePool& GetGeometryJobFences() { return m_GeometryJobFences; }
    // Adds a job that the next WaitForPendingJobFences waits for.
    void AddPendingJobFence(const JobTicket& ticket) { m_PendingJobFences.push_back(ticket); }
    // The geometry-job routines without the fence bookkeeping of EndGeometryJob and
    // EndAllGeometryJobs: for a device whose fences come from another device's pool (the back-end
    // behind the client). The dynamic set is placed into the chunk the handle names (a fresh id when
    // it names none).
    void EndGeometryJobAt(uint32_t jobIndex);
    void EndEveryGeometryJob();
    void ScheduleDynamicVBOGeometryJobsInChunk(GeometryJobFunc* function, GeometryJobFinishFunc* finish,
                                               const DynamicVBOGeometryJob* jobs, int count, GfxPrimitiveType topology,
                                               DynamicVBOChunkHandle& chunk);

protected:
    // A dynamic vertex store without storage, whose chunk requests all fail: for a back-end whose
    // buffers do not exist yet.
    static DynamicVBO* CreateUnbackedDynamicVBO();

    // Immediate mode (GfxDeviceImmediate.cpp): a new 768-vertex chunk for the open begin (false, with no
    // begin open, when the storage has none), and drawing and committing the block written so far.
    bool ReserveImmediateChunk();
    void DrawImmediateBlock();

    // Geometry jobs (GfxDeviceGeometryJobs.cpp): the record of a job index, grown (zero-filled) to
    // hold it; and the commit of one record: waits for its job, ends its buffer writes or releases
    // the dynamic chunk it wrote into.
    GeometryJobRecord& GetGeometryJobRecord(uint32_t jobIndex);
    void CommitGeometryJob(GeometryJobRecord& record);

    Vector4f m_BuiltinVectors[kBuiltinVectorCount];
    Matrix4x4f m_BuiltinMatrices[kBuiltinMatrixCount];
    BuiltinTextureValue m_BuiltinTextures[kBuiltinTextureCount];

    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ProjectionMatrix; // as passed to SetProjectionMatrix
    Matrix4x4f m_WorldViewMatrix;
    uint32_t m_MatrixDirty = 0;

    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;

    uint8_t m_InsideFrame = 0;
    uint8_t m_IsRecording = 0;
    uint8_t m_IsThreadable = 0;

    int32_t m_ActiveCubeFace = -1;
    int32_t m_ActiveMipLevel = 0;
    int32_t m_ActiveDepthSlice = 0;

    int32_t m_StereoEye = 0;
    int32_t m_SinglePassStereo = 0;

    GfxBuffer* m_DefaultChannelBuffers[kDefaultChannelBufferKinds] = {};
    uint32_t m_DefaultChannelVertexCounts[kDefaultChannelBufferKinds] = {};

    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int32_t m_StencilRefBits = 0;
    uint8_t m_InvertProjectionMatrix = 0;
    uint8_t m_UserFrontFaceInverted = 0;
    int32_t m_ForcedCullMode = kCullUnknown;

    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    int32_t m_FramesInFlight = 0;
    int32_t m_BackEndWord = 0;

    RenderSurfaceHandle m_BackBufferColor = nullptr;
    RenderSurfaceHandle m_BackBufferDepth = nullptr;

    ImmediateModeState* m_Immediate = nullptr;

    dynamic_array<GeometryJobRecord> m_GeometryJobs;
    DynamicBatchingState* m_DynamicBatching = nullptr; // with the current job set's dynamic chunk
    VersionedHandlePool m_GeometryJobFences;
    dynamic_array<JobTicket> m_PendingJobFences;
    dynamic_array<uint8_t> m_ParamByteStream;

    DynamicVBO* m_DynamicVBO = nullptr;
    ListElement* m_BufferLists[2] = {};
};

// The base of the back-ends: devices that a threaded client can drive from its render thread. They
// refuse SetShadersMainThread; the client prepares the per-stage values and calls
// SetShadersOnRenderThread.
class GpuProgramParamLayout;

class GfxThreadableDevice : public GfxDevice
{
public:
    GfxThreadableDevice();

    // Logs that the call belongs to the client and does nothing.
    void SetShadersMainThread(const ShadeForm::SubProgram* const* programs, const ShaderPropertySheet* properties,
                              const void* extra) override;

    // Slot 217: called with 0 when the back-end is attached to a client; nothing to do.
    virtual void OnAttachedToClient(int reserved);
    // Slot 218: binds the per-stage programs and writes their prepared parameter values. Six entries
    // each, indexed by stage (0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain), null for
    // absent stages.
    virtual void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParamLayout* const* layouts,
                                          const uint8_t* const* parameterBuffers) = 0;
};
enum : int
{
    kGfxSlotThreadableAttached = kGfxDeviceSlotCount,
    kGfxSlotSetShadersOnRenderThread,
};

// The current device: the threaded client when one exists, else the back-end; on a thread that set a
// device of its own (the graphics worker: the back-end it owns), that one. Only valid while
// IsGfxDevicePresent. GetGfxDeviceNoCheck answers the same.
GfxDevice& GetGfxDevice();
GfxDevice& GetGfxDeviceNoCheck();
bool IsGfxDevicePresent();
// Installs the current device (null: none); device creation and shutdown call it, and tests that need
// a device of their own. The caller keeps ownership. Main thread.
void SetGfxDevice(GfxDevice* device);
// The device the calling thread reaches through GetGfxDevice in place of the current one (null: the
// current one again). Code the worker runs on the back-end then calls the back-end, never the client
// in front of it, whose stream has the main thread as its only writer.
void SetGfxDeviceForCurrentThread(GfxDevice* device);
// The back-end behind a client, else the current device (the same object in direct mode).
GfxDevice& GetRealGfxDevice();
// The device SetGfxDevice installed (the client when there is one), also on a thread that set its own:
// the owner of handles the engine holds, which the back-end's thread must resolve through it. Only
// valid while IsGfxDevicePresent.
GfxDevice& GetInstalledGfxDevice();

// For work done outside the frame walk (explicit renders, warm-ups): begins a frame unless one is open.
// False when the device state is then invalid, with the frame it began ended again. `began` says
// whether this call began the frame, for the caller's matching EndFrame.
inline bool BeginFrameIfNeeded(GfxDevice& device, bool& began)
{
    began = !device.IsInsideFrame();
    if (began)
        device.BeginFrame();
    if (device.IsValidState())
        return true;
    if (began)
        device.EndFrame();
    began = false;
    return false;
}
GfxDevice& GetRealGfxDeviceNoCheck();
