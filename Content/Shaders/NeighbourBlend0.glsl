#version 300 es
// Neighbourhood blend along the edge, taps one texel out.
#define NEIGHBOUR_REACH 1.0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "NeighbourBlendBody.glsl"
#endif
