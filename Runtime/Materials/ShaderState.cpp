/*
 * Turns a pass's render-state values into device state objects cached by key.
 * CollectStateProperties gathers the property ids the values depend on, ComputeStateKey hashes the
 * current floats of such a list, and PrepareDeviceStates evaluates the values and creates the
 * objects only when the state holds no record for that key. FindDeviceStates then reads the record
 * back. The key and the evaluation must use the same two sheets, because a record stores only its
 * key and not the values behind it.
 */
#include "Runtime/Materials/ShaderState.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Hash/MurmurHash.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
constexpr size_t kStackKeyValues = 500;

// Truncates toward zero and clamps; NaN and huge values from property data stay in range.
int ClampTruncate(float value, int low, int high)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also lands on
    // low. The cast below then only sees values inside the range; casting NaN or an oversized
    // float to int is undefined. With 0 to 8, 7.9 gives 7 and -3 gives 0.
    if (!(value > static_cast<float>(low)))
        return low;
    if (value >= static_cast<float>(high))
        return high;
    return static_cast<int>(value);
}

int32_t TruncateToInt32(float value)
{
    if (std::isnan(value))
        return 0;
    // As a float the limit rounds up to 2147483648, the first value that does not fit, so >= is
    // needed. The next float below it, 2147483520, converts normally.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Keeps first-seen order. ComputeStateKey hashes values in list order, so a different order would
// give different keys.
void AddUnique(std::vector<int32_t>& list, int32_t id)
{
    if (std::find(list.begin(), list.end(), id) == list.end())
        list.push_back(id);
}

// A default operation leaves the face's fields as they were. Both faces share one enable, so
// either of them can turn the stencil on. IsDefault accepts constants only: an operation bound to
// a property enables the stencil even while the property evaluates to the default.
void ApplyStencilFace(const ShadeForm::StencilOperation& op, const ShaderPropertySheet& material,
                      const ShaderPropertySheet& context, uint8_t& func, uint8_t& pass, uint8_t& fail, uint8_t& zfail,
                      uint8_t& enable)
{
    if (op.IsDefault())
        return;
    func = static_cast<uint8_t>(ClampTruncate(op.comparison.Evaluate(material, context), 0, 8));
    pass = static_cast<uint8_t>(ClampTruncate(op.pass.Evaluate(material, context), 0, 7));
    fail = static_cast<uint8_t>(ClampTruncate(op.fail.Evaluate(material, context), 0, 7));
    zfail = static_cast<uint8_t>(ClampTruncate(op.depthFail.Evaluate(material, context), 0, 7));
    enable = 1;
}
} // namespace

namespace ShadeForm
{
float FloatValue::Evaluate(const ShaderPropertySheet& material, const ShaderPropertySheet& context) const
{
    if (!property.IsValid())
        return value;
    uint64_t location = kShaderLocationStart;
    return *LookupShaderFloat(material, context, property, location).value;
}

// Rebuilds this state's own list but only appends to shaderStateProperties, so a caller can pass
// one list through several states and end up with their union, without duplicates.
void ShaderState::CollectStateProperties(const ShaderPropertySheet& shaderDefaults,
                                         std::vector<int32_t>& shaderStateProperties)
{
    stateProperties.clear();
    readsGlobalProperties = false;
    auto consider = [&](const FloatValue& v) {
        if (!v.property.IsValid() || v.property.IsBuiltin())
            return;
        AddUnique(stateProperties, v.property.index);
        if (!shaderDefaults.HasProperty(v.property))
            readsGlobalProperties = true;
    };
    // Must choose the same targets as EvaluateDeviceStates. Otherwise properties of unread blend
    // entries would split the key, or properties that are read would be missing from it.
    const int targets = separateMRTBlend ? kMaxRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
    {
        const BlendValues& b = blend[i];
        for (const FloatValue* v : {&b.srcColor, &b.dstColor, &b.srcAlpha, &b.dstAlpha, &b.writeMask, &b.colorOp, &b.alphaOp})
            consider(*v);
    }
    // stencilRef is left out because EvaluateDeviceStates does not read it, so it has no effect on
    // the descriptors.
    for (const FloatValue* v : {&alphaToMask, &depthWrite, &depthTest, &cull, &offsetUnits, &offsetFactor,
                                &stencilReadMask, &stencilWriteMask})
        consider(*v);
    for (const StencilOperation* op : {&stencilBoth, &stencilFront, &stencilBack})
    {
        for (const FloatValue* v : {&op->comparison, &op->pass, &op->fail, &op->depthFail})
            consider(*v);
    }
    for (int32_t id : stateProperties)
        AddUnique(shaderStateProperties, id);
}

DeviceStateDescs ShaderState::EvaluateDeviceStates(const ShaderPropertySheet& material,
                                                   const ShaderPropertySheet& context) const
{
    DeviceStateDescs out;
    // 1. Blend: target 0, or every target when each has its own entry.
    out.blend.flags = separateMRTBlend ? GfxBlendState::kSeparateMRTBlend : 0;
    // Without separate blending only entry 0 is written; the other targets keep the values
    // GfxBlendState starts with.
    const int targets = separateMRTBlend ? kMaxRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
    {
        const BlendValues& b = blend[i];
        RenderTargetBlendState& rt = out.blend.renderTargets[i];
        // The clamp has to come before the narrowing to a byte: 258 becomes 10 here, where a bare
        // conversion would wrap it to 2.
        rt.srcBlend = static_cast<uint8_t>(ClampTruncate(b.srcColor.Evaluate(material, context), 0, 10));
        rt.dstBlend = static_cast<uint8_t>(ClampTruncate(b.dstColor.Evaluate(material, context), 0, 10));
        rt.srcBlendAlpha = static_cast<uint8_t>(ClampTruncate(b.srcAlpha.Evaluate(material, context), 0, 10));
        rt.dstBlendAlpha = static_cast<uint8_t>(ClampTruncate(b.dstAlpha.Evaluate(material, context), 0, 10));
        rt.blendOp = static_cast<uint8_t>(ClampTruncate(b.colorOp.Evaluate(material, context), 0, 35));
        rt.blendOpAlpha = static_cast<uint8_t>(ClampTruncate(b.alphaOp.Evaluate(material, context), 0, 35));
        rt.writeMask = static_cast<uint8_t>(ClampTruncate(b.writeMask.Evaluate(material, context), 0, 15));
    }
    // Any non-zero value counts, 0.5 included. The OR preserves the separate-blend flag set
    // earlier.
    if (alphaToMask.Evaluate(material, context) != 0.0f)
        out.blend.flags |= 2u;

    // 2. Depth.
    out.depth.depthWrite = depthWrite.Evaluate(material, context) != 0.0f ? 1 : 0;
    out.depth.depthFunc = static_cast<uint8_t>(ClampTruncate(depthTest.Evaluate(material, context), 0, 8));

    // 3. Raster.
    out.raster.cullMode = ClampTruncate(cull.Evaluate(material, context), 0, 2);
    // The constant bias is an integer, so 1.9 becomes 1 and -1.9 becomes -1, while the slope
    // factor stays a float.
    out.raster.depthBias = TruncateToInt32(offsetUnits.Evaluate(material, context));
    out.raster.slopeScaledDepthBias = offsetFactor.Evaluate(material, context);

    // 4. Stencil: the both-faces operation replaces the face(s) the cull mode leaves visible.
    GfxStencilState& s = out.stencil;
    // Masks keep their low eight bits instead of being clamped: 255 stays 255, -1 also gives 255,
    // and 256 gives 0.
    s.readMask = static_cast<uint8_t>(TruncateToInt32(stencilReadMask.Evaluate(material, context)) & 0xFF);
    s.writeMask = static_cast<uint8_t>(TruncateToInt32(stencilWriteMask.Evaluate(material, context)) & 0xFF);
    const StencilOperation* front = &stencilFront;
    const StencilOperation* back = &stencilBack;
    // Depends on the cull mode evaluated in step 3, so raster has to come first. With front faces
    // culled, stencilBoth replaces only the back operation and stencilFront still fills the front
    // fields; with culling off it replaces both.
    if (!stencilBoth.IsDefault())
    {
        switch (out.raster.cullMode)
        {
        case kCullOff:
            front = back = &stencilBoth;
            break;
        case kCullFront:
            back = &stencilBoth;
            break;
        default:
            front = &stencilBoth;
            break;
        }
    }
    ApplyStencilFace(*front, material, context, s.stencilFuncFront, s.stencilPassOpFront, s.stencilFailOpFront,
                     s.stencilZFailOpFront, s.stencilEnable);
    ApplyStencilFace(*back, material, context, s.stencilFuncBack, s.stencilPassOpBack, s.stencilFailOpBack,
                     s.stencilZFailOpBack, s.stencilEnable);
    return out;
}

// Fills the four object pointers but not out.key, which PrepareDeviceStates sets afterwards.
void ShaderState::CreateDeviceStates(GfxDevice& device, const ShaderPropertySheet& material,
                                     const ShaderPropertySheet& context, DeviceStateRecord& out) const
{
    const DeviceStateDescs descs = EvaluateDeviceStates(material, context);
    out.blend = device.CreateBlendState(descs.blend);
    out.depth = device.CreateDepthState(descs.depth);
    out.raster = device.CreateRasterState(descs.raster);
    out.stencil = device.CreateStencilState(descs.stencil);
}

// An existing record is kept without comparing values, so equal keys are taken to mean equal
// state. Adding a record may reallocate deviceStates, which invalidates pointers returned earlier
// by FindDeviceStates.
bool ShaderState::PrepareDeviceStates(GfxDevice& device, int32_t key, const ShaderPropertySheet& material,
                                      const ShaderPropertySheet& context)
{
    if (FindDeviceStates(key) != nullptr)
        return false;
    DeviceStateRecord record;
    CreateDeviceStates(device, material, context, record);
    record.key = key;
    deviceStates.push_back(record);
    return true;
}

// The result points into deviceStates, so use it before another record is added. Null means the
// key has not been prepared yet.
const DeviceStateRecord* ShaderState::FindDeviceStates(int32_t key) const
{
    for (const DeviceStateRecord& record : deviceStates)
    {
        if (record.key == key)
            return &record;
    }
    return nullptr;
}
} // namespace ShadeForm

// Hashes the raw bytes of the floats in list order. Values that compare equal but differ in bits,
// such as 0.0 and -0.0, are therefore different input to the hash.
int32_t ComputeStateKey(const std::vector<int32_t>& stateProperties, const ShaderPropertySheet& material,
                        const ShaderPropertySheet& context)
{
    if (stateProperties.empty())
        return 0;
    const size_t count = stateProperties.size();
    float stackValues[kStackKeyValues];
    // Up to 499 values fit the stack path; a list of exactly 500 already takes the temporary
    // allocation.
    float* values = count < kStackKeyValues
                        ? stackValues
                        : static_cast<float*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, count * sizeof(float)));
    for (size_t i = 0; i < count; ++i)
    {
        uint64_t location = kShaderLocationStart;
        values[i] = *LookupShaderFloat(material, context, FastPropertyName(stateProperties[i]), location).value;
    }
    const uint32_t key = MurmurHash2A(values, static_cast<int>(count * sizeof(float)), kShaderPropertySheetMurmurSeed);
    // The pointer comparison tells which buffer was used, so only the allocated one is freed.
    if (values != stackValues)
        TAVIX_FREE(MemoryLabel::TempAlloc, values);
    return static_cast<int32_t>(key);
}
