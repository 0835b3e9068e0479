/*
 * Draws mesh renderers through the meta passes of their shaders, so that albedo or emission ends
 * up in the bound target. DrawMetaPass first writes the controls shared by the whole draw into the
 * shared pass context, then walks the entries and picks a pass for every material slot, with the
 * default material as fallback. Renderers and meshes are looked up by instance ID on each call, so
 * an entry whose object is gone is skipped. The emission tests decide which materials take part
 * when only emission is drawn.
 */
#include "Runtime/GI/Realtime/GIMetaPass.h"

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/GI/GISettings.h"
#include "Runtime/Textures/ImmediateDrawing.h"

namespace
{
constexpr float kMaxOutputValue = 0.97f;
constexpr int kColorSpaceLinear = 1;
constexpr uint32_t kLightmapFlagRealtimeEmissive = 1;
constexpr uint32_t kLightmapFlagBakedEmissive = 2;
constexpr uint32_t kLightmapFlagEmissiveNone = 4;

FastPropertyName s_OneOverOutputBoost;
FastPropertyName s_MaxOutputValue;
FastPropertyName s_UseLinearSpace;

struct MetaPassNames
{
    MetaPassNames() { InitializeMetaPassPropertyNames(); }
};
// Fills the three names above during static initialisation. It has to stay below them: objects of
// one source file are constructed in order of definition, so Init would otherwise run on names
// that are not constructed yet.
MetaPassNames s_MetaPassNames;
} // namespace

void InitializeMetaPassPropertyNames()
{
    s_OneOverOutputBoost.Init("tavix_OneOverOutputBoost");
    s_MaxOutputValue.Init("tavix_MaxOutputValue");
    s_UseLinearSpace.Init("tavix_UseLinearSpace");
}

int FindMetaPassIndex(const Material* material)
{
    // Each step passes null on, so a missing material, shader, parsed form or sub-shader ends in
    // the same -1.
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const ShadeForm::ParsedShader* parsed = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    const ShadeForm::SubShader* sub = parsed != nullptr ? parsed->GetActiveSubShader() : nullptr;
    if (sub == nullptr)
        return -1;
    for (int i = sub->GetPassCount() - 1; i >= 0; --i)
    {
        const ShadeForm::Pass* pass = sub->GetPass(i);
        if (pass != nullptr && ParseLightMode(pass->m_Tags).lightMode == kShaderLightModeMeta)
            return i;
    }
    return -1;
}

// Masks with 1 | 4 = 5 and wants exactly 1, so the none bit overrides the realtime bit: flags 1
// and 3 pass, flags 0 and 5 do not.
bool IsRealtimeEmissive(const Material* material)
{
    return material != nullptr &&
           (material->GetLightmapFlags() & (kLightmapFlagRealtimeEmissive | kLightmapFlagEmissiveNone)) == kLightmapFlagRealtimeEmissive;
}

// Masks with 2 | 4 = 6 and wants exactly 2: flags 2 and 3 pass, flags 6 do not. Flags 3 satisfy
// both emission tests.
bool IsBakedEmissive(const Material* material)
{
    return material != nullptr &&
           (material->GetLightmapFlags() & (kLightmapFlagBakedEmissive | kLightmapFlagEmissiveNone)) == kLightmapFlagBakedEmissive;
}

void DrawMetaPass(unsigned flags, const dynamic_array<GIRendererEntry>& entries, int mode)
{
    if (g_SharedPassContext == nullptr)
        return;
    ShaderPassContext& context = *g_SharedPassContext;
    GfxDevice& device = GetGfxDevice();
    Material* defaultMaterial = Material::GetDefaultMaterial();
    const int defaultPass = FindMetaPassIndex(defaultMaterial);
    FastPropertyName vertexControl;
    vertexControl.Init("tavix_MetaVertexControl");
    FastPropertyName fragmentControl;
    fragmentControl.Init("tavix_MetaFragmentControl");
    context.properties.SetVector(vertexControl, (flags & kMetaPassVertexControl) != 0 ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0), 0);
    // Albedo mode turns the albedo lane on even without the flag: flags 0 in mode 0 give albedo 1,
    // while flags 2 in mode 1 give albedo 0 and emission 1.
    const float albedo = ((flags & kMetaPassAlbedo) != 0 || mode == kMetaPassModeAlbedo) ? 1.0f : 0.0f;
    const float emission = (flags & (kMetaPassRealtimeEmission | kMetaPassBakedEmission)) != 0 ? 1.0f : 0.0f;
    context.properties.SetVector(fragmentControl, Vector4f(albedo, emission, 0, 0), 0);
    context.properties.SetFloat(s_OneOverOutputBoost, 0, 1.0f / GetGISettings().m_AlbedoBoost);
    context.properties.SetFloat(s_MaxOutputValue, 0, kMaxOutputValue);
    context.properties.SetFloat(s_UseLinearSpace, 0, GetActiveColorSpace() == kColorSpaceLinear ? 1.0f : 0.0f);
    // -1 marks a vector without an index; the loop below writes only those with an index of 0 or
    // more.
    int lightmapST = -1, dynamicLightmapST = -1;
    FindBuiltinVector("tavix_LightmapST", &lightmapST);
    FindBuiltinVector("tavix_DynamicLightmapST", &dynamicLightmapST);
    for (const GIRendererEntry& entry : entries)
    {
        Object* object = FindRegisteredObject(entry.instanceID);
        if (object == nullptr || object->GetType() != TypeOf<MeshRenderer>())
            continue;
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(object);
        Mesh* mesh = dynamic_cast<Mesh*>(FindRegisteredObject(renderer.GetSharedMeshID()));
        Mesh* additional = renderer.GetAdditionalVertexStreams();
        const int count = renderer.GetMaterialCount();
        if (mesh == nullptr || count == 0)
            continue;
        // Both lightmap vectors get the entry's scale and offset, so the mesh lands in the same
        // rectangle whichever of the two the shader reads.
        const Vector4f st(entry.uvScaleOffset[0], entry.uvScaleOffset[1], entry.uvScaleOffset[2], entry.uvScaleOffset[3]);
        if (lightmapST >= 0)
            device.SetBuiltinVector(lightmapST, st);
        if (dynamicLightmapST >= 0)
            device.SetBuiltinVector(dynamicLightmapST, st);
        const ShaderPropertySheet* custom = renderer.GetRendererData().m_CustomProperties;
        for (int i = 0; i < count; ++i)
        {
            Material* tried = renderer.GetMaterial(i);
            Material* material = tried;
            int pass = FindMetaPassIndex(material);
            if (material == nullptr || pass == -1)
            {
                material = defaultMaterial;
                pass = defaultPass;
            }
            if (material == nullptr || pass == -1)
            {
                ConsolePrintf("GI: material '%s' does not have Meta pass, and could not find default material. Object '%s' will "
                              "not be affecting GI.\n",
                              tried != nullptr ? tried->GetName() : "N/A", renderer.GetName());
                continue;
            }
            // This test comes after the fallback, so a material without a meta pass is judged by
            // the default material's emission flags, not by its own.
            if (mode == kMetaPassModeEmission && !(((flags & kMetaPassRealtimeEmission) != 0 && IsRealtimeEmissive(material)) ||
                                                   ((flags & kMetaPassBakedEmission) != 0 && IsBakedEmissive(material))))
                continue;
            const int32_t* channelMask = material->SetPass(pass, context);
            if (channelMask == nullptr)
                continue;
            // The renderer's own properties are applied after SetPass, so that they act on the
            // pass just set; they are applied again for each material slot.
            if (custom != nullptr)
                device.ApplySharedShaderProperties(custom);
            ChannelAssigns channels;
            channels.channelMask = static_cast<uint32_t>(*channelMask);
            DrawMeshSubset(channels, *mesh, renderer.GetSubsetIndex(i), additional);
        }
    }
}
