// The grain grid's vertex stage: positions in 0..1 across the target (also the picture's
// coordinates), the quad's noise window (set 0) and its own 0..1 coordinates (set 1).
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec2 in_TEXCOORD1;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
out highp vec2 noiseWindow;
out highp vec2 quadUv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_POSITION0.xy;
    noiseWindow = in_TEXCOORD0;
    quadUv = in_TEXCOORD1;
}
