#version 300 es
// Deferred reflections, composite: the reflections target added to the light of the covered pixels;
// a low-dynamic-range light target holds exp2(-light), so the reflection goes in multiplied, as
// exp2(-reflection).

#ifdef VERTEX
#include "PositionVertex.glsl"
#endif

#ifdef FRAGMENT
precision highp float;
uniform mediump sampler2D _CameraReflectionsTexture;
uniform highp vec4 _DeferredTargetTexel;
out mediump vec4 fragmentColor;
void main()
{
    mediump vec3 reflection = texture(_CameraReflectionsTexture, gl_FragCoord.xy * _DeferredTargetTexel.xy).rgb;
#ifdef TAVIX_HDR_ON
    fragmentColor = vec4(reflection, 0.0);
#else
    fragmentColor = vec4(exp2(-reflection), 1.0);
#endif
}
#endif
