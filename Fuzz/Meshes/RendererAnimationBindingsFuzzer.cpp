// Every renderer animation binding on arbitrary attribute names: the first byte chooses an
// object-reference or a float curve and the value written; the rest is the name. Each binding
// generates its attribute, binds it against a target of its class (and against one of another
// class), and reads and writes through the bound record.
#include <cstdint>
#include <cstring>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/RectTransform.h"

namespace
{
constexpr int kBindingTypes[] = {20, 21, 22, 23, 26, 28, 29, 30};

Object* g_Targets[8] = {};
Object* g_Other = nullptr;
Material* g_Material = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    SkinnedMeshRenderer* skinned = NewObject<SkinnedMeshRenderer>();
    Mesh* mesh = NewObject<Mesh>();
    MeshBlendShapeChannel channel;
    channel.nameHash = 0x8E7B1A4Bu;
    mesh->GetBlendShapeData().channels.push_back(channel);
    skinned->SetSharedMesh(mesh);
    MeshRenderer* renderer = NewObject<MeshRenderer>();
    renderer->SetMaterialCount(2);
    g_Material = NewObject<Material>();
    g_Material->SetFloat(ShaderPropertyID("_Glossiness"), 0.5f);
    renderer->SetMaterial(g_Material, 1);
    Object* targets[8] = {skinned, renderer, renderer, NewObject<SpriteRenderer>(), renderer, NewObject<UI::RectTransform>(),
                          NewObject<LineRenderer>(), NewObject<TrailRenderer>()};
    std::memcpy(g_Targets, targets, sizeof(targets));
    g_Other = NewObject<Transform>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool pptr = (data[0] & 1) != 0;
    const float value = float(int(data[0]) - 128) * 0.5f;
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    for (int i = 0; i < 8; ++i)
    {
        IAnimationBinding* binding = GetAnimationBinding(kBindingTypes[i]);
        if (binding == nullptr)
            continue;
        // The name read as a serialized path too.
        binding->SerializedPathToAttribute(g_Targets[i], name.c_str());
        GenericBinding generic;
        generic.isPPtrCurve = pptr ? 1 : 0;
        if (!binding->GenerateBinding(name.c_str(), pptr, generic))
            continue;
        binding->PathFromAttribute(generic);
        binding->AttributeNameFromPath(generic);
        for (Object* target : {g_Targets[i], g_Other})
        {
            int32_t index = -1;
            if (binding->GetBindingType(target, generic, index) == -1)
                continue;
            const BoundProperty bound{index, target};
            if (pptr)
            {
                binding->GetPPtrValue(bound);
                binding->SetPPtrValue(bound, g_Material->GetInstanceID());
            }
            else
            {
                binding->SetFloatValue(bound, value);
                binding->GetFloatValue(bound);
            }
        }
    }
    return 0;
}
