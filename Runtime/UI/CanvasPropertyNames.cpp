#include "Runtime/UI/CanvasPropertyNames.h"

#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
CanvasPropertyNames s_Names;
FastPropertyName s_GUIZTestMode;
// The caches hold instance ids: a material destroyed with all objects (engine teardown, tests) is made
// anew rather than handed out dangling.
int32_t s_DefaultCanvasMaterial = 0;
int32_t s_ETC1CanvasMaterial = 0;

// Names interned by a static initialiser are queued and get their ids when the registry starts.
struct InitCanvasPropertyNames
{
    InitCanvasPropertyNames()
    {
        s_Names.mainTex.Init("_MainTex");
        s_Names.alphaTex.Init("_AlphaTex");
        s_Names.mainTexTexelSize.Init("_MainTex_TexelSize");
        s_Names.textureSampleAdd.Init("_TextureSampleAdd");
        s_Names.useClipRect.Init("_UseClipRect");
        s_Names.clipRect.Init("_ClipRect");
    }
} s_InitCanvasPropertyNames;

Material* DefaultMaterialFor(int32_t& cache, const char* shaderName, const char* materialName)
{
    if (cache != 0)
    {
        if (Object* cached = FindRegisteredObject(cache))
            return static_cast<Material*>(cached);
    }
    Material* material = Material::CreateForShaderNamed(shaderName);
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    cache = material->GetInstanceID();
    return material;
}
} // namespace

const CanvasPropertyNames& GetCanvasPropertyNames()
{
    return s_Names;
}

FastPropertyName GetGUIZTestModeName()
{
    if (s_GUIZTestMode.index == -1)
        s_GUIZTestMode.Init("tavix_GUIZTestMode");
    return s_GUIZTestMode;
}

Material* Canvas::GetDefaultCanvasMaterial()
{
    return DefaultMaterialFor(s_DefaultCanvasMaterial, "UI/Default", "Default UI Material");
}

Material* Canvas::GetETC1SupportedCanvasMaterial()
{
    return DefaultMaterialFor(s_ETC1CanvasMaterial, "UI/DefaultETC1", "ETC1 Supported UI Material");
}
} // namespace UI
