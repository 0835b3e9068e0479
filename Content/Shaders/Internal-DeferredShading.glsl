#version 300 es
// Deferred shading, one light: each pixel takes its world position from the depth texture and its
// surface from the G-buffer, and gets the light's diffuse share as the forward add pass would give
// it. Added for a high-dynamic-range target; multiplied in as exp2(-light) otherwise.

#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _CameraGBufferTexture0;
out mediump vec4 fragmentColor;
#include "DeferredLight.glsl"
void main()
{
    highp vec2 uv = DeferredScreenUV();
    mediump vec3 light = texture(_CameraGBufferTexture0, uv).rgb * DeferredLightAt(uv);
#ifdef TAVIX_HDR_ON
    fragmentColor = vec4(light, 0.0);
#else
    fragmentColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
