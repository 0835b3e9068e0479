// The fog quad's vertex stage: the vertex depth names the row of _FrustumCorners holding the
// far-plane ray of this corner; the quad itself lies at depth 0.
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 _FrustumCorners;
out highp vec2 uv;
out highp vec3 farRay;
void main()
{
    gl_Position = glstate_matrix_mvp * vec4(in_POSITION0.xy, 0.0, 1.0);
    uv = in_TEXCOORD0;
    int row = int(in_POSITION0.z + 0.5);
    farRay = vec3(_FrustumCorners[0][row], _FrustumCorners[1][row], _FrustumCorners[2][row]);
}
