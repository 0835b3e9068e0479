#version 300 es
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
uniform lowp sampler2D _FrontTex;
#define SKY_FACE_TEXTURE _FrontTex
#include "SkyboxFaceBody.glsl"
#endif
