#version 300 es
// Neighbourhood blend along the edge, taps two texels out.
#define NEIGHBOUR_REACH 2.0
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "NeighbourBlendBody.glsl"
#endif
