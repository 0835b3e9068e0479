// The base operations of slots 104-214: texture ids and textures, frame and context, immediate-mode
// attributes, statistics, debug names, native access, compute, procedural draws and queries.
#include <atomic>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncUpload.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

namespace
{
// Ids are allocated on the main thread while the render thread runs: full barriers.
std::atomic<uint32_t> s_TextureIDCounter{kFirstTextureID - 1};
// Starts at 0 and is raised before use, so the first compute buffer id is 1. Zero stays free as
// the "no buffer" value that CreateComputeConstantBuffers and DestroyComputeConstantBuffers write.
std::atomic<uint32_t> s_ComputeBufferIDCounter{0};
// The frame number reaches the device masked to 16 bits (it travels in a command); only bit 0 matters.
constexpr uint32_t kDynamicVBOFrameMask = 0xFFFF;
} // namespace

// --- Texture ids and textures ---

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, so adding 1 again gives the id just
    // reserved. The counter starts at kFirstTextureID - 1, which makes the first id
    // kFirstTextureID. Two threads calling at once get different ids, because the read and the
    // increment are one atomic step.
    return s_TextureIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

// Does nothing because the counter only moves forward: a released id does not return to a pool
// here.
void GfxDevice::FreeTextureID(TextureID)
{
}

// Links an existing native texture to an id through the global id map. Without a map the
// registration is dropped silently, and the last argument plays no part in the base.
void GfxDevice::RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Insert(texture, nativeTexture);
}

// Counterpart of RegisterNativeTexture. It removes only the map entry and leaves the native
// texture itself alone.
void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    if (TextureIdMap* map = GetTextureIdMap())
        map->Erase(texture);
}

void GfxDevice::UploadTexture2DArray(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t, int)
{
}

void GfxDevice::UploadTextureCubeArray(TextureID, const uint8_t*, size_t, int, int, int, int, uint32_t, int)
{
}

void GfxDevice::CopyTexture(TextureID, TextureID)
{
}

void GfxDevice::CopyTextureElement(TextureID, int, int, int, TextureID, int, int, int)
{
}

void GfxDevice::CopyTextureRegion(TextureID, int, int, int, int, int, int, int, TextureID, int, int, int, int, int)
{
}

SparseTextureInfo GfxDevice::CreateSparseTexture(TextureID, int, int, int, int, int)
{
    // A default-constructed info is the whole answer; no tiles or memory are set up for the id.
    return SparseTextureInfo();
}

void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, size_t, int)
{
}

// --- Frame, state validity, fences and context ---

void GfxDevice::PresentFrame(const int*)
{
    PresentFrameImpl();
}

// Free function, so that it can run as a frame hook without a device pointer. AdvanceFrame is
// called only while a device is present, so this hook does not move the frame number otherwise.
// The mask keeps the parity even at the wrap: 65535 stays odd and 65536 becomes 0, which is even.
void DynamicVertexFrameHook()
{
    if (IsGfxDevicePresent())
        GetGfxDevice().DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame() & kDynamicVBOFrameMask));
}

void GfxDevice::DynamicVBONewFrame(int frame)
{
    // The dynamic vertex store is made on the first frame that needs it. Creation can yield null,
    // hence the second test before BeginFrame.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = CreateDynamicVBO();
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->BeginFrame(static_cast<uint32_t>(frame));
}

bool GfxDevice::HandleInvalidState()
{
    // The base inspects nothing and answers true on each call.
    return true;
}

void GfxDevice::ReservedBackEndCall()
{
}

void GfxDevice::Flush()
{
}

// The three CPU fence calls fit together: inserting a fence and asking for the next one both give
// 0, and waiting returns at once. Code that waits on such a fence therefore never blocks here.
uint32_t GfxDevice::InsertCPUFence()
{
    return 0;
}

uint32_t GfxDevice::GetNextCPUFence()
{
    return 0;
}

void GfxDevice::WaitOnCPUFence(uint32_t)
{
}

void GfxDevice::AcquireContextOnCurrentThread()
{
}

void GfxDevice::ReleaseContextFromCurrentThread()
{
}

// --- Immediate-mode attributes ---

void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    // The value is kept in the immediate-mode state until the next call overwrites it. Without
    // that state the attribute is ignored, as in the other attribute setters below.
    if (m_Immediate != nullptr)
        m_Immediate->normal = Vector3f(x, y, z);
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate != nullptr)
        m_Immediate->color = ColorRGBAf(r, g, b, a);
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    if (m_Immediate == nullptr)
        return;
    // Iterating by reference matters: a copy would leave the stored coordinates unchanged. Each
    // unit receives the same value, whereas ImmediateTexCoord changes a single one.
    for (Vector3f& texCoord : m_Immediate->texCoords)
        texCoord = Vector3f(x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Valid units run from 0 to kTexCoordUnits - 1. Anything else is ignored without a message,
    // since it would index outside texCoords.
    if (m_Immediate == nullptr || unit < 0 || unit >= ImmediateModeState::kTexCoordUnits)
        return;
    m_Immediate->texCoords[unit] = Vector3f(x, y, z);
}

void GfxDevice::ReservedNoOp()
{
}

void GfxDevice::ResetRenderContextState(uint64_t)
{
}

// --- Frame statistics ---

void GfxDevice::ResetFrameStats()
{
    m_Stats.ResetCounters();
}

void GfxDevice::BeginFrameStats()
{
    // Start and end of the measurement must come from the same clock; EndFrameStats reads
    // GetTimeSinceStartup as well.
    m_Stats.BeginMeasuring(GetTimeSinceStartup());
}

void GfxDevice::EndFrameStats()
{
    m_Stats.EndMeasuring(GetTimeSinceStartup());
}

void GfxDevice::SaveFrameStats()
{
    // There is one saved copy, not a stack: a second save before the restore overwrites the first.
    // Counts added between SaveFrameStats and RestoreFrameStats disappear from m_Stats on restore,
    // which lets work be drawn without being counted.
    m_SavedStats.CopyCountersFrom(m_Stats);
}

void GfxDevice::RestoreFrameStats()
{
    m_Stats.CopyCountersFrom(m_SavedStats);
}

void GfxDevice::SynchronizeFrameStats()
{
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    // The base only remembers the two values; CopyStateFrom carries them over to another device.
    m_GlobalDepthBias = bias;
    m_GlobalSlopeDepthBias = slopeBias;
}

// --- Debug names: labels for tools, no effect on rendering ---

void GfxDevice::SetTextureName(TextureID, const char*)
{
}

void GfxDevice::SetRenderSurfaceName(RenderSurfaceHandle, const char*)
{
}

void GfxDevice::SetBufferName(GfxBuffer*, const char*)
{
}

void GfxDevice::SetShaderProgramName(GpuProgram*, const char*)
{
}

// --- Markers, defaults and native access ---

void GfxDevice::MarkBatchedDraw(int)
{
}

void GfxDevice::WakeRenderThread()
{
}

int GfxDevice::GetDefaultRenderTextureFormat()
{
    return 0;
}

int GfxDevice::GetDefaultHDRRenderTextureFormat()
{
    return 2;
}

void* GfxDevice::GetNativeGfxDevice()
{
    return nullptr;
}

// Null is a normal answer of this and the other native pointer queries, so callers must be ready
// for it.
NativeHandle GfxDevice::GetNativeTexturePointer(TextureID)
{
    return nullptr;
}

NativeHandle GfxDevice::GetNativeVertexBufferPointer(GfxBuffer*)
{
    return nullptr;
}

NativeHandle GfxDevice::GetNativeIndexBufferPointer(GfxBuffer*)
{
    return nullptr;
}

NativeHandle GfxDevice::GetNativeComputeBufferPointer(ComputeBufferID)
{
    return nullptr;
}

RenderSurfaceBase* GfxDevice::GetRealRenderSurface(RenderSurfaceHandle surface)
{
    // In the base a handle already is the surface, so it goes back unchanged, null included.
    return surface;
}

void GfxDevice::IssuePluginEvent(RenderPluginEventFunc callback, int eventId)
{
    // The before and after calls run even for a null callback, so they stay paired. The callback
    // runs synchronously between them, on the calling thread.
    BeforePluginEvent();
    if (callback != nullptr)
        callback(eventId);
    AfterPluginEvent();
}

// --- Compute: a device without compute shaders does nothing and answers null or 0 ---

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // Same scheme as CreateTextureID but with its own counter, so a compute buffer and a texture
    // may carry the same number.
    return s_ComputeBufferIDCounter.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID)
{
}

void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t)
{
}

void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t)
{
}

void GfxDevice::SetComputeBufferCounter(ComputeBufferID, uint32_t)
{
}

void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t)
{
}

void GfxDevice::SetRandomWriteTargetTexture(int index, TextureID)
{
    // Only the index is checked, against 0 to kMaxRandomWriteTargets - 1. A valid index binds
    // nothing here, and a bad one is logged rather than stopping the caller.
    if (index < 0 || index >= kMaxRandomWriteTargets)
        ErrorString("Random write target index out of bounds");
}

void GfxDevice::SetRandomWriteTargetBuffer(int index, ComputeBufferID)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
        ErrorString("Random write target index out of bounds");
}

void GfxDevice::ClearRandomWriteTargets()
{
}

bool GfxDevice::HasRandomWriteTargets()
{
    // Consistent with the two setters above, which record no target.
    return false;
}

ComputeProgram* GfxDevice::CreateComputeProgram(const uint8_t*, size_t)
{
    return nullptr;
}

void GfxDevice::DestroyComputeProgram(ComputeProgram*& program)
{
    // The pointer is taken by reference so that the caller's own variable becomes null and cannot
    // be used again. There is nothing to free, as CreateComputeProgram returns null in the base.
    program = nullptr;
}

void GfxDevice::ResolveComputeProgramResources(ComputeProgram*, ComputeKernelResources&, ComputeConstantBufferList&,
                                               ComputeUniformList&, bool)
{
}

void GfxDevice::CreateComputeConstantBuffers(int count, const int*, ComputeBufferID* outIds)
{
    // Writes 0 into each slot so that the caller never reads uninitialized ids. A null array or a
    // count of zero or less skips the loop.
    for (int i = 0; outIds != nullptr && i < count; ++i)
        outIds[i] = 0;
}

void GfxDevice::DestroyComputeConstantBuffers(int count, ComputeBufferID* ids)
{
    // Clears the caller's ids in place, so a second destroy or a later bind sees 0 instead of an
    // old id.
    for (int i = 0; ids != nullptr && i < count; ++i)
        ids[i] = 0;
}

void GfxDevice::CreateComputeBuffer(ComputeBufferID, int, int, uint32_t)
{
}

void GfxDevice::DestroyComputeBuffer(ComputeBufferID)
{
}

void GfxDevice::SetComputeUniform(ComputeProgram*, const ComputeUniformDesc&, size_t, const void*)
{
}

void GfxDevice::UpdateComputeConstantBuffers(int, const ComputeBufferID*, uint32_t, const int32_t*, const uint32_t*,
                                             const uint32_t*, const uint8_t*)
{
}

void GfxDevice::UpdateComputeResources(const ComputeResourceBindings&)
{
}

void GfxDevice::BindComputeProgram(ComputeProgram*)
{
}

void GfxDevice::DispatchComputeProgram(ComputeProgram*, int, int, int)
{
}

void GfxDevice::DispatchComputeProgramIndirect(ComputeProgram*, ComputeBufferID, uint32_t)
{
}

// --- Procedural draws ---

void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int, int)
{
}

void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t)
{
}

void GfxDevice::DrawIndexedNullGeometry(GfxPrimitiveType, GfxBuffer*, int, int, int)
{
}

void GfxDevice::DrawIndexedNullGeometryIndirect(GfxPrimitiveType, GfxBuffer*, ComputeBufferID, uint32_t)
{
}

// --- Stereo, displays and other queries ---

void GfxDevice::SetStereoTarget(int)
{
}

void GfxDevice::SetSinglePassStereo(int)
{
}

// No VR device interface is ever registered in this engine, so there is nobody to forward to.
void GfxDevice::ForwardToGlobalObject(int, int)
{
}

bool GfxDevice::ReservedQueryTrue()
{
    return true;
}

uint32_t GfxDevice::GetFrameKeyValue()
{
    return 0;
}

void* GfxDevice::ReservedQueryZero()
{
    return nullptr;
}

bool GfxDevice::SetActiveDisplay(int)
{
    return false;
}

// The threaded client records these as commands 10179 (the three values) and 10180 (the texture id,
// the 8-byte-aligned request and version, the buffer size); its worker runs these bodies.
void GfxDevice::UploadAsyncResources(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID)
{
    // The pointer is loaded once into a local, so the null test and the call use the same table
    // even if the hooks are replaced in between.
    if (const GfxAsyncUploadHooks* hooks = GetGfxAsyncUploadHooks())
        hooks->upload(timeSliceMs, bufferSizeMB, stopTextureID);
}

void GfxDevice::WaitForAsyncUpload(TextureID textureID, AsyncUploadRequest* request, uint32_t version, int bufferSizeMB)
{
    constexpr int kWaitSliceMs = 2;
    const GfxAsyncUploadHooks* hooks = GetGfxAsyncUploadHooks();
    if (hooks == nullptr)
        return;
    // An upload that is already done costs no pass at all. Otherwise each pass uploads for a slice
    // of 2 ms with the wanted texture as the stop id, then waits on the oldest read before asking
    // again. There is no timeout: only isUploadDone ends the loop.
    while (!hooks->isUploadDone(request, version))
    {
        hooks->upload(kWaitSliceMs, bufferSizeMB, textureID);
        hooks->waitForOldestRead();
    }
}

namespace
{
// Written at manager creation and removal on the main thread; read by the thread running the device.
std::atomic<const GfxAsyncUploadHooks*> s_AsyncUploadHooks{nullptr};
} // namespace

// Only the pointer is stored, so the table must outlive its installation; null uninstalls it. The
// release store pairs with the acquire load in GetGfxAsyncUploadHooks, so a thread that sees the
// pointer also sees the table's contents written before it.
void SetGfxAsyncUploadHooks(const GfxAsyncUploadHooks* hooks)
{
    s_AsyncUploadHooks.store(hooks, std::memory_order_release);
}

const GfxAsyncUploadHooks* GetGfxAsyncUploadHooks()
{
    return s_AsyncUploadHooks.load(std::memory_order_acquire);
}

bool GfxDevice::DefersJobFenceWait()
{
    return false;
}

bool GfxDevice::KeepsFrameHookFenceWait()
{
    return false;
}

// Copies render state member by member, so a new state member must be added here by hand to be
// carried over. Statistics, the dynamic vertex store, immediate-mode data, geometry job records
// and pending job fences are not copied and stay with their own device.
void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    m_WorldMatrix = other.m_WorldMatrix;
    m_ProjectionMatrix = other.m_ProjectionMatrix;
    m_WorldViewMatrix = other.m_WorldViewMatrix;
    // The dirty value goes along with the matrices, so that the copy does not take pending matrix
    // changes for finished ones.
    m_MatrixDirty = other.m_MatrixDirty;
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        m_BuiltinVectors[i] = other.m_BuiltinVectors[i];
    for (int i = 0; i < kBuiltinMatrixCount; ++i)
        m_BuiltinMatrices[i] = other.m_BuiltinMatrices[i];
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        m_BuiltinTextures[i] = other.m_BuiltinTextures[i];
    m_InsideFrame = other.m_InsideFrame;
    m_ActiveCubeFace = other.m_ActiveCubeFace;
    m_ActiveDepthSlice = other.m_ActiveDepthSlice;
    m_StereoEye = other.m_StereoEye;
    m_SinglePassStereo = other.m_SinglePassStereo;
    m_InvertProjectionMatrix = other.m_InvertProjectionMatrix;
    m_UserFrontFaceInverted = other.m_UserFrontFaceInverted;
    m_ForcedCullMode = other.m_ForcedCullMode;
    m_GlobalDepthBias = other.m_GlobalDepthBias;
    m_GlobalSlopeDepthBias = other.m_GlobalSlopeDepthBias;
}

// The base runs the commands in array order on the calling thread, so they have all finished when
// this returns.
void GfxDevice::ExecuteAsyncCommands(int count, GfxDeviceAsyncCommandFunc function, GfxDeviceAsyncCommandArg** args,
                                     void* userData, const JobTicket& dependency)
{
    if (!dependency.IsEmpty())
    {
        // The ticket is const and belongs to the caller, hence the wait that keeps it. The wait
        // comes before the first command because the commands may depend on what those jobs
        // produce.
        if (JobSystem* jobs = GetJobSystem())
            jobs->WaitForJobsKeepTicket(dependency);
    }
    for (int i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommandArg* arg = args[i];
        // Must precede the call: the function receives only the argument and userData, and finds
        // its device through this member.
        arg->device = this;
        function(arg, userData);
        // Last use of the argument in this loop; nothing here touches it after its completion
        // callback.
        arg->OnCommandCompleted();
    }
}

// --- The threadable back-ends' base ---

GfxThreadableDevice::GfxThreadableDevice()
{
    // Set in the constructor, so each device derived from this class carries the mark from the
    // start.
    m_IsThreadable = 1;
}

// Reports the misuse and returns; none of the passed shaders or properties is applied.
void GfxThreadableDevice::SetShadersMainThread(const ShadeForm::SubProgram* const*, const ShaderPropertySheet*, const void*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::OnAttachedToClient(int)
{
}
