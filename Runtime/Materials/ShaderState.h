#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Threads/SpinReadWriteLock.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/ShaderKeywords.h"

class GfxDevice;
class ShaderPropertySheet;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

class Shader;
struct ShaderPassContext;

namespace ShadeForm
{
class Program;
class SubProgram;
constexpr int kPassStageCount = 6; // 0 none, 1 vertex, 2 fragment, 3 geometry, 4 hull, 5 domain
constexpr int kPassStageVertex = 1;
constexpr int kPassStageFragment = 2;

// A render-state value: the constant, or (property not -1) the property's current float.
struct FloatValue
{
    float value = 0.0f;
    FastPropertyName property;

    // The value under the material, then the global properties.
    float Evaluate(const ShaderPropertySheet& material, const ShaderPropertySheet& context) const;
    bool IsConstant(float constant) const { return !property.IsValid() && value == constant; }
};

struct BlendValues
{
    FloatValue srcColor, dstColor, srcAlpha, dstAlpha, colorOp, alphaOp, writeMask;
};

struct StencilOperation
{
    FloatValue comparison{8.0f, {}};
    FloatValue pass, fail, depthFail;

    // Always pass, keep everything: the operation changes nothing.
    bool IsDefault() const
    {
        return comparison.IsConstant(8.0f) && pass.IsConstant(0.0f) && fail.IsConstant(0.0f) && depthFail.IsConstant(0.0f);
    }
};

// The descriptors a state evaluates to.
struct DeviceStateDescs
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
};

// The device state objects of one state key.
struct DeviceStateRecord
{
    int32_t key = 0;
    const DeviceBlendState* blend = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceStencilState* stencil = nullptr;
};

// A pass's programs and render state: every state value constant or bound to a property. The
// program half lives in ShadeFormPass.cpp.
struct ShaderState
{
    ShaderState() = default;
    ~ShaderState();
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    // Attaches a stage program (one reference taken); a program without variants marks the state
    // broken instead.
    void SetStageProgram(int stage, Program* program);
    // The variant of every stage for the context's keywords, retrying rejected variants and falling
    // back to the error shader's programs (the shader is then queued for repair).
    // False when nothing can be drawn: a fall-back without an error shader.
    bool SelectSubPrograms(const Shader* shader, SubProgram* out[kPassStageCount], const ShaderPassContext& context);
    void CollectUnsupportedKeywords(const Program& program);
    bool HasUnsupportedVariants() const;
    void RemoveUnsupportedVariants();

    Program* programs[kPassStageCount] = {};
    FloatValue stencilRef;
    bool broken = false;
    int32_t lightMode = 0;
    std::vector<ShaderKeywordSet> unsupportedKeywords;
    mutable SpinReadWriteLock unsupportedLock;

    BlendValues blend[kMaxRenderTargets];
    FloatValue alphaToMask;
    uint8_t separateMRTBlend = 0;
    FloatValue depthWrite, depthTest;
    FloatValue cull, offsetUnits, offsetFactor;
    FloatValue stencilReadMask{255.0f, {}};
    FloatValue stencilWriteMask{255.0f, {}};
    StencilOperation stencilBoth, stencilFront, stencilBack;

    // Filled by CollectStateProperties: the non-built-in properties the state reads, and whether
    // any of them is missing from the shader's defaults (so only global properties can supply it).
    std::vector<int32_t> stateProperties;
    bool readsGlobalProperties = false;
    std::vector<DeviceStateRecord> deviceStates;

    void CollectStateProperties(const ShaderPropertySheet& shaderDefaults, std::vector<int32_t>& shaderStateProperties);
    // The descriptors under the two sheets, clamped to the device's ranges.
    DeviceStateDescs EvaluateDeviceStates(const ShaderPropertySheet& material, const ShaderPropertySheet& context) const;
    void CreateDeviceStates(GfxDevice& device, const ShaderPropertySheet& material, const ShaderPropertySheet& context,
                            DeviceStateRecord& out) const;
    // Adds a record for the key unless one exists; true when added.
    bool PrepareDeviceStates(GfxDevice& device, int32_t key, const ShaderPropertySheet& material,
                             const ShaderPropertySheet& context);
    const DeviceStateRecord* FindDeviceStates(int32_t key) const;
};
} // namespace ShadeForm

// 0 for an empty list; else MurmurHash2A (seed 0x9747B28C) of the listed properties' float values.
int32_t ComputeStateKey(const std::vector<int32_t>& stateProperties, const ShaderPropertySheet& material,
                        const ShaderPropertySheet& context);
