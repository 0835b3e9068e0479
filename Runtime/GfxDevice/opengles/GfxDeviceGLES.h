#pragma once

#include <cstdint>
#include <unordered_map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/FramebufferStateGLES.h"

class DataBufferGLES;
struct ComputeBufferGLES;
class TransformFeedbackSkinningGLES;
class BlitProgramGLES;
class GlslGpuProgramGLES;
class VertexDeclarationCacheGLES;
class VertexDeclarationGLES;

// The device of the OpenGL ES renderers (ES 2.0, ES 3.x and desktop GL levels). It owns the GL layer,
// the context registry (a framebuffer state per context) and its mirror of the GL state. Runs on the
// thread that holds the master context.
//
// GPU programs, drawing, textures, resolves and read-back into images arrive with their own code; the
// operations for them are no-ops here (noted where they are overridden).
class GfxDeviceGLES : public GfxThreadableDevice, public FramebufferDeviceHooksGLES
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Lifetime, frame and context.
    void InvalidateState() override;
    void BeforePluginEvent() override;
    void AfterPluginEvent() override;
    int GetContextLevel() override;
    void SetProjectionFlipY(bool invert) override;
    void BlendBarrier() override;
    bool IsReady() override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override;
    void Finish() override;
    void AcquireContextOnCurrentThread() override;
    void ReleaseContextFromCurrentThread() override;
    void ResetRenderContextState(uint64_t contextHandle) override;
    void RecreateDeviceResources() override;
    int GetDefaultRenderTextureFormat() override;
    int GetDefaultHDRRenderTextureFormat() override;
    void SetStereoTarget(int eye) override;
    void* ReservedQueryZero() override;
    bool SetActiveDisplay(int displayIndex) override;
    DynamicVBO* CreateDynamicVBO() override;

    // Fixed-function state.
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil) override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserFrontFaceInverted(bool inverted) override;
    void SetForcedCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override;
    void SetObjectFrontFaceInverted(bool inverted) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override;
    RectInt GetScissorRect() override;

    // Render targets and surfaces.
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    int RenderSurfaceStructSize(bool color) override;
    bool CreateColorSurfacePlatform(RenderSurfaceHandle surface, int colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceHandle surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) override;
    void RetargetRenderSurfaceTexture(RenderSurfaceHandle surface, TextureID previous) override;
    void SetBackBufferColorDepthSurface(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t setBits, uint32_t keepMask) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    // Reads RGBA8 rows from the current target, bottom row first.
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void CopyFramebufferToTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                  int height) override;

    // Textures (GfxDeviceGLESTextures.cpp).
    void SetTextures(int stage, int count, const TextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                          bool hasMipMaps, int colorSpace, float mipBias, int compareMode) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                                int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth,
                         int format, int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void GenerateMips(RenderSurfaceHandle color) override;
    // GfxDeviceGLESTextures.cpp
    void RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                              int format, int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count, int format,
                                int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceExtra, TextureID destination,
                            int destinationElement, int destinationMip, int destinationExtra) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceExtra, int sourceX, int sourceY,
                           int width, int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationExtra, int destinationX, int destinationY) override;
    void SetTextureName(TextureID texture, const char* name) override;
    NativeHandle GetNativeTexturePointer(TextureID texture) override;
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                          int colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size,
                                 int rowPitch) override;
    // GfxDeviceGLESRenderTargets.cpp
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;

    // Sub-program deletion, and device events passed on to plug-ins.
    void DestroySubProgram(ShadeForm::SubProgram* subProgram) override;
    void SendDeviceEventToPlugins(int event) override;

    // GPU programs (GpuProgramsGLES.cpp).
    GpuProgram* CreateGpuProgram(int programType, const core::string& source, CreateGpuProgramOutput& output) override;
    void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParamLayout* const* layouts,
                                  const uint8_t* const* parameterBuffers) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(int stage) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void UpdateConstantBuffer(int id, int size, const void* data) override;
    void SetShaderProgramName(GpuProgram* program, const char* name) override;

    // Buffers, vertex declarations and draws (DrawGLES.cpp).
    void SetWorldMatrix(const Matrix4x4f& world) override;
    void SetViewMatrix(const Matrix4x4f& view) override;
    void SetProjectionMatrix(const Matrix4x4f& projection) override;
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;
    void BeforeDrawCall() override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    NativeHandle GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    NativeHandle GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    // Feeds the channels of mask from the streams to their attribute locations (one per channel, in
    // channel order) and disables the other locations. highestVertexCount sizes the default-channel
    // buffer that stands in for channels in stream streamCount (0: such channels are left unbound).
    void BindVertexAttributes(uint32_t channelMask, const VertexDeclarationGLES& declaration,
                              const VertexStreamSource* streams, int streamCount, int baseVertex,
                              uint32_t highestVertexCount);
    // The program bound by SetShadersOnRenderThread (null: none).
    GlslGpuProgramGLES* GetCurrentProgram() const;
    // The blit program record (built by its Create on first use).
    BlitProgramGLES& GetBlitProgram();

    // Compute, random-write targets and indirect draws (ComputeGLES.cpp).
    NativeHandle GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasRandomWriteTargets() override;
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    void ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& resources,
                                        ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                        bool preserveLayout) override;
    void CreateComputeConstantBuffers(int count, const int* sizes, ComputeBufferID* outIds) override;
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* ids) override;
    void CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, size_t bytes,
                           const void* values) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask, const int32_t* bindIndices,
                                      const uint32_t* sizes, const uint32_t* offsets, const uint8_t* data) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void BindComputeProgram(ComputeProgram* program) override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID args, uint32_t offset) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                         uint32_t offset) override;
    // A compute buffer bound read-only at a storage binding (parameter blocks of draws).
    void BindComputeBufferForRead(ComputeBufferID buffer, int binding);
    // The record of a compute buffer id, null when the id is not registered.
    ComputeBufferGLES* FindComputeBuffer(ComputeBufferID buffer) const;
    // Which compute buffer's counter sits in each slot of the shared counter buffer (tests read it).
    const ComputeBufferGLES* GetCounterSlot(int slot) const { return slot >= 0 && slot < 256 ? m_CounterSlots[slot] : nullptr; }
    DataBufferGLES* GetSharedCounterBuffer() const { return m_AtomicCounterBuffer; }

    // Transform-feedback skinning (TransformFeedbackSkinningGLES.cpp).
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* poseBuffer, const Matrix4x4f* poses, int boneCount) override;
    void SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer) override;
    TransformFeedbackSkinningGLES& GetTransformFeedbackSkinning();

    // Slot 219: start-up at a context level (GLESContextLevel). False when no usable context could be made.
    virtual bool Init(int contextLevel);
    // Slot 220: the framebuffer the current context's state reports as its default.
    virtual FramebufferHandleGLES GetDefaultFramebuffer();
    // Slot 221: line smoothing on desktop levels.
    virtual void ToggleOptionalGLCapability(bool enable);

    // The current context's render-target state (null while no context record is current).
    FramebufferStateGLES* GetContextRecord() const;
    // A framebuffer made outside the device (the shell's) that stands behind the surface pair: setups of
    // the pair bind it in place of one the device would make. Nothing while no context record is current.
    void RegisterFramebuffer(RenderSurfaceHandle color, RenderSurfaceHandle depth, uint32_t framebuffer);
    // Binds a framebuffer name of the current context through the state cache; target 0 draw and read,
    // 1 read. The render-target state rebinds its own target before the next draw.
    void BindFramebuffer(int target, uint32_t framebuffer);
    GLESApiLayer& GetApi() { return m_Api; }
    DeviceStateGLES& GetState() { return m_State; }
    ContextRegistryGLES* GetContextRegistry() const { return m_Registry; }
    size_t GetPendingMipCount() const { return m_PendingMips.size(); }

    // Framebuffer-state hooks.
    void GeneratePendingMips() override;
    void QueueMipGeneration(RenderSurfaceBase* surface) override;
    void ClearWithWriteStates(uint32_t clearFlags, const float color[4], float depth, int stencil) override;
    void ForgetSurface(RenderSurfaceBase* surface) override;

private:
    void ApplyBlend(const DeviceBlendStateGLES* state, int targetCount);
    void ApplyDepth(const DeviceDepthStateGLES* state);
    void UpdateSRGBWrite();
    void SendFrontFace();

    ContextRegistryGLES* m_Registry = nullptr;
    GLESApiLayer m_Api;
    DeviceStateGLES m_State;
    const DeviceRasterStateGLES* m_RequestedRaster = nullptr;
    DataBufferGLES* m_AtomicCounterBuffer = nullptr;
    ComputeBufferGLES* m_CounterSlots[256] = {};
    std::unordered_map<ComputeBufferID, ComputeBufferGLES*> m_ComputeBuffers;
    std::unordered_map<ComputeBufferID, DataBufferGLES*> m_ComputeConstantBuffers;
    TransformFeedbackSkinningGLES* m_Skinning = nullptr;
    uint32_t GetComputeBufferGLName(ComputeBufferID buffer) const;
    static uint64_t ComputeBufferSize(const ComputeBufferGLES& record);
    static bool IsValidCounterOffset(uint32_t offset);
    void BindImageTexture(TextureID texture, int unit);
    // binding INT_MAX: only tracked. counterBinding: MakeCounterBinding or kNoCounterBinding.
    void BindComputeBuffer(ComputeBufferID buffer, uint32_t binding, int64_t counterBinding, bool bindStorage, bool writable);
    // The pre-draw random-write bindings, then the pending barriers.
    void ApplyRandomWriteTargets();
    void ReleaseComputeResources();
    void ReleaseTransformFeedbackSkinning();
    dynamic_array<RenderSurfaceBase*> m_PendingMips;
    bool m_Initialized = false;
    // Framebuffer 0's size: the back buffer goes back to it when a handed-over display pair goes.
    int m_WindowWidth = 0;
    int m_WindowHeight = 0;
    static bool SameStorage(const RenderSurfaceBase* surface, const RenderSurfaceBase* backBuffer);
    void ResetBackBufferToWindow();
    // Programs and draws.
    VertexDeclarationCacheGLES* m_VertexDeclarations = nullptr;
    BlitProgramGLES* m_BlitProgram = nullptr;
    void ReleaseProgramsAndDraws();
};
static_assert(kGfxSlotSetShadersOnRenderThread == 218, "the GLES device's own slots follow 218");

// The factory of the GLES renderers (8, 11, 17): null when the device cannot start.
GfxDevice* CreateGfxDeviceGLES(GfxDeviceRenderer renderer);
// Installs it as the GLES back-end's factory.
void InstallGfxDeviceGLESFactory();
