#version 300 es
// An object's screen-space motion since the previous frame, in texture coordinates: its current
// clip position against the previous one (previous world matrix, previous view-projection).

#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
uniform highp mat4 _NonJitteredVP;
uniform highp mat4 _PreviousVP;
uniform highp mat4 _PreviousM;
uniform highp float _MotionVectorDepthBias;
out highp vec4 clipNow;
out highp vec4 clipBefore;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    // Drawn over the scene's own depth: moved a little towards the camera.
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    clipNow = _NonJitteredVP * (tavix_ObjectToWorld * in_POSITION0);
    clipBefore = _PreviousVP * (_PreviousM * in_POSITION0);
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp float _ForceNoMotion;
in highp vec4 clipNow;
in highp vec4 clipBefore;
out highp vec4 fragmentColor;
void main()
{
    vec2 motion = (clipNow.xy / clipNow.w - clipBefore.xy / clipBefore.w) * 0.5;
    if (_ForceNoMotion > 0.5)
        motion = vec2(0.0);
    fragmentColor = vec4(motion, 0.0, 1.0);
}
#endif
