/*
 * Turns a shader's stored form into the pass, state and program objects used at run time.
 * BuildParsedShader drives the work downwards through sub-shaders, passes, stage programs and
 * variants, and each level hands a null result up for its caller to skip or to act on. Two lists
 * are shared on the way: the dependency ids, which grow or are searched as other shaders are
 * looked up by name, and each pass's sorted property ids, which its state and its variants'
 * parameters both extend. Fallback and role dependencies are resolved last, once the shader's own
 * sub-shaders are in place.
 */
#include "Runtime/Materials/ShaderRuntimeBuild.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderProgramBlob.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/PPtr.h"

using namespace ShadeForm;

namespace
{
// A vertex input slot of a channel binding is its target minus this; targets 12-27.
constexpr int32_t kFirstVertexInputTarget = 12;
constexpr int32_t kLastVertexInputTarget = 27;
// Constant buffer sizes are rounded up to a multiple of this; the mask arithmetic in
// AddConstantBuffers needs it to stay a power of two.
constexpr uint32_t kConstantBufferAlignment = 16;

struct SpecialConstantBuffer
{
    const char* name;
    // Compared with the buffer's size after rounding, so a stored size of 12 still matches an
    // expected 16.
    int32_t expectedSize;
};
constexpr SpecialConstantBuffer kSpecialConstantBuffers[] = {
    {"TavixStereoGlobals", 1088},
    {"TavixStereoEyeIndex", 16},
    {"TavixDrawCallInfo", 16},
};
// Constant-buffer kinds of a layout.
constexpr int kConstantBufferOrdinary = 0;
constexpr int kConstantBufferInstancing = 1;
constexpr const char* kInstancingBufferPrefix = "TavixInstancing";
// Must equal the length of the prefix above, because the name test compares exactly this many
// characters.
constexpr size_t kInstancingBufferPrefixLength = 15;

// A name for log messages that copes with a null shader. The stored form's name wins when it is
// not empty. Except for the literal, the pointer belongs to the shader, so use it only while the
// shader and its name are unchanged.
const char* MessageName(const Shader* shader)
{
    if (shader == nullptr)
        return "<unknown shader>";
    const SerializedShader* stored = shader->GetParsedForm();
    if (stored != nullptr && !stored->m_Name.empty())
        return stored->m_Name.c_str();
    return shader->GetName();
}

int InstanceIDOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// Keeps the list ascending and free of duplicates, which lower_bound relies on: adding 5 to {3, 8}
// gives {3, 5, 8}, and adding it again changes nothing. A list that arrives unsorted would break
// both properties.
void AddSortedUnique(std::vector<int32_t>& list, int32_t id)
{
    auto at = std::lower_bound(list.begin(), list.end(), id);
    if (at == list.end() || *at != id)
        list.insert(at, id);
}

// A state value is either a constant or taken from a material property. When a property is named,
// the stored number is dropped and 0 is kept beside the property; otherwise the number is the
// value and the property stays invalid.
FloatValue Convert(const SerializedShaderFloatValue& stored)
{
    FloatValue value;
    value.property = stored.name;
    value.value = stored.name.IsValid() ? 0.0f : stored.val;
    return value;
}

void ConvertBlend(BlendValues& out, const SerializedShaderRTBlendState& stored)
{
    out.srcColor = Convert(stored.srcBlend);
    out.dstColor = Convert(stored.destBlend);
    out.srcAlpha = Convert(stored.srcBlendAlpha);
    out.dstAlpha = Convert(stored.destBlendAlpha);
    out.colorOp = Convert(stored.blendOp);
    out.alphaOp = Convert(stored.blendOpAlpha);
    out.writeMask = Convert(stored.colMask);
}

void ConvertStencil(StencilOperation& out, const SerializedStencilOp& stored)
{
    out.comparison = Convert(stored.comp);
    out.pass = Convert(stored.pass);
    out.fail = Convert(stored.fail);
    out.depthFail = Convert(stored.zFail);
}

// A missing tag counts as no match, whatever value is asked for.
bool HasTag(const ShaderTagMap& tags, int32_t tag, int32_t value)
{
    auto found = tags.find(tag);
    return found != tags.end() && found->second == value;
}

// Puts one declared property's default into the sheet. Property types outside the switch add
// nothing.
void SetDefaultProperty(ShaderPropertySheet& sheet, const SerializedProperty& property)
{
    FastPropertyName name;
    name.Init(property.m_Name.c_str());
    const uint32_t gamma = (property.m_Flags & kSerializedPropertyFlagGamma) != 0 ? kShaderPropSetGammaColor : 0u;
    const Vector4f vector(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2], property.m_DefValue[3]);
    switch (property.m_Type)
    {
    case kSerializedPropertyColor:
        // Colors get the gamma flag unconditionally, whereas vectors and floats get it only when
        // the property's own flags ask for it.
        sheet.SetVector(name, vector, kShaderPropSetGammaColor);
        break;
    case kSerializedPropertyVector:
        sheet.SetVector(name, vector, gamma);
        break;
    case kSerializedPropertyFloat:
    case kSerializedPropertyRange:
        sheet.SetFloat(name, gamma, property.m_DefValue[0]);
        break;
    case kSerializedPropertyTexture:
    {
        ShaderTextureDefaultInfo info;
        // The info borrows this string from the stored property, and the info itself is a local
        // that ends with the case.
        info.defaultTextureName = property.m_DefTexture.m_DefaultName.c_str();
        info.declaredDimension = property.m_DefTexture.m_TexDim;
        sheet.AddTextureProperty(name, &info);
        break;
    }
    default:
        break;
    }
}

// constantBuffer is the position AddConstantBuffer returned, or -1 for parameters outside any
// constant buffer. The same holds for AddMatrixParams.
void AddVectorParams(SubProgram& layout, const VectorParameter* params, size_t count, int constantBuffer,
                     std::vector<int32_t>& names)
{
    for (size_t i = 0; i < count; ++i)
        layout.AddVectorParam(params[i].m_Name.c_str(), params[i].m_Index, params[i].m_ArraySize, params[i].m_Type,
                              params[i].m_Dim, constantBuffer, &names);
}

void AddMatrixParams(SubProgram& layout, const MatrixParameter* params, size_t count, int constantBuffer,
                     std::vector<int32_t>& names)
{
    for (size_t i = 0; i < count; ++i)
        layout.AddMatrixParam(params[i].m_Name.c_str(), params[i].m_Index, params[i].m_ArraySize, params[i].m_Type,
                              params[i].m_RowCount, constantBuffer, &names);
}

void AddConstantBuffers(SubProgram& layout, const SerializedSubProgram& stored, std::vector<int32_t>& names,
                        const Shader* shader)
{
    for (size_t i = 0; i < stored.m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& buffer = stored.m_ConstantBuffers[i];
        // Rounds up to the next multiple of 16 and treats a negative size as 0: 20 becomes (20 +
        // 15) & ~15 = 32, while 32 stays 32.
        const int32_t size =
            static_cast<int32_t>((static_cast<uint32_t>(std::max(buffer.m_Size, 0)) + kConstantBufferAlignment - 1) &
                                 ~(kConstantBufferAlignment - 1));
        // Bindings are stored apart from the buffers and joined by name. The first match wins, and
        // -1 stays when no binding names this buffer.
        int32_t bindIndex = -1;
        for (const BufferBinding& binding : stored.m_ConstantBufferBindings)
        {
            if (binding.m_Name == buffer.m_Name)
            {
                bindIndex = binding.m_Index;
                break;
            }
        }
        // -1 means undecided. A special buffer of the expected size is settled as ordinary in the
        // loop; one of another size is reported and stays undecided, so the name test below
        // chooses its kind.
        int32_t kind = -1;
        for (const SpecialConstantBuffer& special : kSpecialConstantBuffers)
        {
            if (buffer.m_Name != special.name)
                continue;
            if (size == special.expectedSize)
                kind = kConstantBufferOrdinary;
            else
                WarningStringObject(Format("Expected size of %s constant buffer is %i, but found %i in shader '%s'. "
                                           "Stereo rendering may not work.",
                                           special.name, special.expectedSize, size, MessageName(shader)),
                                    InstanceIDOf(shader));
        }
        if (kind == -1)
        {
            // TavixDrawCallInfo gets this far only when its size was not the expected one. At 16
            // bytes it is already ordinary; at 32 it is warned about and becomes an instancing
            // buffer. A name shorter than the prefix compares unequal.
            const bool instancing = buffer.m_Name == "TavixDrawCallInfo" ||
                                    buffer.m_Name.compare(0, kInstancingBufferPrefixLength, kInstancingBufferPrefix) == 0;
            kind = instancing ? kConstantBufferInstancing : kConstantBufferOrdinary;
        }
        // The buffer has to be added before its parameters, since they refer to it by the returned
        // position.
        const int position = layout.AddConstantBuffer(buffer.m_Name.c_str(), size, bindIndex, kind);
        if (IsGfxDevicePresent())
            GetGfxDevice().UpdateConstantBuffer(ShaderPropertyID(buffer.m_Name.c_str()).index, size, nullptr);
        AddVectorParams(layout, buffer.m_VectorParams.data(), buffer.m_VectorParams.size(), position, names);
        AddMatrixParams(layout, buffer.m_MatrixParams.data(), buffer.m_MatrixParams.size(), position, names);
    }
}
} // namespace

// The answer depends on the type alone; the shader argument is ignored.
bool IsGpuProgramTypeUsable(int type, Shader*)
{
    return !IsGpuProgramTypeUnsupported(type);
}

// 1. Another tier's variant is skipped.
// 2. With a blob index: the blob entry replaces the record (parsed, then built recursively); a
//    missing or invalid entry is reported and the record itself is used.
// 3-11. The variant with its code, channel bindings, parameters, constant buffers, textures (at most
//    the device's units), random-write targets and buffers.
SubProgram* CreateSubProgramFromSerialized(const SerializedSubProgram& stored, std::vector<int32_t>& passProperties,
                                           Shader* shader)
{
    // Tiers 0 to 2 must equal the device's active tier. A larger value is not tied to a tier and
    // passes on all of them.
    if (stored.m_ShaderHardwareTier <= 2 && stored.m_ShaderHardwareTier != GetGraphicsCaps().activeTier)
        return nullptr;
    if (stored.m_BlobIndex != kNoProgramBlobIndex)
    {
        // Type 0 in a record leaves the decision to the blob entry, which carries its own type.
        // The source builder stores 0 because one record serves both the GLES and the Metal blob,
        // whose entries at the same index have different types.
        if (stored.m_GpuProgramType != 0 && !IsGpuProgramTypeUsable(stored.m_GpuProgramType, shader))
            return nullptr;
        // Without a shader the view is built over no bytes and is therefore invalid, which leads
        // to the missing-entry branch instead of a dereference.
        const dynamic_array<uint8_t>* blob = shader != nullptr ? &shader->GetProgramBlob() : nullptr;
        ProgramBlobView view(blob != nullptr ? blob->data() : nullptr, blob != nullptr ? blob->size() : 0);
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (view.IsValid() && stored.m_BlobIndex < view.GetEntryCount() && view.GetEntry(stored.m_BlobIndex, begin, end))
        {
            // Reading the type first avoids parsing a whole entry the device cannot run. A result
            // of 0 means the entry is too short or lacks the magic; it still goes to the parser,
            // whose null result leads to the warning.
            const uint32_t type = GetBinaryProgramType(begin, end);
            if (type != 0 && !IsGpuProgramTypeUsable(static_cast<int>(type), shader))
                return nullptr;
            // The parsed record takes the place of the stored one and passes through the same tier
            // and type checks. It is owned here and is freed once the nested call has returned.
            if (std::unique_ptr<SerializedSubProgram> parsed = ParseBinaryProgramEntry(begin, end))
                return CreateSubProgramFromSerialized(*parsed, passProperties, shader);
            WarningStringObject(Format("Failed to load GpuProgram from binary shader data in '%s'.", MessageName(shader)),
                                InstanceIDOf(shader));
        }
        else if (!IsGfxDevicePresent() || GetGfxDevice().GetRenderer() != kGfxRendererNull)
        {
            // A null renderer skips this message, so missing program data is not reported there.
            // With no device at all the message is still given, and the test order keeps
            // GetGfxDevice from being called.
            WarningStringObject(Format("Failed to find expected binary shader data in '%s'.", MessageName(shader)),
                                InstanceIDOf(shader));
        }
    }
    // Reached by records without a blob index and by those whose entry could not be used. In the
    // second case type 0 has not been checked yet, so it is tested here.
    if (!IsGpuProgramTypeUsable(stored.m_GpuProgramType, shader))
        return nullptr;

    SubProgram* variant = TAVIX_NEW(SubProgram, MemoryLabel::Shader, MessageName(shader), stored.m_GpuProgramType,
                                    stored.m_Code, &passProperties, stored.m_KeywordSet);
    for (const ShaderBindChannel& channel : stored.m_Channels.m_Channels)
    {
        // Source and target are both range-checked because the source indexes m_ChannelBindings.
        // Target 12 becomes input slot 0 and target 15 slot 3; channels outside either range are
        // ignored.
        if (channel.source >= 0 && channel.source < kVertexChannelBindingCount && channel.target >= kFirstVertexInputTarget &&
            channel.target <= kLastVertexInputTarget)
            variant->m_ChannelBindings[channel.source] = channel.target - kFirstVertexInputTarget;
    }
    // A source map of 0 is replaced by 1, so m_ChannelInfo is never zero for a built variant.
    variant->m_ChannelInfo = stored.m_Channels.m_SourceMap != 0 ? static_cast<int32_t>(stored.m_Channels.m_SourceMap) : 1;

    SubProgram& layout = *variant;
    // Parameters outside constant buffers go in first, with -1 as their buffer position. Every Add
    // call also receives passProperties, so the pass's list covers the parameters of its variants.
    AddVectorParams(layout, stored.m_VectorParams.data(), stored.m_VectorParams.size(), -1, passProperties);
    AddMatrixParams(layout, stored.m_MatrixParams.data(), stored.m_MatrixParams.size(), -1, passProperties);
    AddConstantBuffers(layout, stored, passProperties, shader);
    for (const TextureParameter& texture : stored.m_TextureParams)
        layout.AddTextureParam(texture.m_Name.c_str(), texture.m_Index, texture.m_SamplerIndex, texture.m_Dim, &passProperties);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The count is taken from the layout after the textures were added. Exceeding the limit
    // discards the variant, and the null result makes the caller leave it out of the program. The
    // random-write check below works the same way.
    if (static_cast<int>(layout.GetTextureParamCount()) > caps.maxTextureUnits)
    {
        LogMessageOnce(Format("Shader '%s' uses %d texture parameters, more than the %d supported by the current graphics device.",
                              MessageName(shader), static_cast<int>(layout.GetTextureParamCount()), caps.maxTextureUnits),
                       kLogModeWarning, InstanceIDOf(shader));
        // The variant has not been handed to a program yet, so this function still owns it and
        // must free it before returning.
        DeleteShadeFormSubProgram(variant);
        return nullptr;
    }
    for (const UAVParameter& uav : stored.m_UAVParams)
        layout.AddUAVParam(uav.m_Name.c_str(), uav.m_Index, uav.m_OriginalIndex, &passProperties);
    if (static_cast<int>(layout.GetUAVParamCount()) > caps.maxRandomWriteTargets)
    {
        LogMessageOnce(Format("Shader '%s' uses %d random write textures, more than the %d supported by the current graphics device.",
                              MessageName(shader), static_cast<int>(layout.GetUAVParamCount()), caps.maxRandomWriteTargets),
                       kLogModeWarning, InstanceIDOf(shader));
        DeleteShadeFormSubProgram(variant);
        return nullptr;
    }
    for (const BufferBinding& buffer : stored.m_BufferParams)
        layout.AddBufferParam(buffer.m_Name.c_str(), buffer.m_Index, &passProperties);
    // Closes the layout, so it has to come after the last parameter, texture, random-write target
    // and buffer has been added.
    layout.FinishParams();
    return variant;
}

// The number of stored records is only an upper bound for the variants, as each null result is
// skipped. A program is returned even when no record was usable.
Program* CreateProgramFromSerialized(const SerializedProgram& stored, int stage, int gpuProgramID,
                                     std::vector<int32_t>& passProperties, Shader* shader)
{
    Program* program = TAVIX_NEW(Program, MemoryLabel::Shader, static_cast<int>(stored.m_SubPrograms.size()), stage);
    program->SetGpuProgramID(gpuProgramID);
    bool first = true;
    for (const SerializedSubProgram& record : stored.m_SubPrograms)
    {
        SubProgram* variant = CreateSubProgramFromSerialized(record, passProperties, shader);
        if (variant == nullptr)
            continue;
        // Only the first usable variant gets its GPU program created here. Skipped records do not
        // clear the flag: if records 0 and 1 return null, record 2 is the one created now, and
        // later ones are added without it.
        if (first)
            variant->CreateGpuProgram();
        first = false;
        program->AddSubProgram(variant);
    }
    return program;
}

// Converts the stored render state, then prepares device states from the result. Of the properties
// that drive state values, only the stencil reference's is added to passProperties here.
void BuildShaderState(ShaderState& state, const SerializedShaderState& stored, std::vector<int32_t>& passProperties)
{
    state.cull = Convert(stored.culling);
    state.offsetUnits = Convert(stored.offsetUnits);
    state.offsetFactor = Convert(stored.offsetFactor);
    // A shadow caster drops the constant depth offset of factor 1 and units 1.
    if (state.offsetFactor.IsConstant(1.0f) && state.offsetUnits.IsConstant(1.0f) && !stored.m_Tags.tags.empty() &&
        HasTag(stored.m_Tags.tags, kShaderTagLightMode, kShaderTagShadowCaster))
    {
        state.offsetFactor.value = 0.0f;
        state.offsetUnits.value = 0.0f;
    }
    state.separateMRTBlend = stored.rtSeparateBlend ? 1 : 0;
    // Without separate blending only target 0 is converted, and separateMRTBlend records that. The
    // loop is bounded by both the stored and the runtime target counts, so neither array is
    // overrun.
    const int targets = stored.rtSeparateBlend ? kMaxSerializedBlendTargets : 1;
    for (int i = 0; i < targets && i < kMaxRenderTargets; ++i)
        ConvertBlend(state.blend[i], stored.rtBlend[i]);
    state.alphaToMask = Convert(stored.alphaToMask);
    state.depthTest = Convert(stored.zTest);
    state.depthWrite = Convert(stored.zWrite);
    state.stencilRef = Convert(stored.stencilRef);
    // Built-in properties are kept out of the list, as are constants, which have no valid
    // property.
    if (state.stencilRef.property.IsValid() && !state.stencilRef.property.IsBuiltin())
        AddSortedUnique(passProperties, state.stencilRef.property.index);
    state.stencilReadMask = Convert(stored.stencilReadMask);
    state.stencilWriteMask = Convert(stored.stencilWriteMask);
    ConvertStencil(state.stencilBoth, stored.stencilOp);
    ConvertStencil(state.stencilFront, stored.stencilOpFront);
    ConvertStencil(state.stencilBack, stored.stencilOpBack);
    // Comes last because it works from the state filled in above. Without a device or a shared
    // pass context this step is skipped and only the converted values remain.
    if (IsGfxDevicePresent() && g_SharedPassContext != nullptr)
        state.PrepareDeviceStates(GetGfxDevice(), 0, g_SharedPassContext->properties, g_SharedPassContext->properties);
}

// A grab pass has no render state or programs, and its tags come from the pass record itself,
// whereas a normal pass reads them from its state. An empty texture name leaves m_GrabTextureName
// as created.
Pass* BuildGrabPass(const SerializedPass& stored)
{
    Pass* pass = Pass::Create(kPassGrab);
    pass->m_Name = stored.m_Name;
    pass->m_Tags = stored.m_Tags.tags;
    if (!stored.m_TextureName.empty())
        pass->m_GrabTextureName.Init(stored.m_TextureName.c_str());
    return pass;
}

Pass* BuildNormalPass(const SerializedPass& stored, Shader* shader)
{
    const SerializedShaderState& state = stored.m_State;
    // G-buffer passes stay wherever the device offers deferred shading (the legacy path's flag is never set).
    if (!GetGraphicsCaps().deferredPathSupported)
    {
        // Runs before the pass is created, so returning null leaves nothing to free.
        // BuildSubShader then omits this pass and keeps the others.
        auto mode = state.m_Tags.tags.find(ShaderTagRegistry::GetOrAddTag("LightMode"));
        if (mode != state.m_Tags.tags.end() && mode->second == ShaderTagRegistry::GetOrAddTag("Deferred"))
            return nullptr;
    }
    Pass* pass = Pass::Create(kPassNormal);
    // The state and, further down, all stage programs extend the same m_PropertyIDs list, which is
    // how one sorted list describes the whole pass.
    BuildShaderState(pass->m_State, state, pass->m_PropertyIDs);
    pass->m_Tags = state.m_Tags.tags;
    // A pass with lighting on but no LightMode tag is marked as a Vertex pass; an explicit tag is
    // left alone.
    if (state.lighting && pass->m_Tags.count(kShaderTagLightMode) == 0)
        pass->m_Tags[kShaderTagLightMode] = kShaderTagVertex;
    pass->m_HasInstancingVariant = stored.m_HasInstancingVariant;
    pass->m_Name = state.m_Name;
    for (int stage = 0; stage < kShaderStageCount; ++stage)
    {
        // Bit n of the mask says whether stage n has a program. The shift binds tighter than the
        // &, so a mask of 3 builds stages 0 and 1 and skips the rest.
        if ((stored.m_ProgramMask >> stage & 1u) == 0)
            continue;
        Program* program = CreateProgramFromSerialized(stored.m_Programs[stage], stage, state.gpuProgramID, pass->m_PropertyIDs,
                                                       shader);
        pass->m_State.SetStageProgram(stage, program);
        // CreateProgramFromSerialized returned one reference that belongs to this function. It is
        // given up once the state has been handed the program, and the pointer must not be used
        // afterwards.
        program->Release();
    }
    // Has to wait until every stage's program is attached to the state.
    pass->m_State.RemoveUnsupportedVariants();
    return pass;
}

// Pass references ("shader name/pass name", split at the last '/') take the named passes of the
// other shader's first sub-shader; a reference that finds nothing drops the whole sub-shader.
SubShader* BuildSubShader(const SerializedSubShader& stored, std::vector<int32_t>& dependencies, bool baked, Shader* shader)
{
    SubShader* sub = TAVIX_NEW(SubShader, MemoryLabel::Shader);
    sub->m_Passes.reserve(stored.m_Passes.size());
    for (const SerializedPass& pass : stored.m_Passes)
    {
        if (pass.m_Type == kSerializedPassGrab)
        {
            sub->AppendPass(BuildGrabPass(pass));
        }
        else if (pass.m_Type == kSerializedPassNormal)
        {
            // A null normal pass is simply left out. If that happens to all passes the sub-shader
            // is still returned, with no passes; only a failed reference returns null.
            if (Pass* built = BuildNormalPass(pass, shader))
                sub->AppendPass(built);
        }
        else if (pass.m_Type == kSerializedPassUse)
        {
            const size_t slash = pass.m_UseName.rfind('/');
            // Remembered so that a failed reference can be recognised by the count alone, whether
            // the name was malformed, the shader was not found or no pass had that name.
            const int before = sub->GetPassCount();
            if (slash != core::string::npos && slash > 0)
            {
                // "Effects/Blur/Horizontal" splits into shader "Effects/Blur" and pass
                // "Horizontal". A name without a slash, or with its last slash at position 0, is
                // not looked up.
                const core::string shaderName = pass.m_UseName.substr(0, slash);
                const core::string passName = pass.m_UseName.substr(slash + 1);
                Shader* used = FindDependencyShader(shaderName, dependencies, baked);
                // A shader without a runtime form (the error shader missing) has nothing to offer.
                const ParsedShader* form = used != nullptr ? used->GetRuntimeForm() : nullptr;
                if (form != nullptr && form->GetSubShaderCount() > 0)
                    SubShader::AppendPassesNamed(form->GetSubShader(0), passName, *sub);
            }
            if (sub->GetPassCount() == before)
            {
                TAVIX_DELETE(sub, MemoryLabel::Shader);
                return nullptr;
            }
        }
    }
    sub->m_Tags = stored.m_Tags.tags;
    sub->m_LOD = stored.m_LOD;
    return sub;
}

ParsedShader* BuildParsedShader(const SerializedShader& stored, std::vector<int32_t>& dependencies, bool baked, Shader* shader)
{
    // A baked list is the input the lookups search, so it must survive. Otherwise the list is
    // output, and ids from an earlier build have to go before the lookups add new ones.
    if (!baked)
        dependencies.clear();
    ParsedShader* form = TAVIX_NEW(ParsedShader, MemoryLabel::Shader);
    // A shader that names itself as its fallback gets no fallback name in the runtime form.
    if (stored.m_FallbackName != stored.m_Name)
        form->m_FallbackName = stored.m_FallbackName;
    form->m_Name = stored.m_Name;
    form->m_CustomEditorName = stored.m_CustomEditorName;
    form->m_Dependencies.reserve(stored.m_Dependencies.size());
    for (const SerializedShaderDependency& dependency : stored.m_Dependencies)
        form->m_Dependencies.push_back({dependency.from, dependency.to});
    // The first label is for the allocation, the second is the constructor's argument.
    form->m_DefaultProperties = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
    for (const SerializedProperty& property : stored.m_PropInfo.m_Props)
        SetDefaultProperty(*form->m_DefaultProperties, property);
    for (const SerializedSubShader& sub : stored.m_SubShaders)
    {
        if (SubShader* built = BuildSubShader(sub, dependencies, baked, shader))
            form->m_SubShaders.push_back(built);
    }
    // Both calls receive the list the pass references have already used, so in a non-baked build
    // the ids those references found come first.
    form->ResolveFallback(stored, shader, dependencies, baked);
    form->ResolveDependencies(stored, dependencies, baked);
    return form;
}

Shader* FindDependencyShader(const core::string& name, std::vector<int32_t>& dependencies, bool baked)
{
    Shader* result = nullptr;
    if (baked)
    {
        // Null when the name has no legacy spelling, hence the check before strcmp.
        const char* legacy = GetLegacyShaderName(name.c_str());
        for (int32_t id : dependencies)
        {
            Shader* candidate = PPtr<Shader>(id);
            // Ids that do not resolve to a shader are skipped, so one absent dependency does not
            // hide the later ones. The first name match in list order wins.
            if (candidate == nullptr)
                continue;
            // Done before the name is read and before the caller asks for the runtime form. The
            // non-baked path does the same before returning its shader.
            if (candidate->NeedsRebuild())
                candidate->OnAfterLoad(kAfterLoadFromCopy);
            const core::string& candidateName = candidate->GetNameString();
            if (candidateName == name || (legacy != nullptr && std::strcmp(candidateName.c_str(), legacy) == 0))
            {
                result = candidate;
                break;
            }
        }
        return result;
    }
    result = ScriptMapper::FindShader(GetScriptMapper(), name);
    if (result == nullptr)
        return nullptr;
    if (result->NeedsRebuild())
        result->OnAfterLoad(kAfterLoadFromCopy);
    // Each id is recorded once, in the order of first lookup. This list is not sorted, which is
    // why a linear find is used here and not AddSortedUnique.
    if (std::find(dependencies.begin(), dependencies.end(), result->GetInstanceID()) == dependencies.end())
        dependencies.push_back(result->GetInstanceID());
    return result;
}
