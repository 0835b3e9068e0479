#version 300 es
#define FOG_PASS 0
#ifdef VERTEX
#include "FrustumCornerVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "DistanceHeightFogBody.glsl"
#endif
