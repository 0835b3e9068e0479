#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"

// The base of the camera image effects: device checks, materials made from the effect's shaders,
// disabling with a logged warning, and the edge frame. An effect's frame is its own OnRenderImage,
// which starts with RunsThisFrame.
namespace TavixEngine
{
class Camera;
}

namespace Support
{
class ScreenEffectBase : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(ScreenEffectBase, TavixEngine::VortanBehaviour)

public:
    static constexpr int32_t kFullShaderLevel = 50; // compute is asked about only from this level on
    static constexpr int32_t kPointFilter = 0;
    static constexpr int32_t kBilinearFilter = 1;
    static constexpr int32_t kClampWrap = 1;
    static constexpr int32_t kShiftMask = 31; // a shift by a scene value takes its low five bits

    ScreenEffectBase() : hdrTexturesSupported(true), supported(true) {}

    TavixEngine::Material* ValidateShaderMaterial(TavixEngine::Shader* shader, TavixEngine::Material* current);
    TavixEngine::Material* MakeMaterial(TavixEngine::Shader* shader, TavixEngine::Material* current);
    void OnEnable() { supported = true; }
    bool VerifyDeviceSupport() { return VerifyDeviceSupport(false); }
    // The one virtual: every effect overrides it; the base only warns.
    bool EnsureResources();
    void Start();
    bool VerifyDeviceSupport(bool needDepth);
    bool VerifyDeviceSupport(bool needDepth, bool needHdr);
    bool SupportsCompute() { return computeSupported; }
    void WarnDisabled();
    bool ValidateShader(TavixEngine::Shader* shader);
    void DisableUnsupported();
    static void DrawEdgeFrame(TavixEngine::RenderTexture* destination, TavixEngine::Material* material);

    // The common head of every effect's frame: EnsureResources through the virtual slot; when it
    // answers false, or the material the frame needs is gone (an empty shader field disables the
    // component but leaves `supported` true), the source is copied unchanged and the caller stops.
    // The material is the effect's field, read after EnsureResources has set it.
    bool RunsThisFrame(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination,
                       TavixEngine::Material* const& material);

    // The resource check of an effect with one material: device, material, warning when unsupported.
    bool EnsureMaterial(bool needDepth, TavixEngine::Shader* shader, TavixEngine::Material*& material);
    // A material kept out of the hierarchy and of saving (hide flags 61), for effects that make their own.
    static TavixEngine::Material* NewHiddenMaterial(TavixEngine::Shader* shader);
    static void DestroyMaterialIfAlive(TavixEngine::Material* material);
    // The depth in 0..1 of the clip range of the point worldDistance - near in front of the camera.
    static float DistanceDepth01(TavixEngine::Camera* camera, float worldDistance);
    // Adds bits to the depth-texture mode of the camera on this object; bits are never taken away.
    void AddCameraDepthMode(int32_t bits);

    bool hdrTexturesSupported = true;
    bool computeSupported = false;
    bool supported = true;
};
} // namespace Support
