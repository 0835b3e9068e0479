#version 300 es
// Crease shading: where the full depth lies behind its blurred copy (an inside corner) the picture
// darkens by the difference times the gain and _Intensity; a plane (flat or sloped) is untouched.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _FullDepthTex;
uniform mediump sampler2D _BlurredDepthTex;
uniform mediump float _Intensity;
const mediump float kCreaseGain = 16.0;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    mediump float behind = texture(_FullDepthTex, uv).r - texture(_BlurredDepthTex, uv).r;
    mediump float shade = clamp(behind * kCreaseGain, 0.0, 1.0) * _Intensity;
    fragmentColor = vec4(colour.rgb * (1.0 - shade), colour.a);
}
#endif
