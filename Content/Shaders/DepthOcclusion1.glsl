#version 300 es
#define OCCLUSION_PASS 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "DepthOcclusionBody.glsl"
#endif
