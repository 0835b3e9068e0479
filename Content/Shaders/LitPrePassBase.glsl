#version 300 es
// Diffuse lighting, legacy deferred base pass: the world normal into the normals target (no
// specular power: the surface is matte).

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
out highp vec3 worldNormal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
}
#endif

#ifdef FRAGMENT
precision mediump float;
in highp vec3 worldNormal;
out mediump vec4 fragmentColor;
void main()
{
    fragmentColor = vec4(normalize(worldNormal) * 0.5 + 0.5, 0.0);
}
#endif
