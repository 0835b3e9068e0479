#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/FastPropertyName.h"

class GfxDevice;
class ShaderPropertySheet;
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceRasterState;
struct DeviceStencilState;

namespace ShadeForm
{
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

// A pass's render state: every value constant or bound to a property.
struct ShaderState
{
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
