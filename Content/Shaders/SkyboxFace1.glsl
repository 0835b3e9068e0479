#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _BackTex;
#define SKY_FACE_TEXTURE _BackTex
#include "SkyboxFaceBody.glsl"
#endif
