#version 300 es
// Channel curves blended towards the far curves by scene depth, then saturation.
#define CURVES_DEPTH 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _DepthLookup;
uniform mediump sampler2D _RgbDepthLookup;
uniform highp sampler2D _CameraDepthTexture;
#include "CurvesBody.glsl"
#endif
