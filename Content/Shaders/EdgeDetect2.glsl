#version 300 es
// Edges in depth, a 3 x 3 gradient.
#define EDGE_MODE 2
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "EdgeDetectBody.glsl"
#endif
