#version 300 es
#define SKY_FACE_TEXTURE _FrontTex
#include "SkyboxFaceBody.glsl"
