#version 300 es
#define OVERLAY_MODE 2
#include "TextureOverlayBody.glsl"
