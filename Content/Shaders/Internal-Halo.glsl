#version 300 es
// A light's halo: a soft disc added over the scene, brightest at its centre (texture coordinate
// (0.5, 0.5)) and gone at its rim.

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
in lowp vec4 color;
in highp vec2 uv;
out mediump vec4 fragmentColor;
void main()
{
    float falloff = clamp(1.0 - 2.0 * length(uv - vec2(0.5)), 0.0, 1.0);
    fragmentColor = color * (falloff * falloff);
}
#endif
