#version 300 es
#define SKY_FACE_TEXTURE _BackTex
#include "SkyboxFaceBody.glsl"
