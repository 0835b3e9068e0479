#pragma once

#include <cstdint>
#include <cstring>
#include <set>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"

class GLESApiLayer;
class ContextRegistryGLES;
class GpuProgram;
class GpuProgramParamLayout;

// The interned state objects: the engine description first (the set key, compared bytewise), its GL
// form after it. Pointers stay valid for the device's life, so pointer equality is state equality.
struct DeviceBlendStateGLES : DeviceBlendState
{
    GfxBlendStateGLES::Target targets[kMaxRenderTargets];
    bool blendingEnabled;
};
struct DeviceDepthStateGLES : DeviceDepthState
{
    uint16_t glFunc;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    GfxStencilStateGLES gl;
};
struct DeviceRasterStateGLES : DeviceRasterState
{
};

template <class T>
struct StateDescriptionLess
{
    bool operator()(const T& a, const T& b) const
    {
        return std::memcmp(&a.sourceState, &b.sourceState, sizeof(a.sourceState)) < 0;
    }
};

// One texture unit as the device last bound it; name 0xFFFFFFFF is unset.
struct TextureUnitStateGLES
{
    uint32_t name = 0xFFFFFFFFu;
    uint32_t samplerKind = 4;
    uint32_t dimension = 0;
};

// Memory-barrier kinds: indices into lastBarrier, each one GL barrier bit (GetGLMemoryBarrier).
enum MemoryBarrierKindGLES : int
{
    kBarrierVertexAttrib = 0,
    kBarrierElementArray = 1,
    kBarrierUniform = 2,
    kBarrierTextureFetch = 3,
    kBarrierImageAccess = 4,
    kBarrierCommand = 5,
    kBarrierPixelBuffer = 6,
    kBarrierTextureUpdate = 7,
    kBarrierBufferUpdate = 8,
    kBarrierFramebuffer = 9,
    kBarrierTransformFeedback = 10,
    kBarrierAtomicCounter = 11,
    kBarrierShaderStorage = 12,
};
// The GL barrier bits a draw, an indirect draw and a dispatch can make visible (pending bits outside
// the mask wait for an operation that reads them).
constexpr uint32_t kBarrierMaskDraw = 0x3C2F;
constexpr uint32_t kBarrierMaskIndirectDraw = 0x3C6F;
constexpr uint32_t kBarrierMaskDispatch = 0x382C;

// The device's mirror of what it last sent to GL, above the layer's own cache.
struct DeviceStateGLES
{
    static constexpr int kTextureUnits = 32;
    static constexpr int kBarrierKinds = 13;

    GLESApiLayer* api = nullptr;
    uint32_t dirtyMatrices = 7;
    ConstantBufferSetGLES constantBuffers;
    TextureUnitStateGLES textureUnits[kTextureUnits];
    uint32_t unitsInUse = 0;
    uint32_t reserved = 0;
    int32_t activeUnit = -1;
    uint32_t samplers[4] = {};
    GpuProgram* currentProgram = nullptr;
    const GpuProgramParamLayout* currentParams = nullptr;
    void* uniformCache = nullptr;
    const void* programConstantBuffers = nullptr;
    const DeviceDepthStateGLES* currentDepth = nullptr;
    const DeviceStencilStateGLES* currentStencil = nullptr;
    const DeviceBlendStateGLES* currentBlend = nullptr;
    const DeviceRasterStateGLES* currentRaster = nullptr;
    std::set<DeviceDepthStateGLES, StateDescriptionLess<DeviceDepthStateGLES>> depthStates;
    std::set<DeviceStencilStateGLES, StateDescriptionLess<DeviceStencilStateGLES>> stencilStates;
    std::set<DeviceBlendStateGLES, StateDescriptionLess<DeviceBlendStateGLES>> blendStates;
    std::set<DeviceRasterStateGLES, StateDescriptionLess<DeviceRasterStateGLES>> rasterStates;
    const DeviceDepthStateGLES* noDepthWrite = nullptr;
    const DeviceBlendStateGLES* noColorWrite = nullptr;
    int32_t viewport[4] = {};
    int32_t scissorRect[4] = {};
    int32_t stencilRef = -1;
    uint8_t objectFrontFaceInverted = 0;
    uint8_t scissorEnabled = 0;
    uint8_t sRGBWriteRequested = 0;
    int32_t sRGBWriteApplied = -1;
    int32_t targetIsLinear = -1;
    int32_t maxRandomWriteIndex = -1;
    uint32_t randomWriteTextures[kMaxRandomWriteTargets] = {};
    uint32_t randomWriteBuffers[kMaxRandomWriteTargets] = {};
    uint64_t lastBarrier[kBarrierKinds] = {};
    uint64_t sequence = 1;
    uint32_t pendingBarriers = 0; // GL barrier bits
    uint32_t barrierMask = kBarrierMaskDraw;

    // GPU writes are numbered by sequence; a read of kind k sees write w once lastBarrier[k] >= w.
    // A read that happens now (CPU access, resolves): glMemoryBarrier at once when needed.
    void BarrierNow(int kind, uint64_t write);
    // A read by the coming draw or dispatch: the bit waits in pendingBarriers.
    void RequestBarrier(int kind, uint64_t write);
    // One glMemoryBarrier for the pending bits inside barrierMask; barrierMask returns to the draw mask.
    // A write announced by MarkComingWrite is numbered at or below the sequence afterwards, so a
    // barrier issued after it covers it.
    void IssuePendingBarriers();
    // The number of the write the coming draw or dispatch makes (sequence + 1).
    uint64_t MarkComingWrite()
    {
        comingWrite = sequence + 1;
        return comingWrite;
    }
    uint64_t comingWrite = 0;

    // Interning: equal descriptions give the same object.
    const DeviceBlendStateGLES* InternBlend(const GfxBlendState& state);
    const DeviceDepthStateGLES* InternDepth(const GfxDepthState& state);
    // write flag in the low byte, engine compare function in the high byte
    const DeviceDepthStateGLES* InternDepth(uint16_t packed);
    const DeviceStencilStateGLES* InternStencil(const GfxStencilState& state);
    const DeviceRasterStateGLES* InternRaster(const GfxRasterState& state);

    // The fixed objects and the first reset (device Init).
    void InitialState();
    // Texture units, program, stencil reference and sRGB forgotten; GL and the layer's cache put into the
    // start state for the current context; the default state objects current.
    void Reset(ContextRegistryGLES* registry);
};

// The state record of the device that runs (published by its Init), or null.
extern DeviceStateGLES* gDeviceStateGLES;

// Binds a GL texture on a unit through the layer and records it in the state record (when there is one).
void BindTextureUnitGLES(GLESApiLayer& api, DeviceStateGLES* state, uint32_t name, int dimension, int unit,
                         int samplerKind);
