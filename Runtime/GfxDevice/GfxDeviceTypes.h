#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/DrawBuffersRange.h"
#include "Runtime/Objects/ListNode.h"

// The records that cross the device interface. Records copied into the threaded command stream keep
// their byte layout (static_asserts below); reserved bytes stay zero because descriptions are
// compared and hashed bytewise.

// One device texture; 0 is none. Handed out by GfxDevice::CreateTextureID, never reused in a run.
using TextureID = uint32_t;
constexpr TextureID kTextureIDNone = 0;
// One compute buffer; handed out by GfxDevice::CreateComputeBufferID, first value 1.
using ComputeBufferID = uint32_t;

// A pass carries one program per stage.
constexpr int kShaderStageCount = 6;
constexpr int kMaxRenderTargets = 8;
constexpr int kMaxRandomWriteTargets = 8;

enum BlendFactor : uint8_t
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendSrcAlpha = 5,
    kBlendOneMinusSrcColor = 6,
    kBlendDstAlpha = 7,
    kBlendOneMinusDstAlpha = 8,
    kBlendSrcAlphaSaturate = 9,
    kBlendOneMinusSrcAlpha = 10,
};

// 5-20 are logical operations, 21-35 the advanced blend equations.
enum BlendOp : uint8_t
{
    kBlendOpAdd = 0,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMax = 4,
    kBlendOpLogicalFirst = 5,
    kBlendOpLogicalLast = 20,
    kBlendOpMultiply = 21,
    kBlendOpScreen = 22,
    kBlendOpOverlay = 23,
    kBlendOpDarken = 24,
    kBlendOpLighten = 25,
    kBlendOpColorDodge = 26,
    kBlendOpColorBurn = 27,
    kBlendOpHardLight = 28,
    kBlendOpSoftLight = 29,
    kBlendOpDifference = 30,
    kBlendOpExclusion = 31,
    kBlendOpHSLHue = 32,
    kBlendOpHSLSaturation = 33,
    kBlendOpHSLColor = 34,
    kBlendOpHSLLuminosity = 35,
};

// Disabled behaves as always.
enum CompareFunction : uint8_t
{
    kFuncDisabled = 0,
    kFuncNever = 1,
    kFuncLess = 2,
    kFuncEqual = 3,
    kFuncLEqual = 4,
    kFuncGreater = 5,
    kFuncNotEqual = 6,
    kFuncGEqual = 7,
    kFuncAlways = 8,
};

enum StencilOp : uint8_t
{
    kStencilOpKeep = 0,
    kStencilOpZero = 1,
    kStencilOpReplace = 2,
    kStencilOpIncrSat = 3,
    kStencilOpDecrSat = 4,
    kStencilOpInvert = 5,
    kStencilOpIncrWrap = 6,
    kStencilOpDecrWrap = 7,
};

enum GfxClearFlags : uint32_t
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Flags of a renderer's transform.
enum TransformType : uint32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
    kOddNegativeScaleTransform = 4, // inverts the winding of the object's faces
};

enum GfxPrimitiveType : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Primitives drawn from count vertices or indices; quads count as two triangles each. Unknown
// topologies and counts too small for one primitive count 0.
uint32_t GetPrimitiveCount(uint32_t count, GfxPrimitiveType topology);

enum ColorWriteMask : uint8_t
{
    kColorWriteA = 1,
    kColorWriteB = 2,
    kColorWriteG = 4,
    kColorWriteR = 8,
    kColorWriteAll = 15,
};

struct RenderTargetBlendState
{
    uint8_t writeMask = kColorWriteAll;
    uint8_t srcBlend = kBlendOne;
    uint8_t dstBlend = kBlendZero;
    uint8_t srcBlendAlpha = kBlendOne;
    uint8_t dstBlendAlpha = kBlendZero;
    uint8_t blendOp = kBlendOpAdd;
    uint8_t blendOpAlpha = kBlendOpAdd;
    uint8_t reserved = 0;
};

struct GfxBlendState
{
    static constexpr uint32_t kSeparateMRTBlend = 1; // each render target uses its own entry

    RenderTargetBlendState renderTargets[kMaxRenderTargets];
    uint32_t flags = 0;
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = kFuncLEqual;
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    uint8_t reserved = 0;
    uint8_t stencilFuncFront = kFuncAlways;
    uint8_t stencilPassOpFront = kStencilOpKeep;
    uint8_t stencilFailOpFront = kStencilOpKeep;
    uint8_t stencilZFailOpFront = kStencilOpKeep;
    uint8_t stencilFuncBack = kFuncAlways;
    uint8_t stencilPassOpBack = kStencilOpKeep;
    uint8_t stencilFailOpBack = kStencilOpKeep;
    uint8_t stencilZFailOpBack = kStencilOpKeep;
};

enum CullMode : int32_t
{
    kCullUnknown = -1, // as a forced cull mode: none forced
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};

struct GfxRasterState
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};

static_assert(sizeof(RenderTargetBlendState) == 8 && sizeof(GfxBlendState) == 68, "blend description layout");
static_assert(sizeof(GfxDepthState) == 2 && sizeof(GfxStencilState) == 12 && sizeof(GfxRasterState) == 12,
              "state description layouts");

// The device-owned state objects: the description first, the back-end's translated form after it
// (back-ends derive). Cached by description for the device's lifetime; callers never free them.
struct DeviceBlendState
{
    GfxBlendState sourceState;
};
struct DeviceDepthState
{
    GfxDepthState sourceState;
};
struct DeviceStencilState
{
    GfxStencilState sourceState;
};
struct DeviceRasterState
{
    GfxRasterState sourceState;
};

// Render-surface flags the back-ends read; the other bits belong to the texture code.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceFullMipChain = 0x02,
    kSurfaceSRGB = 0x04,
    kSurfaceAutoMips = 0x80,       // mips made at the end of every pass into the surface
    kSurfaceNoNativeStorage = 0x40, // platform creation failed or none was asked for
};

// A colour or depth render surface. The device allocates it in its own size (RenderSurfaceStructSize);
// the back-end's data follows these shared fields.
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth; // colour: slices of a volume texture; depth: 2 for dimension 5, else 1
    int32_t samples;
    uint32_t flags;
    int32_t dim; // the engine's texture dimension
    uint8_t loadAction;
    uint8_t storeAction;
    uint8_t colorSurface; // 1 colour, 0 depth
    uint8_t backBuffer;   // belongs to the display; never destroyed through DestroyRenderSurface
};
static_assert(sizeof(RenderSurfaceBase) == 32, "shared surface fields");

// Points at a surface record; for the threaded client at the client's record, whose real counterpart
// GetRealRenderSurface finds.
using RenderSurfaceHandle = RenderSurfaceBase*;

struct GfxRenderTargetSetup
{
    static constexpr uint8_t kFlagForceSet = 0x10; // rebind even an identical setup

    RenderSurfaceHandle color[kMaxRenderTargets];
    RenderSurfaceHandle depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace; // -1 none
    int32_t depthSlice;
    uint8_t flags;
    uint8_t colorLoadAction[kMaxRenderTargets];
    uint8_t colorStoreAction[kMaxRenderTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;
};
static_assert(sizeof(GfxRenderTargetSetup) == 112, "the client copies the setup whole into its stream");

enum GfxBufferTarget : int32_t
{
    kGfxBufferTargetVertex = 0,
    kGfxBufferTargetIndex = 1,
};

// A device vertex or index buffer, linked into the device's list of its kind. Back-ends derive and add
// their native data; only the device that made it deletes it (DeleteBuffer).
class GfxBuffer
{
public:
    explicit GfxBuffer(GfxBufferTarget target) : m_Target(target) {}
    virtual ~GfxBuffer() = default;
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    GfxBufferTarget GetTarget() const { return m_Target; }
    int32_t GetUsageMode() const { return m_UsageMode; }
    int32_t GetDataKind() const { return m_DataKind; }
    size_t GetBufferSize() const { return m_BufferSize; }
    void SetUsageMode(int32_t mode) { m_UsageMode = mode; }
    void SetDataKind(int32_t kind) { m_DataKind = kind; }
    void SetBufferSize(size_t size) { m_BufferSize = size; }

    ListElement& GetListElement() { return m_ListElement; }

private:
    ListElement m_ListElement;
    GfxBufferTarget m_Target;
    int32_t m_UsageMode = 0;
    int32_t m_DataKind = 0;
    size_t m_BufferSize = 0;
};

struct VertexStreamSource
{
    GfxBuffer* buffer;
    uint32_t stride;
};

// One texture bound for drawing; 12 bytes in the command stream.
struct TextureBinding
{
    int32_t bindingIndex;
    int32_t samplerIndex;
    TextureID texture;
};
static_assert(sizeof(TextureBinding) == 12, "stream layout of a texture binding");

// What a sparse texture offers; empty (all zero) when the device has no sparse textures.
struct SparseTextureInfo
{
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};

// A back-end's native object handed to native code (a GL name or a native pointer).
using NativeHandle = void*;

// Renderer ids of a device.
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4, // no supported rendering API
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};
