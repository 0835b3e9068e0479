#pragma once

// The material-property texts the effect shaders declare, one per role. A role that recurs in
// several effects has the one text here; a new effect adds its roles as rows.
namespace Support::EffectProperties
{
constexpr const char* kRampTexture = "_RampTex";
} // namespace Support::EffectProperties
