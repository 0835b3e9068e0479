#version 300 es
// The canvas shader for main textures whose alpha lives in a second texture (_AlphaTex.r).

#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in mediump vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform lowp vec4 _Color;
out lowp vec4 color;
out mediump vec2 uv;
out highp vec2 canvasPosition;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0 * _Color;
    uv = in_TEXCOORD0;
    canvasPosition = in_POSITION0.xy;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _AlphaTex;
uniform mediump vec4 _TextureSampleAdd;
uniform mediump float _UseClipRect;
uniform highp vec4 _ClipRect;
in lowp vec4 color;
in mediump vec2 uv;
in highp vec2 canvasPosition;
out lowp vec4 fragmentColor;
void main()
{
    lowp vec4 sampled = texture(_MainTex, uv);
    sampled.a = texture(_AlphaTex, uv).r;
    lowp vec4 c = (sampled + _TextureSampleAdd) * color;
    if (_UseClipRect > 0.5)
    {
        bvec4 inside = bvec4(greaterThanEqual(canvasPosition, _ClipRect.xy), lessThan(canvasPosition, _ClipRect.zw));
        c.a *= all(inside) ? 1.0 : 0.0;
    }
#ifdef TAVIX_UI_ALPHA_CLIP
    // A stencil-writing mask must not mark what it does not cover.
    if (c.a < 0.001)
        discard;
#endif
    fragmentColor = c;
}
#endif
