#version 300 es
// Diffuse lighting, legacy deferred final pass: the surface colour times the ambient harmonics and the
// light buffer's light at this pixel (stored as exp2(-light) unless high dynamic range).

#include "LitAmbient.glsl"

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
out mediump vec3 ambientLight;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    ambientLight = AmbientHarmonics(normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0));
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform lowp vec4 _Color;
uniform mediump sampler2D _LightBuffer;
uniform highp vec4 _DeferredTargetTexel;
in mediump vec3 ambientLight;
out lowp vec4 fragmentColor;
void main()
{
    mediump vec3 stored = texture(_LightBuffer, gl_FragCoord.xy * _DeferredTargetTexel.xy).rgb;
#ifdef TAVIX_HDR_ON
    mediump vec3 light = stored;
#else
    mediump vec3 light = -log2(max(stored, vec3(1.0 / 65536.0)));
#endif
    fragmentColor = vec4(_Color.rgb * (ambientLight + light), _Color.a);
}
#endif
