/*
 * Bends the picture around a point, either as a lens bulge or as a rotation. The two rotating
 * effects share EffectBlitUtility::ApplyDistortion, which converts centre, radius and angle into
 * shader inputs and blits; they pass it their own fields and inherited material. The bulge works
 * alone: EnsureResources prepares its material, and each frame scales its strengths to the shape
 * of the picture.
 */
#include "Scripts/Support/ImageEffects/DisplacementEffects.h"

#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Matrix4x4.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/EngineApi/Vector4.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Graphics;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using TavixEngine::Vector2;
using TavixEngine::Vector4;

namespace
{
// These texts become the messages of the obsolete attributes registered for the two copy methods
// below.
constexpr const char* kCopyTextureObsolete = "Use Graphics.Blit(source,dest) instead";
constexpr const char* kCopyWithMaterialObsolete = "Use Graphics.Blit(source, destination, material) instead";

System::String* Property(const char* name)
{
    return System::String::New(name);
}
} // namespace

VORTAN_CLASS_BEGIN(Support::EffectBlitUtility, Support::kImage, Support::kNamespace, "EffectBlitUtility", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "");
    VORTAN_METHOD(ApplyDistortion, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(CopyTexture, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_ATTRIBUTE(CopyTexture, System::ObsoleteAttribute, kCopyTextureObsolete);
    VORTAN_METHOD(CopyWithMaterial, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD_ATTRIBUTE(CopyWithMaterial, System::ObsoleteAttribute, kCopyWithMaterialObsolete);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::LensBulgeEffect, Support::kImage, Support::kNamespace, "LensBulgeEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Displacement/Fisheye");
    VORTAN_FIELD(bulgeX, kVortanFieldAttrPublic);
    VORTAN_FIELD(bulgeY, kVortanFieldAttrPublic);
    VORTAN_FIELD(bulgeShader, kVortanFieldAttrPublic);
    VORTAN_FIELD(bulgeMaterial, kVortanFieldAttrPrivate);
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::SwirlEffect, Support::kImage, Support::kNamespace, "SwirlEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Displacement/Twirl");
    VORTAN_FIELD(radius, kVortanFieldAttrPublic);
    VORTAN_FIELD(angle, kVortanFieldAttrPublic);
    VORTAN_FIELD(center, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::WhirlEffect, Support::kImage, Support::kNamespace, "WhirlEffect", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::ComponentMenuAttribute, "Image Effects/Displacement/Vortex");
    VORTAN_FIELD(radius, kVortanFieldAttrPublic);
    VORTAN_FIELD(angle, kVortanFieldAttrPublic);
    VORTAN_FIELD(center, kVortanFieldAttrPublic);
    VORTAN_METHOD(OnRenderImage, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

// A source stored upside down mirrors the centre and turns the other way.
void EffectBlitUtility::ApplyDistortion(Material* material, TavixEngine::Texture* source, RenderTexture* destination, float angle,
                                        Vector2 center, Vector2 radius)
{
    if (VortanNotNull(source)->get_texelSize().y < 0.0f)
    {
        // For example, a centre of (0.5, 0.3) with an angle of 50 becomes (0.5, 0.7) with -50.
        // Both are by-value parameters, so the fields of the calling effect keep their settings
        // and the flip does not build up from frame to frame.
        center.y = 1.0f - center.y;
        angle = -angle;
    }
    // A pure turn about the z axis, with no shift and no scaling; the centre travels separately in
    // the vector below.
    const auto rotation = TavixEngine::Matrix4x4::TRS(TavixEngine::Vector3(0.0f, 0.0f, 0.0f),
                                                      TavixEngine::Quaternion::FromEulerDegrees(0.0f, 0.0f, angle),
                                                      TavixEngine::Vector3(1.0f, 1.0f, 1.0f));
    VortanNotNull(material)->SetMatrixByName(Property(EffectProperties::kRotationMatrix), rotation);
    // The centre is packed into x and y, the radius into z and w.
    material->SetVectorByName(Property(EffectProperties::kCentreRadius), Vector4(center.x, center.y, radius.x, radius.y));
    // The matrix is built from degrees while this input takes radians. Both use the angle after
    // the flip above, so they agree on the direction.
    material->SetFloatByName(Property(EffectProperties::kAngle), angle * kDegreesToRadians);
    Graphics::BlitAllPasses(source, destination, material);
}

void EffectBlitUtility::CopyTexture(TavixEngine::Texture* source, RenderTexture* destination)
{
    Graphics::Blit(source, destination);
}

// The material comes first here but last in the Graphics call, so the arguments are reordered on
// the way.
void EffectBlitUtility::CopyWithMaterial(Material* material, TavixEngine::Texture* source, RenderTexture* destination)
{
    Graphics::BlitAllPasses(source, destination, material);
}

bool LensBulgeEffect::EnsureResources()
{
    VerifyDeviceSupport(false);
    // The current material is passed in and the field takes whatever comes back, so drawing uses
    // the result of the latest check.
    bulgeMaterial = ValidateShaderMaterial(bulgeShader, bulgeMaterial);
    if (!supported)
        WarnDisabled();
    return supported;
}

void LensBulgeEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // This guard has to come first, as the lines below use both the source and the material
    // without testing them.
    if (!RunsThisFrame(source, destination, bulgeMaterial))
        return;
    // The casts keep the fraction: 1920 by 1080 gives about 1.78, where integer division would
    // give 1.
    const float ratio = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    // Only the horizontal strength is scaled by the ratio, so with equal settings on a 1920x1080
    // picture x is about 1.78 times y.
    const float x = bulgeX * ratio * kStrengthScale;
    const float y = bulgeY * kStrengthScale;
    // The same pair fills both halves of the vector.
    bulgeMaterial->SetVectorByName(Property(EffectProperties::kStrength), Vector4(x, y, x, y));
    Graphics::BlitAllPasses(source, destination, bulgeMaterial);
}

void SwirlEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // WhirlEffect makes the same call, so the two effects differ in their material and field
    // values and not in this code. A change to ApplyDistortion reaches both.
    EffectBlitUtility::ApplyDistortion(GetEffectMaterial(), source, destination, angle, center, radius);
}

void WhirlEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    EffectBlitUtility::ApplyDistortion(GetEffectMaterial(), source, destination, angle, center, radius);
}
