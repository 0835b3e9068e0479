#pragma once

// The material-property texts the effect shaders declare, one per role. A role that recurs in
// several effects has the one text here; a new effect adds its roles as rows.
namespace Support::EffectProperties
{
constexpr const char* kRampTexture = "_RampTex";        // the colour ramp looked up by brightness
constexpr const char* kRampOffset = "_RampOffset";      // the shift into the ramp
constexpr const char* kNewFrameShare = "_NewFrameShare"; // the share of the new frame in a blend
constexpr const char* kUvTransform = "_UvTransform";    // a 2 x 2 transform of the overlay's coordinates
constexpr const char* kIntensity = "_Intensity";        // an effect's strength
constexpr const char* kOverlayTexture = "_OverlayTex";  // the texture laid over the picture
constexpr const char* kBlurParameters = "_BlurParameters"; // widths of a separable blur step
constexpr const char* kStrength = "_Strength";             // a distortion's strength per axis
constexpr const char* kRotationMatrix = "_RotationMatrix"; // the rotation of a twirl
constexpr const char* kCentreRadius = "_CentreRadius";     // centre (xy) and radii (zw) of a twirl
constexpr const char* kAngle = "_Angle";                   // a twirl's angle in radians
} // namespace Support::EffectProperties
