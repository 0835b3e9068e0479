#version 300 es
// One adaptation step of the range state (_MainTex, 1 x 1) towards this frame's measure: the least
// brightness kept at most the lower limit, the most at least the upper one, moved by the step.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _CurrentTex;
uniform highp vec4 _AdaptParams;
void main()
{
    highp vec2 previous = texture(_MainTex, vec2(0.5)).rg;
    highp vec2 measured = texture(_CurrentTex, vec2(0.5)).rg;
    highp vec2 wanted = vec2(min(measured.r, _AdaptParams.y), min(measured.g, 1.0 - _AdaptParams.z));
    fragmentColor = vec4(mix(previous, wanted, _AdaptParams.x), 0.0, 1.0);
}
#endif
