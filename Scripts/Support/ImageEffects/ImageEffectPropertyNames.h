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
constexpr const char* kEdgeThresholdMin = "_EdgeThresholdMin";   // the least luminance contrast taken for an edge
constexpr const char* kEdgeThreshold = "_EdgeThreshold";         // the luminance contrast where an edge starts
constexpr const char* kEdgeSharpness = "_EdgeSharpness";         // how fast an edge's blend grows with its contrast
constexpr const char* kNeighbourOffsetScale = "_NeighbourOffsetScale"; // the reach of a neighbourhood blend's taps
constexpr const char* kNeighbourBlendStrength = "_NeighbourBlendStrength"; // how strongly a gradient turns into blending
constexpr const char* kBlurOffsets = "_Offsets";                 // the legacy one-direction blur's step (xy)
constexpr const char* kBlurredTexture = "_BlurredTex";           // a blurred copy of the picture
constexpr const char* kBrightThreshold = "_BrightThreshold";     // the brightness below which nothing is changed
constexpr const char* kAdaptationTexture = "_AdaptTex";          // the adapted luminance range
constexpr const char* kCurrentTexture = "_CurrentTex";           // this frame's measurement
constexpr const char* kAdaptationParameters = "_AdaptParams";    // step (x), lower (y) and upper (z) limits
constexpr const char* kRgbLookup = "_RgbLookup";                 // the channel responses, one row each
constexpr const char* kDepthLookup = "_DepthLookup";             // the depth-to-blend response
constexpr const char* kRgbDepthLookup = "_RgbDepthLookup";       // the channel responses far away
constexpr const char* kSaturation = "_Saturation";               // colour saturation, 1 unchanged
constexpr const char* kSelectiveSourceColour = "_SelectiveSource"; // the colour replaced
constexpr const char* kSelectiveTargetColour = "_SelectiveTarget"; // its replacement
constexpr const char* kLutScale = "_LutScale";                   // a lookup volume's (n - 1) / n
constexpr const char* kLutOffset = "_LutOffset";                 // a lookup volume's half texel
constexpr const char* kLutTexture = "_LutTex";                   // the lookup volume
constexpr const char* kSensitivity = "_Sensitivity";             // depth (x) and normal (y, w) sensitivity of edges
constexpr const char* kBackgroundFade = "_BackgroundFade";       // how far the picture fades to the background
constexpr const char* kSampleDistance = "_SampleDistance";       // the edge taps' distance in texels
constexpr const char* kBackgroundColour = "_BackgroundColour";   // the flat colour behind edges
constexpr const char* kEdgeExponent = "_EdgeExponent";           // the exponent of an edge's strength
constexpr const char* kFullDepth = "_FullDepthTex";              // the scene depth at full size
constexpr const char* kBlurredDepth = "_BlurredDepthTex";        // the scene depth blurred at half size
} // namespace Support::EffectProperties
