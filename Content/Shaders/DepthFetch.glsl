#version 300 es
// The scene depth as a grey picture.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform highp sampler2D _CameraDepthTexture;
void main()
{
    highp float depth = texture(_CameraDepthTexture, uv).r;
    fragmentColor = vec4(depth, depth, depth, 1.0);
}
#endif
