#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _LeftTex;
#define SKY_FACE_TEXTURE _LeftTex
#include "SkyboxFaceBody.glsl"
#endif
