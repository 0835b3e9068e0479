#version 300 es
// Edges in depth, two crossed pairs.
#define EDGE_MODE 3
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "EdgeDetectBody.glsl"
#endif
