#version 300 es
// A one-direction blur: five binomial taps _Offsets.xy apart (in texture coordinates).
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform highp vec4 _Offsets;
const mediump float kWeights[3] = float[3](0.375, 0.25, 0.0625);
void main()
{
    mediump vec4 sum = texture(_MainTex, uv) * kWeights[0];
    for (int i = 1; i < 3; ++i)
        sum += (texture(_MainTex, uv + _Offsets.xy * float(i)) + texture(_MainTex, uv - _Offsets.xy * float(i))) * kWeights[i];
    fragmentColor = sum;
}
#endif
