#version 300 es
// Barrel distortion: each coordinate is pushed from the centre by its squared distance times the strength.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform highp vec4 _Strength;
void main()
{
    highp vec2 fromCentre = uv - 0.5;
    highp vec2 bent = uv - fromCentre * dot(fromCentre, fromCentre) * _Strength.xy * 2.0;
    fragmentColor = texture(_MainTex, bent);
}
#endif
