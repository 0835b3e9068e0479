#version 300 es
// The luminance range measure of one texel: red the least brightness, green one minus the most
// (both reduce by taking the minimum; black then stands for the full range 0..1).
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
void main()
{
    mediump float brightness = Brightness(texture(_MainTex, uv).rgb);
    fragmentColor = vec4(brightness, 1.0 - brightness, 0.0, 1.0);
}
#endif
