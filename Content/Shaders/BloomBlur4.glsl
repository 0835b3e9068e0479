#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform highp vec4 _BlurOffsets;
#define TAP_OFFSETS _BlurOffsets
#include "OffsetGaussBody.glsl"
#endif
