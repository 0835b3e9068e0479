#version 310 es
#define BOKEH_SCALE 2.0
#ifdef VERTEX
#include "BokehPoint.glsl"
#include "BokehSplatterVertex.glsl"
#endif
#ifdef FRAGMENT
#define SPRITE_UV gl_PointCoord
#include "SpriteFragment.glsl"
#endif
