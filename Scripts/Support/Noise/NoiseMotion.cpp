/*
 * Samples one shared fractal noise along straight lines, with scaled engine time as x and a fixed
 * y for each output. Both motion methods fetch the noise through GetSharedNoise, which builds it
 * on the first call and returns the stored object after that.
 */
#include "Scripts/Support/Noise/NoiseMotion.h"

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Support/Noise/FractalNoise.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::NoiseMotion, Support::kImage, Support::kNamespace, "NoiseMotion",
                   kVortanTypeAttrPublic)
    VORTAN_STATIC_FIELD(sharedNoise, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetSharedNoise, kVortanMethodAttrPublic);
    VORTAN_METHOD(NoiseVector, kVortanMethodAttrPublic);
    VORTAN_METHOD(NoiseScalar, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

Support::FractalNoise* Support::NoiseMotion::sharedNoise = nullptr;

namespace
{
constexpr float kRoughness = 1.27f;
constexpr float kLacunarity = 2.04f;
// Splits into 8 whole octaves and a last one scaled by about 0.36.
constexpr float kOctaves = 8.36f;
constexpr float kTimeScale = 0.01f;
constexpr float kScalarSlowdown = 0.01f;
// Added to the noise in each octave except the remainder one, so noise of 0 still gives 0.58 there
// before weighting.
constexpr float kVectorOffset = 0.58f;
constexpr float kScalarOffset = 0.65f;
constexpr float kLineX = 15.73f;
constexpr float kLineY = 63.94f;
constexpr float kLineZ = 0.2f;
constexpr float kScalarLine = 15.7f;
} // namespace

Support::FractalNoise* Support::NoiseMotion::GetSharedNoise()
{
    if (sharedNoise == nullptr)
        sharedNoise = VortanNew<FractalNoise>(kRoughness, kLacunarity, kOctaves);
    return sharedNoise;
}

TavixEngine::Vector3 Support::NoiseMotion::NoiseVector(float speed)
{
    // At 50 seconds and speed 2, t is 50 * 0.01 * 2 = 1, one lattice cell along in the first
    // octave.
    const float t = TavixEngine::Time::get_time() * kTimeScale * speed;
    FractalNoise* noise = GetSharedNoise();
    return TavixEngine::Vector3{noise->SampleHybrid(t, kLineX, kVectorOffset), noise->SampleHybrid(t, kLineY, kVectorOffset),
                                noise->SampleHybrid(t, kLineZ, kVectorOffset)};
}

float Support::NoiseMotion::NoiseScalar(float speed)
{
    const float t = TavixEngine::Time::get_time() * kTimeScale * speed * kScalarSlowdown;
    return GetSharedNoise()->SampleHybrid(t, kScalarLine, kScalarOffset);
}
