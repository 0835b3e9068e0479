#version 300 es
// Edges in the picture's luminance, two crossed pairs.
#define EDGE_MODE 4
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "EdgeDetectBody.glsl"
#endif
