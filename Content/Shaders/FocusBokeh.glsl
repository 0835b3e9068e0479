#version 300 es
// One sprite quad per texel of the bokeh source: the quad grows from its texel by the texel's circle
// and carries its colour; black texels give empty quads. Added onto the target.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
uniform highp sampler2D _BokehSource;
uniform highp vec4 _AspectScale;
uniform highp float _Intensity;
out highp vec2 cornerUv;
out mediump vec4 pointColour;
void main()
{
    highp vec2 texel = 1.0 / vec2(textureSize(_BokehSource, 0));
    mediump vec4 info = texture(_BokehSource, in_TEXCOORD1 + 0.5 * texel);
    highp vec2 centre = in_POSITION0.xy + texel;
    highp vec2 extent = (in_TEXCOORD0 - 0.5) * 2.0 * _AspectScale.xy * info.a;
    gl_Position = glstate_matrix_mvp * vec4(centre + extent, 0.0, 1.0);
    cornerUv = in_TEXCOORD0;
    pointColour = vec4(info.rgb * _Intensity, 1.0);
}
#endif
#ifdef FRAGMENT
#define SPRITE_UV cornerUv
in highp vec2 cornerUv;
#include "SpriteFragment.glsl"
#endif
