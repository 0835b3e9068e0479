#version 300 es
// The camera's depth-normals texture: the view-space normal packed into two channels (stereographic
// projection), the linear depth over the far plane into the other two (8 + 8 bits).

#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 glstate_matrix_invtrans_modelview0;
uniform highp vec4 _ProjectionParams;
out highp vec3 viewNormal;
out highp float depth;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    viewNormal = mat3(glstate_matrix_invtrans_modelview0) * in_NORMAL0;
    depth = -(glstate_matrix_modelview0 * in_POSITION0).z * _ProjectionParams.w;
}
#endif

#ifdef FRAGMENT
precision highp float;
in highp vec3 viewNormal;
in highp float depth;
out highp vec4 fragmentColor;
const float kStereoScale = 1.7777;
void main()
{
    vec3 n = normalize(viewNormal);
    vec2 packedNormal = n.xy / (n.z + 1.0) / kStereoScale * 0.5 + 0.5;
    vec2 packedDepth = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.9999));
    packedDepth.x -= packedDepth.y / 255.0;
    fragmentColor = vec4(packedNormal, packedDepth);
}
#endif
