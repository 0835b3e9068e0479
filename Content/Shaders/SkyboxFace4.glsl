#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _UpTex;
#define SKY_FACE_TEXTURE _UpTex
#include "SkyboxFaceBody.glsl"
#endif
