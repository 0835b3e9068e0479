#version 300 es
// Luminance-edge blend with taps 1 texel(s) out and its thresholds from the material.
#define EDGE_REACH 1.0
#define THRESHOLD_MIN _EdgeThresholdMin
#define THRESHOLD _EdgeThreshold
#define SHARPNESS _EdgeSharpness
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump float _EdgeThresholdMin;
uniform mediump float _EdgeThreshold;
uniform mediump float _EdgeSharpness;
#include "EdgeBlendBody.glsl"
#endif
