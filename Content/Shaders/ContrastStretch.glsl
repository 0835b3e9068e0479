#version 300 es
// Stretches every channel from the adapted range (red the least brightness, green one minus the
// most) to 0..1.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump sampler2D _AdaptTex;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    mediump vec2 range = texture(_AdaptTex, vec2(0.5)).rg;
    mediump float least = range.r;
    mediump float most = 1.0 - range.g;
    fragmentColor = vec4(clamp((colour.rgb - least) / max(most - least, 1.0 / 255.0), 0.0, 1.0), colour.a);
}
#endif
