#version 300 es
#define OVERLAY_MODE 1
#include "TextureOverlayBody.glsl"
