#version 300 es
// Clears a rectangle by drawing it: _Color, at the depth the vertices give.

#ifdef VERTEX
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = in_POSITION0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = _Color;
}
#endif
