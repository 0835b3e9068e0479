/*
 * Draws one quad over a screen-sized target to turn a light's shadow map into a mask, then
 * switches the shadow keywords in the pass context from reading a depth map to reading that mask.
 * The collector material and the warning flag are kept between calls until
 * ClearScreenSpaceShadowMaterial resets them. Without stereo the shadow map is handed back to the
 * pool on each return path, failures included, so the caller must not use it afterwards. The
 * render target that was active before the call is not restored.
 */
#include "Runtime/GI/ScreenSpaceShadows.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr float kCollectorNear = -1.0f;
constexpr float kCollectorFar = 100.0f;
// Has to lie between the near and far values above, or the quad would be clipped away.
constexpr float kQuadDepth = 0.1f;
constexpr int kMaskColorFormat = 0;
constexpr int kShadowProjectionStableFit = 1;
constexpr int kSoftShadowShaderLevel = 30;

PPtr<Material> s_CollectorMaterial;
bool s_WarnedNoShader = false;

Material* GetCollectorMaterial()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    Shader* shader = settings != nullptr
                         ? static_cast<Shader*>(settings->GetBuiltinShaderSettings(GraphicsSettings::kScreenSpaceShadows).m_Shader)
                         : nullptr;
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    const ShadeForm::SubShader* sub = form != nullptr && form->GetSubShaderCount() > 0 ? &form->GetSubShader(0) : nullptr;
    // Only sub-shader 0 is checked for a pass; it is also the one FindFilterSubShader falls back
    // to.
    if (sub == nullptr || sub->GetPassCount() == 0)
        return nullptr;
    Material* material = s_CollectorMaterial;
    // The material is kept while its shader is still the configured one, and made anew when the
    // graphics settings name another shader.
    if (material == nullptr || material->GetShader() != shader)
    {
        material = Material::CreateMaterial(shader, Material::kDefaultMaterialHideFlags);
        s_CollectorMaterial = material;
    }
    return material;
}

void ReleaseToPool(RenderTexture* texture)
{
    if (TempBufferPool* pool = GetTempRenderTargetPool(); pool != nullptr && texture != nullptr)
        pool->ReleaseTempBuffer(texture);
}

int FindFilterSubShader(const Shader* shader, const char* filter)
{
    if (filter[0] == '\0')
        return 0;
    const int found = Shader::FindSubShaderWithTag(shader, ShaderTagRegistry::GetOrAddTag("ShadowmapFilter"),
                                                   ShaderTagRegistry::GetOrAddTag(filter));
    // A shader without the wanted filter tag still draws, using sub-shader 0, instead of failing.
    return found >= 0 ? found : 0;
}
} // namespace

const char* ChooseShadowCollectorFilter(bool soft, bool customProjection)
{
    // The combined case comes first: with both flags set, either of the later tests would match
    // too and drop the other requirement.
    if (soft && customProjection)
        return kShadowFilterSoftInverseProjection;
    if (soft)
        return kShadowFilterSoft;
    if (customProjection)
        return kShadowFilterHardInverseProjection;
    return "";
}

void ClearScreenSpaceShadowMaterial()
{
    if (Material* material = s_CollectorMaterial)
        DestroyAndFreeObject(material);
    s_CollectorMaterial = PPtr<Material>();
    // Lets the next failed lookup log its warning again.
    s_WarnedNoShader = false;
}

RenderTexture* CollectScreenSpaceShadows(Camera& camera, const SharedLightData& light, RenderTexture* shadowMap,
                                         int lightShadowType, int shadowProjection, ShaderPassContext& passContext)
{
    const bool stereo = camera.GetStereoEnabled();
    Material* material = GetCollectorMaterial();
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (material == nullptr || pool == nullptr)
    {
        if (!s_WarnedNoShader)
        {
            WarningString("Screenspace cascaded shadow map support is disabled in graphics settings");
            s_WarnedNoShader = true;
        }
        if (!stereo)
            ReleaseToPool(shadowMap);
        return nullptr;
    }
    const bool stableFit = shadowProjection == kShadowProjectionStableFit && lightShadowType != kLightShadowsNone;
    ShaderKeywordSet& keywords = passContext.keywords;
    // State for the collector's own pass, which reads the shadow map as depth. It must be set
    // before SetPass, which receives the context holding these keywords. The soft keyword is off
    // even for soft lights, because here the choice of sub-shader decides the filtering.
    keywords.Enable(kShadowKeywordDepth);
    if (stableFit)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        keywords.Disable(kShadowKeywordSplitSpheres);
    keywords.Disable(kShadowKeywordScreen);
    keywords.Disable(kShadowKeywordCube);
    keywords.Disable(kShadowKeywordSoft);

    const Rectf rect = camera.GetPixelRect();
    RenderTexture* mask = pool->GetTempBuffer(static_cast<int>(rect.width), static_cast<int>(rect.height), 0, kMaskColorFormat,
                                              0, 1, 0, 1);
    if (mask == nullptr)
    {
        if (!stereo)
            ReleaseToPool(shadowMap);
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(mask, 0, -1, 0, 0);
    device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 1.0f, 0.0f), 1.0f, 0);
    {
        // The enclosing block limits the saver's lifetime to the drawing of the quad, as the unit
        // projection set next is meant for the quad alone.
        DeviceMatrixStateSaver savedMatrices(device);
        SetUnitOrthoProjection(device, kCollectorNear, kCollectorFar);
        material->SetTexture(ShaderPropertyID("_ShadowMapTexture"), shadowMap);
        const QualitySetting& quality = GetCurrentQualityLevel();
        const GraphicsCaps& caps = GetGraphicsCaps();
        // Each condition must hold for the soft filter. If one fails, a soft light is collected
        // with a hard filter, yet the soft keyword set at the end still follows the light type
        // alone.
        const bool soft = lightShadowType == kLightShadowsSoft && quality.shadowDistance > 0.0f && quality.shadows > 1 &&
                          !caps.gles.isES2 && caps.shaderLevel >= kSoftShadowShaderLevel;
        const Matrix4x4f& projection = camera.GetProjectionMatrix();
        // Counts as custom only when the matrix was set explicitly and its row 3 differs from (0,
        // 0, 0, 1), the row of an orthographic projection. An explicit perspective matrix, with
        // row 3 of (0, 0, -1, 0), therefore takes the inverse-projection filter.
        const bool customProjection = !camera.IsProjectionMatrixImplicit() &&
                                      !(projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f &&
                                        projection.Get(3, 2) == 0.0f && projection.Get(3, 3) == 1.0f);
        const int subShader = FindFilterSubShader(material->GetShader(), ChooseShadowCollectorFilter(soft, customProjection));
        const int32_t* channelInfo = material->SetPass(0, passContext, subShader);

        // Each corner's normal is its view ray to the far plane, in camera space with z forward.
        Matrix4x4f toCamera;
        // The scale stands on the left of the product, so z is negated after the world-to-camera
        // step: a camera-space point (2, 1, -100) becomes (2, 1, 100).
        toCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        toCamera *= camera.GetWorldToCameraMatrix();
        const float far = camera.GetFar();
        // Listed around the rim, as a quad needs. Each pair serves three times: as viewport point
        // for the ray, as texture coordinate and as position in the unit projection.
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        ChannelAssigns channels;
        channels.channelMask = channelInfo != nullptr ? static_cast<uint32_t>(*channelInfo) : 1u;
        device.ImmediateBegin(kPrimitiveQuads, &channels);
        for (const auto& corner : corners)
        {
            const Vector3f ray = toCamera.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], far)));
            // Normal and texture coordinate go before the vertex call, which emits the corner with
            // the attributes current at that moment.
            device.ImmediateNormal(ray.x, ray.y, ray.z);
            device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device.ImmediateVertex(corner[0], corner[1], kQuadDepth);
        }
        device.ImmediateEnd();
    }
    // The quad was the last use of the shadow map in this function, so it can go back to the pool
    // now.
    if (!stereo)
        ReleaseToPool(shadowMap);
    // From here the keywords describe what later lighting passes need: screen mask on, depth and
    // cube off, and soft according to the light type.
    if (lightShadowType == kLightShadowsSoft)
        keywords.Enable(kShadowKeywordSoft);
    else
        keywords.Disable(kShadowKeywordSoft);
    if (stableFit)
        keywords.Enable(kShadowKeywordSplitSpheres);
    else
        keywords.Disable(kShadowKeywordSplitSpheres);
    keywords.Enable(kShadowKeywordScreen);
    keywords.Disable(kShadowKeywordDepth);
    keywords.Disable(kShadowKeywordCube);
    // Light event 3 runs nothing until command buffers exist.
    (void)light;
    return mask;
}
