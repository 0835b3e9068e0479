#version 300 es
// Brightness tinted warm: grey raised in red, lowered in blue.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
const mediump vec3 kSepiaTint = vec3(0.191, -0.054, -0.221);
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    fragmentColor = vec4(clamp(vec3(Brightness(colour.rgb)) + kSepiaTint, 0.0, 1.0), colour.a);
}
#endif
