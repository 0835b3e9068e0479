#pragma once

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Matrix4x4.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

namespace TavixEngine
{
class Camera;
}

// Camera motion blur: a velocity buffer from depth and this frame's and the remembered
// view-projection, reduced to tiles and their neighbourhoods, and five ways of smearing the picture
// along it. The pose is remembered once per engine frame; a preview fakes the previous frame.
namespace Support
{
class CameraMotionBlurEffect : public ScreenEffectBase
{
    VORTAN_CLASS(CameraMotionBlurEffect, ScreenEffectBase)

public:
    enum Mode : int32_t
    {
        kCameraOnly = 0,
        kLocal = 1,
        kReconstruction = 2,
        kComputeReconstruction = 3,
        kDiscReconstruction = 4,
    };
    static constexpr int32_t kVelocityPass = 0;
    static constexpr int32_t kDisplayPass = 1;
    static constexpr int32_t kTilePass = 2;
    static constexpr int32_t kNeighbourPass = 3;
    static constexpr int32_t kReconstructPass = 4;
    static constexpr int32_t kLocalPass = 5;
    static constexpr int32_t kCameraOnlyPass = 6;
    static constexpr int32_t kDiscPass = 7;
    static constexpr float kLeastVelocityCap = 2.0f;
    static constexpr float kLeastSoftDepth = 0.00025f;
    static constexpr float kPreviewShare = 0.3333f;
    static constexpr float kTurnScale = 0.75f;        // of the picture width per field of view turned
    static constexpr float kTranslationScale = 0.5f;  // of the picture width per unit moved
    static constexpr float kPositionSmoothing = 0.75f;
    static constexpr int32_t kAuxiliaryHideFlags = 52;

    CameraMotionBlurEffect() {}
    void ComputeViewProjection();
    void Start();
    void OnEnable();
    void OnDisable();
    bool EnsureResources();
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);
    void RememberPose();
    TavixEngine::Camera* GetTempCamera();
    void SmoothPreviousPosition();
    static int32_t DivRoundUp(int32_t x, int32_t d);
    // The radius cap of this frame by mode, stored back.
    void AdjustVelocityCap();

    int32_t blurMode = kReconstruction;
    bool previewMode = false;
    TavixEngine::Vector3 previewWeight = TavixEngine::Vector3(1.0f, 1.0f, 1.0f);
    float translationWeight = 0.0f;
    float turnWeight = 1.0f;
    float velocityCap = 8.0f;
    float velocityFloor = 0.1f;
    float velocityWeight = 0.375f;
    float depthSoftness = 0.005f;
    int32_t velocityReduction = 1;
    int32_t skippedLayers = 0;
    TavixEngine::GameObject* tempCameraObject = nullptr;
    TavixEngine::Shader* motionShader = nullptr;
    TavixEngine::Shader* computeMotionShader = nullptr;
    TavixEngine::Shader* clearReplacementShader = nullptr;
    TavixEngine::Material* motionMaterial = nullptr;
    TavixEngine::Material* computeMotionMaterial = nullptr;
    TavixEngine::Texture* noiseMap = nullptr;
    float jitter = 0.05f;
    bool displayVelocity = false;
    float velocityDisplayScale = 1.0f;
    TavixEngine::Matrix4x4 currentViewProjection = {};
    TavixEngine::Matrix4x4 previousViewProjection = {};
    int32_t previousFrameCount = 0;
    bool wasActive = false;
    TavixEngine::Vector3 previousForward = TavixEngine::Vector3(0.0f, 0.0f, 1.0f);
    TavixEngine::Vector3 previousUp = TavixEngine::Vector3(0.0f, 1.0f, 0.0f);
    TavixEngine::Vector3 previousPosition = TavixEngine::Vector3(0.0f, 0.0f, 0.0f);
    TavixEngine::Camera* cameraRef = nullptr;

    static inline float maxRadiusLimit = 10.0f; // the radius cap of the reconstruction modes

private:
    TavixEngine::Camera* OwnCamera();
    TavixEngine::Vector4 CameraOnlyDirection(float width);
    void ClearSkippedLayers(TavixEngine::RenderTexture* velocity);
    // The inputs the motion and the compute material share.
    void SetBlurInputs(TavixEngine::Material* material, TavixEngine::RenderTexture* velocity, TavixEngine::RenderTexture* neighbourhood);
};
} // namespace Support
