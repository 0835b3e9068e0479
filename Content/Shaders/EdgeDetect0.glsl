#version 300 es
// Edges in depth and normals, four diagonal taps.
#define EDGE_MODE 0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "EdgeDetectBody.glsl"
#endif
