#version 300 es
// Replaces one colour by another: the nearer a texel is to the replaced colour (nothing from half
// the distance on), the more it takes the replacement.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump vec4 _SelectiveSource;
uniform mediump vec4 _SelectiveTarget;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    mediump float keep = clamp(2.0 * length(colour.rgb - _SelectiveSource.rgb), 0.0, 1.0);
    fragmentColor = vec4(mix(_SelectiveTarget.rgb, colour.rgb, keep), colour.a);
}
#endif
