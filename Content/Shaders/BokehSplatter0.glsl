#version 310 es
// Bright texels that stand out from the blurred picture, with a circle large enough to show, are
// appended as bokeh points; the picture itself is copied.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
#include "BokehPoint.glsl"
layout(binding = 0, offset = 0) uniform atomic_uint _BokehPoints_counter;
uniform mediump sampler2D _BlurredColor;
uniform mediump sampler2D _FgCocMask;
uniform highp float _SpawnHeuristic;
uniform highp vec4 _BokehParams;
const highp float kKernelReach = 4.0;
const highp float kLeastRadius = 1.0;
void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    highp float brightness = Brightness(colour.rgb);
    highp float around = Brightness(texture(_BlurredColor, uv).rgb);
    highp float coc = max(colour.a, texture(_FgCocMask, uv).a);
    highp float radius = coc * _BokehParams.w * kKernelReach;
    if (brightness > _BokehParams.z && brightness - around > _SpawnHeuristic && radius >= kLeastRadius)
    {
        uint slot = atomicCounterIncrement(_BokehPoints_counter);
        if (slot < uint(bokehPoints.length()))
            bokehPoints[slot] = BokehPoint(uv.x, uv.y, colour.r, colour.g, colour.b, radius, _BokehParams.y);
    }
    fragmentColor = colour;
}
#endif
