#pragma once

// A runtime pass: its programs and render state (ShadeForm::ShaderState, ShaderState.h) and the
// sequence that applies it to the device. Built by ShaderRuntimeBuild.cpp, shared by reference
// count among the sub-shaders that use it (pass references, fallback copies).
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Materials/ShadeFormProgram.h"
#include "Runtime/Materials/ShaderState.h"
#include "Runtime/Materials/ShaderTags.h"

class Shader;
class ShaderPropertySheet;
struct ShaderPassContext;

namespace ShadeForm
{
enum PassKind : int32_t
{
    kPassNormal = 0,
    kPassUse = 1, // resolved at load; never a runtime pass
    kPassGrab = 2,
};

class Pass
{
public:
    // Reference count 1, allocated under MemoryLabel::Shader (Create) and freed by the last Release.
    static Pass* Create(int kind);
    void Retain() { ++m_RefCount; }
    void Release();
    int32_t GetRefCount() const { return m_RefCount; }

    // The Part's sequence: count the call, choose the variants, hand programs and values to the
    // device, then blend, depth, raster and stencil. Returns the vertex variant's channel mask (null
    // without a vertex variant, for a grab pass and for other kinds). out: the six chosen variants.
    // grabTextures: the render loop's prepared grabs (a GrabPassMap), or null to grab directly.
    static const int32_t* ApplyPass(Pass* pass, int32_t stateKey, const ShaderPropertySheet& materialProperties,
                                    ShaderPassContext& context, const Shader* shader, int passIndex, const void* grabTextures,
                                    SubProgram* out[kPassStageCount]);
    // A hash of every value the pass's programs read for these keywords and sheets (per process run).
    static uint32_t ComputePropertyValuesHash(Pass* pass, const ShaderKeywordSet& keys,
                                              const ShaderPropertySheet& materialProperties, const ShaderPassContext& context);

    ShaderState m_State;
    core::string m_Name;
    int32_t m_Kind = kPassNormal;
    int32_t m_LightModeFlags = 0;
    ShaderTagMap m_Tags;
    FastPropertyName m_GrabTextureName;
    // Properties the state and programs read, sorted and unique.
    std::vector<int32_t> m_PropertyIDs;
    bool m_HasInstancingVariant = false;

    // Use Create and Release.
    explicit Pass(int kind) : m_Kind(kind) {}
    ~Pass();

private:
    int32_t m_RefCount = 1;
};

// Grab passes copy the camera's target, which the cameras own (a layer above): they install the two
// forms here. Unset, a grab pass grabs nothing. map is the render loop's prepared grabs.
struct GrabPassHandlers
{
    void (*apply)(int32_t nameId, ShaderPassContext& context) = nullptr;
    void (*applyPrepared)(int32_t nameId, ShaderPassContext& context, const void* map) = nullptr;
};
void SetGrabPassHandlers(const GrabPassHandlers& handlers);

// The runtime pass context's stencil reference: the constant or the property's value, truncated
// and clamped to 0-255 (NaN gives 0).
int StencilReferenceValue(const FloatValue& value, const ShaderPropertySheet& material, const ShaderPropertySheet& context);
} // namespace ShadeForm
