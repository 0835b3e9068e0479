#version 300 es
// Legacy deferred lighting, one light into the light buffer: the light's diffuse share at each pixel,
// without the surface colour (the objects' final pass multiplies it in). Added for a high-dynamic-range
// buffer; multiplied in as exp2(-light) otherwise.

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
out mediump vec4 fragmentColor;
#include "DeferredLight.glsl"
void main()
{
    mediump vec3 light = DeferredLightAt(DeferredScreenUV());
#ifdef TAVIX_HDR_ON
    fragmentColor = vec4(light, 0.0);
#else
    fragmentColor = vec4(exp2(-light), 1.0);
#endif
}
#endif
