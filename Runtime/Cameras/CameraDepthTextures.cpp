// The camera's depth and depth-normals textures: temporary textures drawn before the camera's own
// render by the depth pass and the depth-normals replacement pass, published as global textures.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/DepthPass.h"
#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/ShadowCasterCulling.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

namespace
{
constexpr int kKeywordSoftParticlesOn = 20; // "SOFTPARTICLES_ON" in the built-in keyword set
constexpr int kScreenSize = -1;
constexpr int kDepth24 = 2;
constexpr int kReadWriteLinear = 1;
constexpr int kFilterPoint = 0;
constexpr const char* kDepthNormalsShaderName = "Hidden/Internal-DepthNormalsTexture";
constexpr const char* kReplacementTag = "RenderType";

// Returns a texture that already exists on the device, or null when the pool is absent, has no
// buffer to give or Create fails. The caller keeps the result and hands it back through
// ReleaseTemporary.
RenderTexture* GetDepthTemporary(int colorFormat, const char* name)
{
    TempBufferPool* pool = GetTempRenderTargetPool();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* texture = pool->GetTempBuffer(kScreenSize, kScreenSize, kDepth24, colorFormat, 0, kReadWriteLinear, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(kFilterPoint);
    if (!texture->Create())
    {
        // The pool still counts the buffer as lent out at this point, so a failed Create has to
        // return it before reporting null.
        pool->ReleaseTempBuffer(texture);
        return nullptr;
    }
    return texture;
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
// Without a pool the pointer is only dropped.
void ReleaseTemporary(RenderTexture*& texture)
{
    if (texture != nullptr)
    {
        if (TempBufferPool* pool = GetTempRenderTargetPool())
            pool->ReleaseTempBuffer(texture);
    }
    texture = nullptr;
}

// Both names receive the same texture, so a shader reading either one sees the texture just drawn.
void PublishTexture(ShaderPassContext& passContext, const char* current, const char* last, RenderTexture* texture)
{
    SetSheetTexture(passContext.properties, ShaderPropertyID(current), texture);
    SetSheetTexture(passContext.properties, ShaderPropertyID(last), texture);
}

// The graphics settings' depth-normals shader: its own one, else the built-in one; null when the
// entry is switched off or nothing resolves.
Shader* GetDepthNormalsShader()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    if (settings != nullptr)
    {
        const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(GraphicsSettings::kDepthNormals);
        // A mode of 0 ends the search here, so the built-in shader is not tried.
        if (entry.m_Mode == 0)
            return nullptr;
        // An assigned shader that is unsupported gives null as well. The lookup by name below is
        // reached only when no shader is assigned or there are no settings.
        if (Shader* own = entry.m_Shader)
            return Shader::IsSupported(own) ? own : nullptr;
    }
    Shader* shader = ScriptMapper::FindShader(GetScriptMapper(), kDepthNormalsShaderName);
    return shader != nullptr && Shader::IsSupported(shader) ? shader : nullptr;
}
// Each activeLightIndex must be a valid position in the same cull's activeLights, because the
// light's type is read from there. An empty list answers false.
bool HasShadowedDirectionalLight(const CameraCullOutput& cullResults)
{
    for (const ShadowedLight& shadowed : cullResults.shadowedLights.lights)
    {
        if (cullResults.activeLights[static_cast<size_t>(shadowed.activeLightIndex)].lightType == kShadowLightDirectional)
            return true;
    }
    return false;
}
} // namespace

// Works out which textures this render needs, draws them between their command buffer events and
// then rebinds the camera's targets. The soft particles keyword is settled here too, even when no
// texture is drawn.
void Camera::RenderDepthTextures(CameraCullOutput& cullResults, SharedRendererScene& scene, ShaderPassContext& passContext,
                                 const CameraRenderMatrices& matrices)
{
    // The pass context is handed in from outside and may carry the keyword from an earlier render,
    // so it starts switched off and is enabled only by the conditions below.
    passContext.keywords.Disable(kKeywordSoftParticlesOn);
    const bool soft = !m_Orthographic && GetCurrentQualityLevel().softParticles;
    const int path = GetRenderingPath();
    const bool deferred = path == kRenderPathLegacyDeferred || path == kRenderPathDeferred;
    if (soft && deferred)
        passContext.keywords.Enable(kKeywordSoftParticlesOn);
    // A working copy: the bits removed or added below apply to this render and leave the camera's
    // own setting alone.
    int mode = m_DepthTextureMode;
    // The deferred loops resolve the depth of their own object pass and publish it as the camera's
    // depth texture: no separate depth pass.
    if (deferred)
        mode &= ~(kDepthTextureDepth | kDepthTextureDepthNormals);
    else if (ScreenSpaceShadowsEnabled() && HasShadowedDirectionalLight(cullResults) && ShadowsEnabled(true))
        mode |= kDepthTextureDepth; // the screen-space shadow collector reads it
    if (mode == 0 || !GetGraphicsCaps().hasDepthTextures || !IsValidToRender())
        return;
    // Tests the camera's own setting, not the local mode. With m_DepthTextureMode 0 and a shadowed
    // directional light, mode becomes kDepthTextureDepth and the texture is drawn, yet soft
    // particles stay off.
    if (soft && m_DepthTextureMode != 0)
        passContext.keywords.Enable(kKeywordSoftParticlesOn);
    bool rendered = false;
    if ((mode & kDepthTextureDepth) != 0)
    {
        // The before and after events run even when RenderDepthTexture gets no temporary, so
        // command buffers attached to them do not depend on its success.
        RunCommandBuffers(kCameraEventBeforeDepthTexture, passContext);
        RenderDepthTexture(cullResults, scene, passContext, matrices);
        RunCommandBuffers(kCameraEventAfterDepthTexture, passContext);
        rendered = rendered || m_DepthTexture != nullptr;
    }
    if ((mode & kDepthTextureDepthNormals) != 0)
    {
        RunCommandBuffers(kCameraEventBeforeDepthNormalsTexture, passContext);
        RenderDepthNormalsTexture(scene, passContext, matrices);
        RunCommandBuffers(kCameraEventAfterDepthNormalsTexture, passContext);
        rendered = rendered || m_DepthNormalsTexture != nullptr;
    }
    // The passes leave their own temporaries bound. Without this the camera's next draws would
    // land in a depth texture.
    if (rendered)
        SetActiveTargets();
}

void Camera::RenderDepthTexture(CameraCullOutput& cullResults, SharedRendererScene& scene, ShaderPassContext& passContext,
                                const CameraRenderMatrices& matrices)
{
    // Released before the new request, so a repeated render does not leak the old buffer, and a
    // failed request leaves the member null, which RenderDepthTextures reads as nothing drawn.
    ReleaseTemporary(m_DepthTexture);
    RenderTexture* texture = GetDepthTemporary(kRTFormatDepth, "Camera DepthTexture");
    if (texture == nullptr)
        return;
    m_DepthTexture = texture;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    // Depth starts at 1, so pixels that no object covers keep that value.
    device.Clear(kGfxClearAll, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    SetupRender(passContext, matrices, 0);
    // The depth pass gets the shader and tag stored with the cull results, so a replacement render
    // passes its replacement on to the depth texture too.
    ShaderReplaceData replace;
    replace.shader = cullResults.replacementShader;
    replace.tag = cullResults.replacementTag;
    DepthPass::RenderScene(scene, replace, passContext);
    // Resets the per-object winding, so that an inverted state left by the last object drawn does
    // not carry into later draws.
    device.SetObjectFrontFaceInverted(false);
    PublishTexture(passContext, "_CameraDepthTexture", "_LastCameraDepthTexture", texture);
}

void Camera::RenderDepthNormalsTexture(SharedRendererScene& scene, ShaderPassContext& passContext, const CameraRenderMatrices& matrices)
{
    // Resolved before a target is requested or bound, so with no usable shader nothing is drawn or
    // published.
    Shader* shader = GetDepthNormalsShader();
    if (shader == nullptr)
        return;
    ReleaseTemporary(m_DepthNormalsTexture);
    RenderTexture* texture = GetDepthTemporary(kRTFormatARGB32, "Camera DepthNormalsTexture");
    if (texture == nullptr)
        return;
    m_DepthNormalsTexture = texture;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(texture, 0, -1, 0, 0);
    device.Clear(kGfxClearAll, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    SetupRender(passContext, matrices, 0);
    // Here the depth-normals shader is itself the replacement, with RenderType as the tag, and the
    // replacement held in the cull results plays no part.
    ReplacementPass::RenderScene(scene, shader, kReplacementTag, passContext);
    device.SetObjectFrontFaceInverted(false);
    PublishTexture(passContext, "_CameraDepthNormalsTexture", "_LastCameraDepthNormalsTexture", texture);
}

// Call it once nothing in the render samples the two textures any more, since the pool may lend
// them out again. Textures that were not drawn are null and are skipped.
void Camera::ReleaseTempDepthTextures()
{
    ReleaseTemporary(m_DepthTexture);
    ReleaseTemporary(m_DepthNormalsTexture);
}
