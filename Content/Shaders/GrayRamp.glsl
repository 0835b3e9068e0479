#version 300 es
// The picture's brightness, shifted, looked up in the tone ramp.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _RampTex;
uniform mediump float _RampOffset;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    mediump vec4 tone = texture(_RampTex, vec2(Brightness(colour.rgb) + _RampOffset, 0.5));
    fragmentColor = vec4(tone.rgb, colour.a);
}
#endif
