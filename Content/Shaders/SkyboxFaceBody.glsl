// One face of the six-sided sky: the face's texture times the tint, wherever the cube lies.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Tint;
in highp vec2 uv;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = texture(SKY_FACE_TEXTURE, uv) * _Tint;
}
#endif
