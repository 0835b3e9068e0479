#version 300 es
#ifdef FRAGMENT
uniform lowp sampler2D _BackTex;
#define SKY_FACE_TEXTURE _BackTex
#endif
#include "SkyboxFaceBody.glsl"
