#version 300 es
#ifdef FRAGMENT
uniform lowp sampler2D _FrontTex;
#define SKY_FACE_TEXTURE _FrontTex
#endif
#include "SkyboxFaceBody.glsl"
