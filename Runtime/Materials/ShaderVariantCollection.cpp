#include "Runtime/Materials/ShaderVariantCollection.h"

#include <cstring>

#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
// Position, normal, colour, uv0, uv1 and tangent: 60 bytes a vertex.
constexpr uint32_t kWarmUpChannelMask = 0x9F;
constexpr uint32_t kWarmUpVertexSize = 60;
constexpr uint32_t kWarmUpVertexCount = 3;
constexpr float kWarmUpNear = -1.0f;
constexpr float kWarmUpFar = 100.0f;

StaticMeshVertexFormat s_WarmUpFormat;
const bool s_WarmUpFormatRegistered = StaticMeshVertexFormat::Register(s_WarmUpFormat, kWarmUpChannelMask);

MeshVertexFormat* WarmUpVertexFormat()
{
    (void)s_WarmUpFormatRegistered;
    // Resolved at graphics start-up; a device made without it (tools, tests) resolves here.
    if (s_WarmUpFormat.format == nullptr)
        StaticMeshVertexFormat::ResolveAll();
    return s_WarmUpFormat.format;
}

// The first pass of the type in the first sub-shader within the LOD limit that has one; null when none.
ShadeForm::Pass* FindWarmUpPass(const ShadeForm::ParsedShader& form, int32_t passType, int& passIndex)
{
    const int maximumLOD = Shader::GetGlobalMaximumLOD();
    for (int s = 0; s < form.GetSubShaderCount(); ++s)
    {
        ShadeForm::SubShader& subShader = form.GetSubShader(s);
        if (subShader.m_LOD > maximumLOD)
            continue;
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShadeForm::Pass* pass = subShader.GetPass(p);
            if (ParseLightMode(pass->m_Tags).lightMode == passType)
            {
                passIndex = p;
                return pass;
            }
        }
    }
    return nullptr;
}

void WarmUpPass(ShadeForm::Pass& pass, int passIndex, Shader& shader, const ShaderKeywordSet& keywords, ShaderPassContext& context,
                const DynamicVBOChunkHandle& chunk, MeshVertexFormat* format)
{
    context.keywords = keywords;
    const ShaderPropertySheet* defaults = shader.GetRuntimeForm()->m_DefaultProperties;
    if (defaults == nullptr)
        return;
    ShadeForm::SubProgram* chosen[ShadeForm::kPassStageCount] = {};
    const int32_t* channels = ShadeForm::Pass::ApplyPass(&pass, 0, *defaults, context, &shader, passIndex, nullptr, chosen);
    if (channels == nullptr || format == nullptr)
        return;
    ChannelAssigns assigns;
    assigns.channelMask = static_cast<uint32_t>(*channels);
    VertexDeclaration* declaration = format->GetVertexDeclaration(assigns.channelMask, nullptr);
    GetGfxDevice().GetDynamicVBO().DrawChunk(chunk, assigns, kWarmUpChannelMask, declaration, nullptr, 0);
}
} // namespace

void ShaderVariantCollection::Add(const Shader* shader, const ShaderVariant& variant)
{
    const int32_t instanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    m_Shaders.try_emplace(instanceID, m_Shaders.get_allocator().GetLabel()).first->second.push_back(variant);
}

void ShaderVariantCollection::WarmUp()
{
    // 1-2. Once, and only with something to warm.
    if (m_WarmedUp)
        return;
    m_WarmedUp = true;
    if (m_Shaders.empty())
        return;

    // 3. Inside a frame, in a valid device state.
    GfxDevice& device = GetGfxDevice();
    bool beganFrame = false;
    if (!BeginFrameIfNeeded(device, beganFrame))
        return;

    // 4. A triangle of zeros: nothing to see, but every program and state is made.
    DynamicVBOChunkHandle chunk;
    bool haveChunk = false;
    if (device.GetRenderer() != kGfxRendererNull)
    {
        DynamicVBO& storage = device.GetDynamicVBO();
        if (storage.GetChunk(kWarmUpVertexSize, kWarmUpVertexCount, 0, kPrimitiveTriangles, &chunk))
        {
            std::memset(chunk.vertexData, 0, kWarmUpVertexSize * kWarmUpVertexCount);
            storage.ReleaseChunk(chunk, kWarmUpVertexCount, 0);
            haveChunk = true;
        }
    }

    if (haveChunk && g_SharedPassContext != nullptr)
    {
        // 5. Matrices saved (restored at the end of the scope, step 7), unit projection.
        DeviceMatrixStateSaver savedMatrices(device);
        SetUnitOrthoProjection(device, kWarmUpNear, kWarmUpFar);

        // 6. Each variant with the first pass of its type.
        ShaderPassContext context;
        ShaderPassContext::CopyFrom(context, *g_SharedPassContext);
        MeshVertexFormat* format = WarmUpVertexFormat();
        for (const auto& [instanceID, variants] : m_Shaders)
        {
            Shader* shader = PPtr<Shader>(instanceID);
            if (shader == nullptr || shader->GetRuntimeForm() == nullptr)
                continue;
            for (const ShaderVariant& variant : variants)
            {
                if (variant.passType > kMaxWarmUpPassType)
                    continue;
                int passIndex = 0;
                ShadeForm::Pass* pass = FindWarmUpPass(*shader->GetRuntimeForm(), variant.passType, passIndex);
                if (pass == nullptr || pass->m_State.broken)
                    continue;
                WarmUpPass(*pass, passIndex, *shader, variant.keywords, context, chunk, format);
            }
        }
    }

    // 7. The frame ends only when it was begun here.
    if (beganFrame)
        device.EndFrame();
}
