#version 300 es
// Each channel is looked up in the ramp by its own brightness: the ramp's channel at that position.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _RampTex;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    fragmentColor = vec4(texture(_RampTex, vec2(colour.r, 0.5)).r, texture(_RampTex, vec2(colour.g, 0.5)).g,
                         texture(_RampTex, vec2(colour.b, 0.5)).b, colour.a);
}
#endif
