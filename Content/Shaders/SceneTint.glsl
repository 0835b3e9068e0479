#version 300 es
// The puzzle's pieces: every face takes the tint of the world axis it faces (blended by the squared
// normal, so the weights add up to one), the axis tints the scene colour setup and the turn tints write.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
out mediump vec3 worldNormal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = mat3(tavix_ObjectToWorld) * in_NORMAL0;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _TintX;
uniform lowp vec4 _TintY;
uniform lowp vec4 _TintZ;
in mediump vec3 worldNormal;
out lowp vec4 fragmentColor;
void main()
{
    mediump vec3 n = normalize(worldNormal);
    mediump vec3 weight = n * n;
    fragmentColor = vec4(weight.x * _TintX.rgb + weight.y * _TintY.rgb + weight.z * _TintZ.rgb, 1.0);
}
#endif
