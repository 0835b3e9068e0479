/*
 * Turns the camera's pose and lens, the component's settings and the scene's fog settings into
 * material properties, then draws one full-target quad with the matching shader pass.
 * OnRenderImage does all the calculation and ends in BlitWithFrustumCorners, which does the
 * drawing. The two are tied by row numbers: the ray stored in a matrix row must belong to the
 * corner that names this row in kCorners. Everything is worked out again for each frame drawn, so
 * changes to the camera, the scene fog or the fields show at once.
 */
#include "Scripts/Support/ImageEffects/DistanceHeightFogEffect.h"

#include <algorithm>
#include <cmath>

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Matrix4x4.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/EffectDrawUtility.h"
#include "Scripts/Support/ImageEffects/EffectPropertyText.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::GL;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using TavixEngine::Vector3;
using TavixEngine::Vector4;
using EngineObject = TavixEngine::Object;

namespace
{
// The quad's corners with the frustum row each carries in its depth.
struct CornerVertex
{
    float u, v, row;
};
// The corners run counter-clockwise from the bottom left, while the matrix rows run clockwise from
// the top left, so the row numbers count down from 3 to 0. Reordering either list alone would give
// corners the wrong rays.
constexpr CornerVertex kCorners[] = {
    {0.0f, 0.0f, 3.0f}, // bottom left
    {1.0f, 0.0f, 2.0f}, // bottom right
    {1.0f, 1.0f, 1.0f}, // top right
    {0.0f, 1.0f, 0.0f}, // top left
};
} // namespace

VORTAN_CLASS_BEGIN(Support::DistanceHeightFogEffect, Support::kImage, Support::kNamespace, "DistanceHeightFogEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Rendering/Global Fog");
    VORTAN_FIELD(fogByDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(skipFarPixels, kVortanFieldAttrPublic);
    VORTAN_FIELD(radialDistance, kVortanFieldAttrPublic);
    VORTAN_FIELD(fogByHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(fogHeight, kVortanFieldAttrPublic);
    VORTAN_FIELD(fogHeightDensity, kVortanFieldAttrPublic);
    VORTAN_FIELD(startOffset, kVortanFieldAttrPublic);
    VORTAN_FIELD(fogPassShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(fogMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
    VORTAN_METHOD(BlitWithFrustumCorners, kVortanMethodAttrPrivate | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

bool DistanceHeightFogEffect::EnsureResources()
{
    return EnsureMaterial(true, fogPassShader, fogMaterial);
}

void DistanceHeightFogEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // fogMaterial is used below with no further test, so this check has to stay ahead of
    // everything else.
    if (!RunsThisFrame(source, destination, fogMaterial))
        return;
    // With both kinds of fog off the picture is still copied, because the destination has to
    // receive it.
    if (!fogByDistance && !fogByHeight)
        return Graphics::Blit(source, destination);

    auto* camera = get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
    TavixEngine::Transform* transform = camera->get_transform();
    const float nearPlane = camera->get_nearClipPlane();
    const float farPlane = camera->get_farClipPlane();
    // Half the vertical angle: a field of view of 60 gives tan 30 = 0.577, the half height of the
    // view at distance 1. The half width follows from the aspect ratio below.
    const float t = std::tan(camera->get_fieldOfView() * 0.5f * EffectDrawUtility::kDegreesToRadians);
    const Vector3 right = transform->TransformDirection(Vector3(1.0f, 0.0f, 0.0f));
    const Vector3 up = transform->TransformDirection(Vector3(0.0f, 1.0f, 0.0f));
    const Vector3 forward = transform->TransformDirection(Vector3(0.0f, 0.0f, 1.0f));
    const Vector3 position = transform->get_position();
    const Vector3 toRight = right * (nearPlane * t * camera->get_aspect());
    const Vector3 toTop = up * (nearPlane * t);
    const Vector3 ahead = forward * nearPlane;
    const Vector3 topLeft = ahead - toRight + toTop;
    // The length of a near-plane corner ray stretched to the far plane by similar triangles. With
    // near 0.3, far 1000, 60 degrees and 16:9 the near corner is 0.4635 away and the scale is
    // about 1545. The view is symmetric, so the one length serves all four corners.
    const float scale = topLeft.GetMagnitude() * farPlane / nearPlane;
    // Clockwise from the top left; the index here is the row number that kCorners refers to.
    const Vector3 rays[] = {topLeft, ahead + toRight + toTop, ahead + toRight - toTop, ahead - toRight - toTop};
    TavixEngine::Matrix4x4 corners = TavixEngine::Matrix4x4::Identity();
    for (int32_t row = 0; row < 4; ++row)
    {
        // Normalising and then scaling ends each ray on its far-plane corner, relative to the
        // camera position, which goes to the shader separately.
        const Vector3 ray = rays[row].GetNormalized() * scale;
        corners.SetRow(row, Vector4(ray.x, ray.y, ray.z, 0.0f));
    }

    // Signed height of the camera over the fog's top. With fogHeight 1, a camera at y = 5 gives 4
    // and a flag of 0; one at y = 0.5 gives -0.5 and a flag of 1. Exactly at the top counts as
    // below.
    const float aboveFog = position.y - fogHeight;
    const float below = aboveFog <= 0.0f ? 1.0f : 0.0f;
    fogMaterial->SetMatrixByName(PropertyText(EffectProperties::kFrustumCorners), corners);
    fogMaterial->SetVectorByName(PropertyText(EffectProperties::kCameraPosition), Vector4(position.x, position.y, position.z, 0.0f));
    fogMaterial->SetVectorByName(PropertyText(EffectProperties::kHeightParameters), Vector4(fogHeight, aboveFog, below, fogHeightDensity * 0.5f));
    // The offset is clamped before it is negated, so the first component is never positive: 5 is
    // sent as -5, and -3 as zero.
    fogMaterial->SetVectorByName(PropertyText(EffectProperties::kDistanceParameters),
                                 Vector4(-std::max(startOffset, 0.0f), skipFarPixels ? kSkipFarPixels : kKeepFarPixels, 0.0f, 0.0f));

    using TavixEngine::RenderSettings;
    const int32_t mode = RenderSettings::get_fogMode();
    const float density = RenderSettings::get_fogDensity();
    const float start = RenderSettings::get_fogStartDistance();
    const float end = RenderSettings::get_fogEndDistance();
    const bool linear = mode == kLinearFogMode;
    // Stays 0 outside linear mode, which also makes the inverse 0.
    const float span = linear ? end - start : 0.0f;
    // A span of nearly nothing gives 0 instead of a division by zero; both linear terms then
    // become 0.
    const float inverse = std::fabs(span) > kMinFogSpan ? 1.0f / span : 0.0f;
    // The first two terms rescale the density for powers of two: 2^-(x*d)^2 equals
    // e^-(density*d)^2, and 2^-(y*d) equals e^-(density*d). The last two make d*z + w equal (end -
    // d) / (end - start): for start 0 and end 300 they are -0.00333 and 1, which gives 0.5 at d =
    // 150.
    fogMaterial->SetVectorByName(PropertyText(EffectProperties::kSceneFogParameters),
                                 Vector4(density * kInverseSqrtLn2, density * kInverseLn2, linear ? -inverse : 0.0f, linear ? end * inverse : 0.0f));
    fogMaterial->SetVectorByName(PropertyText(EffectProperties::kSceneFogMode),
                                 Vector4(static_cast<float>(mode), radialDistance ? 1.0f : 0.0f, 0.0f, 0.0f));

    // Both switches off has already returned above, so the last branch means height fog alone.
    const int32_t pass = fogByDistance && fogByHeight ? kBothPass : (fogByDistance ? kDistancePass : kHeightPass);
    BlitWithFrustumCorners(source, destination, fogMaterial, pass);
}

// Draws the quad by hand because a plain blit has no place for a row number per vertex. The
// destination is still the active target on return; the matrices are restored.
void DistanceHeightFogEffect::BlitWithFrustumCorners(RenderTexture* source, RenderTexture* destination, Material* material, int32_t pass)
{
    RenderTexture::set_active(destination);
    // Set ahead of SetPass, which applies the material's state for the draw.
    VortanNotNull(material)->SetMainTexture(source);
    GL::PushMatrix();
    GL::LoadOrtho();
    material->SetPass(pass);
    GL::Begin(EffectDrawUtility::kQuadsMode);
    for (const CornerVertex& corner : kCorners)
    {
        GL::MultiTexCoord2(0, corner.u, corner.v);
        // The third coordinate is the matrix row and not a depth, so the vertex shader has to read
        // it as an index and supply a depth of its own.
        GL::Vertex3(corner.u, corner.v, corner.row);
    }
    GL::End();
    GL::PopMatrix();
}
