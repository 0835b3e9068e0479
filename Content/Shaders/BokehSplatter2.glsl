#version 310 es
#define BOKEH_SCALE 2.0
#ifdef VERTEX
#include "BokehPoint.glsl"
#include "BokehSplatterVertex.glsl"
#endif
#ifdef FRAGMENT
#include "BokehSplatterFragment.glsl"
#endif
