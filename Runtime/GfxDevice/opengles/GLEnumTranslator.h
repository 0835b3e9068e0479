#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct GraphicsCaps;

// What a context cannot use; GL rejects it and the error check reports the call.
constexpr uint32_t kGLInvalidEnum = 0xbeefbeefu;

enum GLFormatFlags : uint32_t
{
    kGLFormatCompressed = 0x1,
    kGLFormatStopsAt4x4 = 0x2,
    kGLFormatImmutable = 0x4,
    kGLFormatDepth = 0x8,
    kGLFormatStencil = 0x10,
    kGLFormatFloat = 0x20,
    kGLFormatHalf = 0x40,
    kGLFormatInteger = 0x80,
};

struct GLFormatDesc
{
    uint32_t internalFormat;
    uint32_t externalFormat;
    uint32_t type;
    uint32_t flags;
    uint32_t swizzle;
    uint32_t blockSize;
};

constexpr int kGLFormatRowCount = 79;
constexpr uint32_t kGLNoFormatRow = 0xFFFFFFFFu;
constexpr int kTextureFormatCount = 62;
constexpr int kRenderTextureFormatCount = 23;

// The per-device translations: formats, targets, buffer targets, vertex types and label types depend on
// the context level and the caps. Built once the caps are known. Lookups of engine values range-check:
// a value out of range (from a damaged asset, say) gives row 0 or the invalid marker, never a read
// outside the tables.
class GLEnumTranslator
{
public:
    void Build(const GraphicsCaps& caps);

    const GLFormatDesc& GetFormatDesc(uint32_t row) const;
    uint32_t GetTextureFormatRow(int textureFormat, bool sRGB) const;
    const GLFormatDesc& GetTextureFormatDesc(int textureFormat, bool sRGB) const;
    uint32_t GetRenderTextureFormatRow(int renderTextureFormat, bool sRGB) const;
    uint32_t GetDepthFormatRow(int depthFormat) const;
    uint32_t GetTextureTarget(int dimension) const; // dimension 2-6
    uint32_t GetFramebufferTarget(int binding) const; // 0 draw, 1 read
    uint32_t GetBufferTarget(int kind) const;
    uint32_t GetVertexType(int componentFormat) const;
    uint32_t GetObjectLabelType(int kind) const;
    uint32_t GetRowForInternalFormat(uint32_t internalFormat) const;

    // The fields in the order they sit in one 594-value array.
    uint32_t framebufferTargets[2];
    uint32_t textureTargets[5];
    GLFormatDesc formats[kGLFormatRowCount];
    uint32_t textureFormatRows[kTextureFormatCount];
    uint32_t renderTextureFormatRows[kRenderTextureFormatCount];
    uint32_t depthFormatRows[3];
    uint32_t vertexTypes[5];
    uint32_t bufferTargets[10];
    uint32_t labelTypes[10];
};
static_assert(sizeof(GLEnumTranslator) == 594 * 4, "one array of 594 values");

uint32_t GetSRGBTwinRow(uint32_t row);

// The fixed translations; values out of range give kGLInvalidEnum.
uint32_t GetGLCompareFunction(int func);
uint32_t GetGLStencilOp(int op);
uint32_t GetGLBlendFactor(int factor);
uint32_t GetGLBlendOp(int op);
uint32_t GetGLShaderStage(int stage);
int GetShaderStageFromGL(uint32_t glStage); // kGLInvalidEnum (as int) when not a stage
uint32_t GetGLTopology(int topology);
uint32_t GetGLReadBuffer(int buffer);
uint32_t GetGLMinFilter(int mode, bool hasMips);
uint32_t GetGLMagFilter(int mode);
uint32_t GetGLWrapMode(int mode);
uint32_t GetGLClearMask(int mask);
uint32_t GetGLCapability(int capability);
uint32_t GetGLMemoryBarrier(int barrier);
uint32_t GetGLSRGBDecode(int mode);
uint32_t GetGLBufferUsage(int usage);
// The four GL sources (red, green, blue, alpha) of a swizzle pattern 0-8; out of range gives pattern 4.
const uint32_t* GetGLSwizzle(int pattern);

// Format row queries of the current layer's translator.
bool IsDepthStencilFormat(uint32_t row);
bool IsFloatFormat(uint32_t row);
bool IsIntegerFormat(uint32_t row);

// Engine blend and stencil records with their GL enums.
struct GfxBlendStateGLES
{
    GfxBlendState source;
    struct Target
    {
        uint16_t srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp, blendKind;
    };
    Target targets[kMaxRenderTargets];
    bool blendingEnabled;
};
struct GfxStencilStateGLES
{
    GfxStencilState source;
    uint16_t frontFunc, frontPass, frontFail, frontZFail;
    uint16_t backFunc, backPass, backFail, backZFail;
};
void ConvertBlendState(const GfxBlendState& state, GfxBlendStateGLES& out);
void ConvertStencilState(const GfxStencilState& state, GfxStencilStateGLES& out);
