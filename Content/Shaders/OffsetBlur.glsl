#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform highp vec4 _LegacyOffsets;
#define TAP_OFFSETS _LegacyOffsets
#include "OffsetGaussBody.glsl"
#endif
