#version 300 es
#define OVERLAY_MODE 0
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#endif
#include "TextureOverlayBody.glsl"
