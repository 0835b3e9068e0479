#version 300 es
#define SKY_FACE_TEXTURE _RightTex
#include "SkyboxFaceBody.glsl"
