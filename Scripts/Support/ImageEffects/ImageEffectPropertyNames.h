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
constexpr const char* kSecondTexture = "_SecondTex";       // a second picture a pass blends with its source
constexpr const char* kBlurOffsets = "_BlurOffsets";       // a blur step's offset in texture coordinates (xy)
constexpr const char* kLegacyBlurOffsets = "_LegacyOffsets"; // the one-direction blur's step in texture coordinates (xy, "OffsetBlur")
constexpr const char* kThreshold = "_Threshold";           // a brightness threshold per channel
constexpr const char* kTintColour = "_TintColor";          // the tint of a streak pass
constexpr const char* kSaturation = "_Saturation";         // colour saturation around the brightness, 1 unchanged (streaks, curves)
constexpr const char* kStretchWidth = "_StretchWidth";     // the step factor of a streak stretch
constexpr const char* kFlareColourA = "_FlareColorA";      // the tints of the four flare ghosts
constexpr const char* kFlareColourB = "_FlareColorB";
constexpr const char* kFlareColourC = "_FlareColorC";
constexpr const char* kFlareColourD = "_FlareColorD";
constexpr const char* kBrightThreshold = "_BrightThreshold"; // the brightness a pass acts above: the legacy bright level (x) with its gain (y), the unsharp difference (float)
constexpr const char* kAlphaMask = "_AlphaMask";             // how much the source alpha masks the glow
constexpr const char* kMaskStrength = "_MaskStrength";       // how far the edge mask darkens the borders
constexpr const char* kStreakThreshold = "_StreakThreshold"; // level (x) and gain (y) of a streak's start
constexpr const char* kStreakTint = "_StreakTint";           // the tint of the legacy streaks
constexpr const char* kLegacyStretch = "_LegacyStretch";     // the step factor of a legacy streak stretch
constexpr const char* kParameters = "_Parameters";           // the optimized glow's width, threshold and intensity
constexpr const char* kBloomTexture = "_BloomTex";           // the glow the optimized composite adds
constexpr const char* kExposure = "_Exposure";               // a fixed tone operator's exposure
constexpr const char* kRangeScale = "_RangeScale";           // the user curve's luminance-to-lookup scale
constexpr const char* kCurveTexture = "_CurveTex";           // the baked user curve
constexpr const char* kAdaptionSpeed = "_AdaptSpeed";        // how fast the adapted luminance follows the picture
constexpr const char* kToneParameters = "_ToneParameters";   // key (xyz) and squared white (w) of the adaptive operators
constexpr const char* kAdaptedLuminance = "_AdaptedLumTex";  // the 1 x 1 adapted luminance
constexpr const char* kCornerBlur = "_CornerBlur";           // the share of the blurred picture towards the corners
constexpr const char* kVignetteTexture = "_VignetteTex";     // the blurred picture the corners mix in
constexpr const char* kChromaticAberration = "_ChromaticAberration"; // the channel shift towards the edges
constexpr const char* kAxialAberration = "_AxialAberration";         // the axial shift's strength
constexpr const char* kBlurDistance = "_BlurDistance";               // the axial taps' range (x .. y)
constexpr const char* kLuminance = "_Luminance";                     // the reciprocal luminance weight of the axial taps
constexpr const char* kShaftBlurRadius = "_ShaftBlurRadius";         // the radial blur's step (xy)
constexpr const char* kSunPosition = "_SunPosition";                 // the sun on screen (xy), its depth (z), the radius limit (w)
constexpr const char* kSkyboxTexture = "_SkyboxTex";                 // the sky alone, to tell sky from scene
constexpr const char* kSunColour = "_SunColor";                      // the shafts' colour
constexpr const char* kEdgeThresholdMin = "_EdgeThresholdMin";   // the least luminance contrast taken for an edge
constexpr const char* kEdgeThreshold = "_EdgeThreshold";         // the luminance contrast where an edge starts
constexpr const char* kEdgeSharpness = "_EdgeSharpness";         // how fast an edge's blend grows with its contrast
constexpr const char* kNeighbourOffsetScale = "_NeighbourOffsetScale"; // the reach of a neighbourhood blend's taps
constexpr const char* kNeighbourBlendStrength = "_NeighbourBlendStrength"; // how strongly a gradient turns into blending
constexpr const char* kBlurredTexture = "_BlurredTex";           // a blurred copy of the picture
constexpr const char* kAdaptationTexture = "_AdaptTex";          // the adapted luminance range
constexpr const char* kCurrentTexture = "_CurrentTex";           // this frame's measurement
constexpr const char* kAdaptationParameters = "_AdaptParams";    // step (x), lower (y) and upper (z) limits
constexpr const char* kRgbLookup = "_RgbLookup";                 // the channel responses, one row each
constexpr const char* kDepthLookup = "_DepthLookup";             // the depth-to-blend response
constexpr const char* kRgbDepthLookup = "_RgbDepthLookup";       // the channel responses far away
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
