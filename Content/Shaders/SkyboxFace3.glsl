#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _RightTex;
#define SKY_FACE_TEXTURE _RightTex
#include "SkyboxFaceBody.glsl"
#endif
