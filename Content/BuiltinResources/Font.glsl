#version 300 es
// Text of the built-in font, in the scene or on screen: the vertex colour times the text colour, its
// alpha times the font texture's coverage.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in mediump vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out lowp vec4 color;
out mediump vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in lowp vec4 color;
in mediump vec2 uv;
out lowp vec4 fragmentColor;
void main()
{
    lowp vec4 c = color * _Color;
    c.a *= texture(_MainTex, uv).a;
    fragmentColor = c;
}
#endif
