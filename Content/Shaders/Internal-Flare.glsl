#version 300 es
// Lens-flare elements: the flare texture's cell tinted by the element's colour, added over the image.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform mediump sampler2D _FlareTexture;
in lowp vec4 color;
in highp vec2 uv;
out mediump vec4 fragmentColor;
void main()
{
    fragmentColor = texture(_FlareTexture, uv) * color;
}
#endif
