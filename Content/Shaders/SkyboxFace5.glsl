#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _DownTex;
#define SKY_FACE_TEXTURE _DownTex
#include "SkyboxFaceBody.glsl"
#endif
