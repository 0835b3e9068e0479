#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include "Platform/Metal/MetalDevice.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/ComputeMetal.h"
#include "Runtime/GfxDevice/metal/ConstantBufferRing.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

// The frame stamp of every per-frame Metal resource and the newest frame the GPU completed. One Metal
// device exists at a time; the completion handlers write the second from the layer's thread.
extern std::atomic<int32_t> MetalFrameNumber;
extern std::atomic<int32_t> MetalCompletedFrameNumber;
// Debug switch: pipeline creation prints its programs. No setting turns it on.
extern bool MetalShaderDebugLogging;

constexpr int kMetalFramesInFlight = 4;
// Draws whose layout has no colour read four ones from this stream.
constexpr uint8_t kMetalDefaultVertexColorStream = 4;
constexpr int kMetalVertexStreams = 4;
// Buffer argument indices per shader stage.
constexpr int kMetalBufferIndexCount = 31;
constexpr int kMetalTextureStages = 6;
constexpr int kMetalTextureSlots = 32;

struct MetalTextureEntry;
// Mip levels an upload makes: those not smaller than the upload format's smallest side (at least 1).
int MetalUploadLevelCount(int uploadFormat, int dimension, int mipCount);
// The layer's pixel format for a texture format (Invalid when it has none) and the format its data is
// uploaded as.
MTLPixelFormat MetalTexturePixelFormat(int format, bool sRGB, int* uploadFormat);

// What is being encoded now.
struct MetalCommandState
{
    MTLRef<MTLCommandBuffer> commandBuffer;
    MTLRef<MTLRenderCommandEncoder> renderEncoder;
    MTLRef<MTLRenderPassDescriptor> passDescriptor;

    // Keeps the descriptor and makes a render encoder from the command buffer; false without one.
    bool BeginRenderEncoding(const MTLRef<MTLRenderPassDescriptor>& descriptor);
    // Releases the descriptor, ends and releases the render encoder.
    void EndRenderEncoding();
};

// The state objects: the engine's descriptor first (the device hands out pointers to its stored copy).
struct DeviceBlendStateMetal : DeviceBlendState {};
struct DeviceDepthStateMetal : DeviceDepthState {};
struct DeviceStencilStateMetal : DeviceStencilState {};
struct DeviceRasterStateMetal : DeviceRasterState {};

// The built-in clear programs and their layouts; made once, at the first clear inside a pass.
struct MetalClearResources
{
    std::unique_ptr<GpuProgramMetal> vertexProgram, fragmentProgram;
    GpuProgramParamLayout vertexLayout, fragmentLayout;
    bool made = false;
};

// Pixels read back from a colour surface: the part of the asked rectangle that lay on it (engine
// coordinates, bottom-left origin), rowBytes apart, in the read format (a texture-format code); rows
// top first when topFirst (the back buffer's, as the layer reads them), else bottom first as engine
// images keep them. Zeros where the layer could not read.
struct MetalReadback
{
    std::unique_ptr<uint8_t[]> pixels;
    int x = 0, y = 0, width = 0, height = 0;
    int format = 0;
    size_t rowBytes = 0;
    bool topFirst = false;
    // Read straight into the caller's buffer (pixels stays empty): rows of rowBytes, in the read order.
    bool inDestination = false;

    // Row r counted from the bottom.
    uint8_t* BottomFirstRow(int r) const { return pixels.get() + rowBytes * static_cast<size_t>(topFirst ? height - 1 - r : r); }
    // Turns the rows over in place when they come top first.
    void MakeBottomFirst();
};

// The render pipeline cache key; zero-filled, compared as bytes.
struct MetalPipelineKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const DeviceBlendStateMetal* blendState;
    uint32_t channelMask;
    uint8_t streamStrides[4];
    uint64_t colorFormats[kMaxRenderTargets];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    uint32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t needsDefaultStream;
    int32_t vertexBufferBase;
};

struct MetalDepthStencilKey
{
    const DeviceDepthStateMetal* depthState;
    const DeviceStencilStateMetal* stencilState;
    uint8_t projectionFlipped;
    uint8_t hasDepth;
    uint8_t hasStencil;
};

// Ordered maps keyed by raw bytes (memcmp order), as the caches compare their keys.
template <class Key>
struct MetalBytesLess
{
    bool operator()(const Key& a, const Key& b) const { return std::memcmp(&a, &b, sizeof(Key)) < 0; }
};
template <class Key, class Value>
using MetalBytesMap = std::map<Key, Value, MetalBytesLess<Key>>;

// Engine codes to the layer's values (the translation tables of the state objects).
MTLBlendFactor MetalBlendFactor(uint8_t engineFactor);
MTLBlendOperation MetalBlendOperation(uint8_t engineOperation);
MTLCompareFunction MetalStencilCompare(uint8_t engineCompare);
MTLCompareFunction MetalDepthCompare(uint8_t engineCompare); // reversed depth
MTLStencilOperation MetalStencilOperation(uint8_t engineOperation);
MTLCullMode MetalCullMode(int engineCullMode);
MTLVertexFormat MetalVertexFormat(int channelFormat, int dimension);
// The pixel format of a render-texture format (sRGB column when asked); RGBA8 for formats the device
// does not map.
MTLPixelFormat MetalRenderTextureFormat(int renderTextureFormat, bool sRGB);

// The Metal implementation of the device interface over our Metal-shaped layer. Single-threaded (the
// render thread) apart from the command buffers' completion handlers, which touch only atomics and the
// frames-in-flight semaphore.
class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    GfxDeviceMetal(MTLDevice* device);
    ~GfxDeviceMetal() override;

    // --- Frame life cycle (GfxDeviceMetal.cpp) ---
    void InvalidateState() override;
    bool IsReady() override { return true; }
    bool IsValidState() override { return true; }
    void Finish() override {}
    void RecreateDeviceResources() override {}
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrameImpl() override;
    void* GetNativeGfxDevice() override { return m_Device.get(); }
    void* ReservedQueryZero() override { return nullptr; }
    // Called by the shell when its display surface changes, and by every present.
    void SetMetalBackBufferSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    // The frame's command buffer (null outside a frame).
    MTLCommandBuffer* GetMetalCurrentCommandBuffer() const { return m_Commands.commandBuffer.get(); }
    MTLRenderCommandEncoder* GetMetalRenderEncoder() const { return m_Commands.renderEncoder.get(); }
    MTLDevice* GetMetalDevice() const { return m_Device.get(); }
    const ConstantBufferRing& GetConstantBufferRing() const { return m_ConstantBuffers; }
    MTLBuffer* GetDefaultVertexColorBuffer() const { return m_DefaultVertexColorBuffer.get(); }
    const ChannelInfo& GetDefaultVertexChannel() const { return m_DefaultVertexChannel; }
    // Commits the frame's buffer and waits for the GPU (read-back paths and tests).
    void SubmitAndWait();

    // --- The display surface's rebuild (GfxDeviceMetal.cpp) ---
    // Waits until every committed frame has completed on the GPU; the frame being recorded is not
    // waited for. Any thread.
    void WaitForFramesInFlight();

    // --- Fixed-function state (StateObjectsMetal.cpp) ---
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetUserFrontFaceInverted(bool inverted) override;
    void SetObjectFrontFaceInverted(bool inverted) override;
    void SetForcedCullMode(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetProjectionFlipY(bool invert) override;
    // The step before every draw, with an open pass: pipeline, depth-stencil and raster state.
    // False when no pipeline state can be made for the draw (the draw is then skipped).
    bool PrepareDraw(const VertexDeclarationMetal* declaration, const VertexStreamSource* streams, int streamCount,
                     uint32_t channelMask);
    // The programs the next draws use (until GPU programs arrive through SetShadersOnRenderThread).
    void SetMetalPrograms(const GpuProgramMetal* vertex, const GpuProgramMetal* fragment);
    // The pipeline state for a key: the cached one, else made and cached (null when it cannot be made).
    MTLRenderPipelineState* GetPipelineState(const MetalPipelineKey& key);
    size_t GetPipelineCacheSize() const { return m_PipelineCache.size(); }
    size_t GetDepthStencilCacheSize() const { return m_DepthStencilCache.size(); }
    MTLDepthStencilState* GetCachedDepthStencilState(const MetalDepthStencilKey& key) const;
    int GetStencilReference() const { return m_StencilRef; }
    MTLRenderPipelineState* GetCurrentPipelineState() const { return m_CurrentPipeline; }
    // The key of the last PrepareDraw (its vertex buffer base and default-stream flag steer the draw).
    const MetalPipelineKey& GetLastPipelineKey() const { return m_LastPipelineKey; }

    // --- Textures and samplers (TexturesMetal.cpp) ---
    void SetTextures(int stage, int count, const TextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, bool hasMipMaps,
                          int colorSpace, float mipBias, int compareMode) override;
    void RegisterNativeTexture(TextureID texture, NativeHandle nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    NativeHandle GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t size, int width, int height, int format,
                         int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                                int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int width, int format, int mipCount,
                           uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, int format,
                         int mipCount, uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, int format,
                              int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count, int format,
                                int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void DeleteTexture(TextureID texture) override;
    // The id's entry takes the texture (retained), made from the pool when the id has none.
    void RegisterNativeTextureMetal(TextureID texture, MTLTexture* native);
    MTLTexture* GetMetalTexture(TextureID texture) const;
    // The cached sampler of an entry's settings, made on a miss.
    MTLSamplerState* GetSamplerState(const MetalTextureEntry& entry);
    bool BindTexture(int stage, int textureSlot, int samplerSlot, TextureID texture, MTLRenderCommandEncoder* encoder);
    size_t GetSamplerCacheSize() const { return m_Samplers.size(); }
    TextureID GetBoundTexture(int stage, int slot) const { return m_BoundTextures[stage][slot]; }

    // --- GPU programs and constant buffers (ConstantBuffersMetal.cpp) ---
    GpuProgram* CreateGpuProgram(int programType, const core::string& source, CreateGpuProgramOutput& output) override;
    void SetShaderProgramName(GpuProgram* program, const char* name) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    bool IsShaderActive(int stage) override;
    void DestroySubProgram(ShadeForm::SubProgram* subProgram) override;
    void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParamLayout* const* layouts,
                                  const uint8_t* const* parameterBuffers) override;
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override;
    // The built-in matrices into the draw's block, its constant buffers bound, the block copied forward.
    void BeforeDrawCall() override;
    // Writes one program's parameter stream into its constant-buffer slots and sets its textures.
    void ApplyProgramParameters(int stage, const GpuProgramParamLayout& layout, const uint8_t* stream);
    void BindConstantBuffer(int stage, MTLRenderCommandEncoder* encoder, int bindIndex);
    // The fragment-coordinate flip of the current target (kMetalFragCoordBlockName) into a slot.
    void WriteFragCoordFlip(uint8_t* slot) const;
    const GpuProgramMetal* GetActiveProgram(int stage) const { return m_Programs[stage]; }

    // --- Buffers and draws (DrawsMetal.cpp) ---
    GfxBuffer* CreateIndexBuffer() override;
    GfxBuffer* CreateVertexBuffer() override;
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    NativeHandle GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    NativeHandle GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                 int firstIndex) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset) override;
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                         uint32_t offset) override;
    DynamicVBO* CreateDynamicVBO() override;
    // Binds a buffer to a stage (0 compute, 1 vertex, 2 fragment) at a buffer index and records it.
    void BindStageBuffer(int stage, MTLRenderCommandEncoder* encoder, MTLBuffer* buffer, uint64_t offset, int index);
    struct StageBufferBinding
    {
        MTLBuffer* buffer = nullptr;
        uint64_t offset = 0;
    };
    const StageBufferBinding& GetStageBufferBinding(int stage, int index) const { return m_StageBuffers[stage][index]; }

    // --- Render passes and surfaces (RenderPassesMetal.cpp) ---
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    void SetMetalRenderPassTargets(const GfxRenderTargetSetup& setup);
    void EnsureRenderPass();
    void BeginRenderPass(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil);
    void EndRenderPass();
    bool IsRenderPassOpen() const { return m_RenderPassOpen; }
    const GfxRenderTargetSetup& GetCurrentSetup() const { return m_CurrentSetup; }
    const MTLRenderPassDescriptor* GetCurrentPassDescriptor() const { return m_Commands.passDescriptor.get(); }
    const RectInt& GetAppliedViewport() const { return m_AppliedViewport; }
    const RectInt& GetAppliedScissor() const { return m_AppliedScissor; }
    int GetPassCount() const { return m_PassCount; }
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() override { return false; }
    RectInt GetScissorRect() override { return m_Scissor; }
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_CurrentSetup.depth; }
    int GetActiveRenderTargetCount() override { return m_CurrentSetup.colorCount; }
    int RenderSurfaceStructSize(bool color) override;
    bool CreateColorSurfacePlatform(RenderSurfaceHandle surface, int colorFormat) override;
    bool CreateDepthSurfacePlatform(RenderSurfaceHandle surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle surface) override;
    void AliasRenderSurfacePlatform(RenderSurfaceHandle destination, RenderSurfaceHandle source) override;
    void SetRenderSurfaceFlags(RenderSurfaceHandle surface, uint32_t setBits, uint32_t keepMask) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    bool IsDepthResolveAllowed() const { return m_DepthResolveAllowed; }

    void GenerateMips(RenderSurfaceHandle color) override;
    void SendDeviceEventToPlugins(int event) override;

    // --- Clears inside a pass, read-back and frame-buffer copies (ClearMetal.cpp, ReadbackMetal.cpp) ---
    // The built-in clear programs, compiled at the first clear inside a pass.
    void EnsureClearShader();
    // Draws the clear quad over the viewport with the built-in programs: the colour when flags has
    // kGfxClearColor, the far depth with kGfxClearDepth, stencil 0 with kGfxClearStencil. State
    // objects, programs, matrices and wireframe are as they were afterwards.
    void ClearWithShader(uint32_t flags, const ColorRGBAf& color);
    const MetalClearResources& GetClearResources() const { return m_ClearResources; }
    const DeviceBlendState* GetCurrentBlendState() const { return m_BlendState; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_DepthState; }
    const DeviceStencilState* GetCurrentStencilState() const { return m_StencilState; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_RasterState; }
    // The part of the rectangle (engine coordinates, bottom-left origin) that lies on the colour
    // surface, read after the frame's work so far completed. Ends the pass and the command buffer.
    // With a destination of width x height 4-byte texels, a rectangle lying wholly on a 4-byte surface
    // is read straight into it.
    MetalReadback ReadbackColour(RenderSurfaceHandle color, int x, int y, int width, int height, uint8_t* destination = nullptr);
    bool CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void CopyFramebufferToTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;

private:
    void ClearStageBufferRecords();
    void RebindTextures();
    // A texture that goes or gets a new layer texture under its id is bound again by the next
    // SetTextures: an encoder must never keep sampling the one that went.
    void ForgetBoundTexture(TextureID texture);
    void UploadTextureData(TextureID texture, int dimension, int format, const uint8_t* data, size_t size, size_t sliceStride,
                           int width, int height, int depthOrSlices, int mipCount, int colorSpace);
    void AddConstantBufferSlots(int stage, const GpuProgramParamLayout& layout);
    // Where the constant buffer's slot of the stage lies in the current block; null without one.
    uint8_t* ConstantBufferSlot(int stage, const ConstantBufferParameter& cb);
    // The next pass keeps what the targets hold (read-back and copies break the pass).
    void LoadTargetsInNextPass();
    void EnsureCommandBuffer();
    void BeginCommandBuffer();
    void CommitCommandBuffer(bool wait);
    void SubmitFrameCommandBuffer();
    void NewFrameConstantBuffers();
    MTLDepthStencilState* GetDepthStencilState(const MetalDepthStencilKey& key);
    RectInt ToTopLeft(const RectInt& rect) const;
    void ApplyViewportAndScissor();
    void CreateResolvedDepthTextures(RenderDepthSurfaceMetal& surface, int depthFormat);
    MTLTexture* NewSurfaceTexture(const RenderSurfaceBase& surface, MTLPixelFormat format, bool renderResolved);

    MTLRef<MTLDevice> m_Device;
    ConstantBufferRing m_ConstantBuffers{*m_Device};
    MTLRef<MTLBuffer> m_DefaultVertexColorBuffer;
    ChannelInfo m_DefaultVertexChannel{};
    bool m_LoggedConstantBufferFailure = false;
    bool m_LoggedBufferFailure = false;
    VertexDeclarationCacheMetal* m_VertexDeclarations = nullptr;
    StageBufferBinding m_StageBuffers[3][kMetalBufferIndexCount];
    MetalPipelineKey m_LastPipelineKey{};
    std::map<uint64_t, MTLRef<MTLSamplerState>> m_Samplers;
    TextureID m_BoundTextures[kMetalTextureStages][kMetalTextureSlots] = {};
    MTLRef<MTLCommandQueue> m_Queue;
    MetalCommandState m_Commands;
    Semaphore m_FrameSemaphore;
    int32_t m_BackBuffersFrame = -1;
    bool m_DepthResolveAllowed = false;

    // State objects and caches (kept until the device goes).
    MetalBytesMap<GfxBlendState, std::unique_ptr<DeviceBlendStateMetal>> m_BlendStates;
    MetalBytesMap<GfxDepthState, std::unique_ptr<DeviceDepthStateMetal>> m_DepthStates;
    MetalBytesMap<GfxStencilState, std::unique_ptr<DeviceStencilStateMetal>> m_StencilStates;
    MetalBytesMap<GfxRasterState, std::unique_ptr<DeviceRasterStateMetal>> m_RasterStates;
    MetalBytesMap<MetalPipelineKey, MTLRef<MTLRenderPipelineState>> m_PipelineCache;
    MetalBytesMap<MetalDepthStencilKey, MTLRef<MTLDepthStencilState>> m_DepthStencilCache;
    const DeviceBlendStateMetal* m_BlendState = nullptr;
    const DeviceRasterStateMetal* m_RasterState = nullptr;
    const DeviceDepthStateMetal* m_DepthState = nullptr;
    const DeviceStencilStateMetal* m_StencilState = nullptr;
    int m_StencilRef = -1;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_ObjectFrontFaceInverted = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    bool m_TextureRebind = true;
    MTLRenderPipelineState* m_CurrentPipeline = nullptr;
    // By stage: 0 compute, 1 vertex, 2 fragment, 3-5.
    const GpuProgramMetal* m_Programs[ConstantBufferRing::kStageCount] = {};
    const GpuProgramParamLayout* m_Layouts[ConstantBufferRing::kStageCount] = {};

    // Render targets.
    GfxRenderTargetSetup m_CurrentSetup{};
    bool m_RenderPassOpen = false;
    RectInt m_Viewport, m_Scissor;               // as the engine gave them
    RectInt m_AppliedViewport, m_AppliedScissor; // top-left origin on the back buffer
    int m_PassCount = 0;
    MetalClearResources m_ClearResources;
    // Failures the layer reported, each logged once: a frame's command buffer that failed (set by its
    // completion handler), a surface texture that could not be made.
    std::atomic<bool> m_CommandBufferFailed{false};
    bool m_LoggedCommandBufferFailure = false;
    bool m_LoggedSurfaceFailure = false;

    // --- Compute programs, compute buffers and dispatch (ComputeMetal.cpp) ---
public:
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgram*& program) override;
    // flags kComputeBufferAppend or kComputeBufferCounter: a counter before the data.
    void CreateComputeBuffer(ComputeBufferID id, int count, int stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID id) override;
    void SetComputeBufferData(ComputeBufferID id, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID id, void* destination, size_t size) override;
    void SetComputeBufferCounter(ComputeBufferID id, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    NativeHandle GetNativeComputeBufferPointer(ComputeBufferID id) override;
    void BindComputeProgram(ComputeProgram* program) override;
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask, const int32_t* bindIndices,
                                      const uint32_t* sizes, const uint32_t* offsets, const uint8_t* data) override;
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override;
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override;
    void DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID args, uint32_t offset) override;
    // Null for an id without a compute buffer (indirect draws read their arguments through it).
    MetalComputeBuffer* FindComputeBuffer(ComputeBufferID id);
    // The buffer past its counter to the vertex stage (stage 1) or the fragment stage (otherwise).
    void BindComputeBufferToStage(ComputeBufferID id, int index, int stage);
    // The whole buffer, counter first, to the compute encoder; a writable one is marked written.
    void BindComputeBufferToCompute(ComputeBufferID id, int index, bool writable);
    // Until the GPU has finished the command buffer (the current one is committed first).
    void WaitForComputeWriter(MetalComputeBuffer& buffer, MTLCommandBuffer* commandBuffer);
    MTLComputeCommandEncoder* GetMetalComputeEncoder() const;
    size_t GetComputePipelineCacheSize() const { return m_Compute.pipelines.size(); }

private:
    void EndComputeEncoding();
    // After a dispatch: the data its writable buffers hold, copied into their stage views on the GPU.
    void CopyWrittenDataToStageViews();
    MTLComputePipelineState* GetComputePipelineState(MTLFunction* function);
    MetalComputeState m_Compute;

    // --- Pass breaks (RenderPassesMetal.cpp) ---
public:
    // Closes the open pass for a blit or compute encoder and keeps its targets: the next draw opens a
    // pass on them again, loading what they hold. EndRenderPass instead goes back to the back buffer.
    void BreakRenderPass();

private:
    // The end both share: the encoder closed and auto-mipped targets' mips generated.
    void FinishRenderEncoding();
};

// The factory the engine calls for renderer 16, and its installation.
GfxDevice* CreateGfxDeviceMetal(GfxDeviceRenderer renderer);
void InstallGfxDeviceMetalFactory();
