#version 300 es
// Diffuse lighting, G-buffer pass: the surface goes into the four deferred targets (albedo, specular,
// world normal, and the ambient light the lights then add to). A low-dynamic-range light target holds
// exp2(-light), so lights accumulate by multiplying and the final pass takes -log2 of it.

#include "LitAmbient.glsl"

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
out highp vec3 worldNormal;
out mediump vec3 ambientLight;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldNormal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
    ambientLight = AmbientHarmonics(worldNormal);
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
in highp vec3 worldNormal;
in mediump vec3 ambientLight;
layout(location = 0) out lowp vec4 gbuffer0;
layout(location = 1) out lowp vec4 gbuffer1;
layout(location = 2) out mediump vec4 gbuffer2;
layout(location = 3) out mediump vec4 gbuffer3;
void main()
{
    gbuffer0 = vec4(_Color.rgb, 1.0);
    gbuffer1 = vec4(0.0);
    gbuffer2 = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);
    mediump vec3 light = _Color.rgb * ambientLight;
#ifdef TAVIX_HDR_ON
    gbuffer3 = vec4(light, 1.0);
#else
    gbuffer3 = vec4(exp2(-light), 1.0);
#endif
}
#endif
