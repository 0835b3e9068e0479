#version 300 es
// Deferred shading, final pass: the low-dynamic-range light target's exp2(-light) decoded into the
// camera target, over the pixels the G-buffer covered (the stencil's non-background mark).

#ifdef VERTEX
#include "EffectVertex.glsl"
#endif

#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _MainTex;
in highp vec2 uv;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = vec4(-log2(max(texture(_MainTex, uv).rgb, vec3(1.0 / 65536.0))), 1.0);
}
#endif
