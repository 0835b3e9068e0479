#version 300 es
// Edges in depth and normals, two crossed pairs.
#define EDGE_MODE 1
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "EdgeDetectBody.glsl"
#endif
