#version 300 es
// The motion the camera alone causes: each pixel's world position from the depth texture, seen by
// the previous view-projection. The depth is written too, for a motion texture with its own depth.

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
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
in highp vec2 uv;
out highp vec4 fragmentColor;
void main()
{
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec4 ndc = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    highp vec4 world = inverse(_NonJitteredVP) * ndc;
    world /= world.w;
    highp vec4 before = _PreviousVP * world;
    vec2 motion = (ndc.xy - before.xy / before.w) * 0.5;
    fragmentColor = vec4(motion, 0.0, 1.0);
    gl_FragDepth = depth;
}
#endif
