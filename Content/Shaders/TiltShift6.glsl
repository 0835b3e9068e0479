#version 300 es
// The reduced-size blur over the sharp picture by its blur share.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _BlurredTex;
void main()
{
    mediump vec4 blurred = texture(_BlurredTex, uv);
    mediump vec4 sharp = texture(_MainTex, uv);
    fragmentColor = vec4(mix(sharp.rgb, blurred.rgb, blurred.a), sharp.a);
}
#endif
