/*
 * Holds the log messages of the image effects as constants. Messages that name a shader, effect or
 * texture are split into pieces, and the code that logs them joins the pieces around the names.
 */
#pragma once

// The image effects' own texts, one per role; every effect that logs a role uses the text here.
namespace Support::EffectTexts
{
constexpr const char* kMissingShader = "Image effect: missing shader in ";
// The spaces at the inner ends belong to the text: a name is inserted directly, as in "the shader
// A on effect B is not supported on this platform."
constexpr const char* kUnsupportedShaderOpening = "Image effect: the shader ";
constexpr const char* kUnsupportedShaderMiddle = " on effect ";
constexpr const char* kUnsupportedShaderClosing = " is not supported on this platform.";
constexpr const char* kShaderCheckOpening = "Image effect: checking shader ";
constexpr const char* kShaderCheckMiddle = " for effect ";
constexpr const char* kShaderCheckClosing = ".";
constexpr const char* kOverrideWarningOpening = "Image effect ";
constexpr const char* kOverrideWarningClosing = " does not check its own resources (EnsureResources is not overridden).";
constexpr const char* kDisabledWarningOpening = "Image effect ";
constexpr const char* kDisabledWarningClosing = " was disabled: the platform does not support it.";
constexpr const char* kBatchSizeRefused = "Batch meshes: the target size gives no primitive count in the int range; nothing is built.";
constexpr const char* kDrawUtilityUsed = "Effect drawing utility: in use.";
constexpr const char* kInvalidAdaptiveType = "Tone mapping: the mapper type is not an adaptive operator (5 or 6); the picture is copied unchanged.";
constexpr const char* kMissingNoiseTexture = "Film grain: no noise texture is set; the picture is copied unchanged.";
constexpr const char* kNoiseShadersNotSet = "Noise and scratches: the shaders are not set; the effect is disabled.";
constexpr const char* kMissingLookup = "Lookup colour correction: there is no lookup strip to convert.";
// One opening serves both closings below, which state different height rules.
constexpr const char* kInvalidStripOpening = "Lookup colour correction: the texture ";
// A height of 16 meets this rule, a height of 20 does not.
constexpr const char* kInvalidStripVolumeClosing = " cannot become a lookup volume (its height must be a power of two).";
// A strip 256 wide must be 16 high, since 16 * 16 = 256.
constexpr const char* kInvalidStripClosing = " is not a lookup strip (its height must be the whole square root of its width).";
constexpr const char* kAuxiliaryCameraPrefix = "Motion blur velocity camera for ";
constexpr const char* kAuxiliaryCameraSuffix = "";
} // namespace Support::EffectTexts
