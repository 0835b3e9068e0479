#version 300 es
#define STREAK_PASS 3
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform highp vec4 _LegacyOffsets;
uniform highp float _LegacyStretch;
uniform highp vec4 _StreakThreshold;
uniform mediump vec4 _StreakTint;
#define STREAK_OFFSETS _LegacyOffsets
#define STREAK_STRETCH _LegacyStretch
#define STREAK_THRESHOLD _StreakThreshold
#define STREAK_TINT _StreakTint
#define STREAK_SATURATION 1.0
#include "StreakBody.glsl"
#endif
