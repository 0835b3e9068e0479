#version 300 es
// Deferred reflections, one probe: each covered pixel takes its world position from the depth
// texture, its normal from G-buffer target 2 and its specular colour from target 1, and reflects the
// view ray into the probe's cube (box-projected when the probe asks for it). Alpha is the probe's
// weight: 1 inside its box, falling to 0 over its blend distance outside it.

#ifdef VERTEX
#include "PositionVertex.glsl"
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform lowp sampler2D _CameraGBufferTexture1;
uniform mediump sampler2D _CameraGBufferTexture2;
uniform highp vec4 _DeferredTargetTexel;
uniform mediump samplerCube tavix_SpecCube0;
uniform mediump vec4 tavix_SpecCube0_HDR;
uniform highp vec4 tavix_SpecCube0_BoxMin;
uniform highp vec4 tavix_SpecCube0_BoxMax;
uniform highp vec4 tavix_SpecCube0_ProbePosition;
uniform highp vec4 tavix_SpecCube1_ProbePosition;
out mediump vec4 fragmentColor;

#include "DeferredPosition.glsl"

mediump vec3 DecodeHDR(mediump vec4 data, mediump vec4 decode)
{
    mediump float alpha = decode.w == 1.0 ? data.a : 1.0;
    return decode.x * pow(max(alpha, 1e-4), decode.y) * data.rgb;
}

highp vec3 BoxProjected(highp vec3 direction, highp vec3 position)
{
    if (tavix_SpecCube0_ProbePosition.w <= 0.0)
        return direction;
    highp vec3 toMax = (tavix_SpecCube0_BoxMax.xyz - position) / direction;
    highp vec3 toMin = (tavix_SpecCube0_BoxMin.xyz - position) / direction;
    highp vec3 exit = mix(toMin, toMax, step(vec3(0.0), direction));
    highp float distance = min(min(exit.x, exit.y), exit.z);
    return position + direction * distance - tavix_SpecCube0_ProbePosition.xyz;
}

void main()
{
    highp vec2 uv = gl_FragCoord.xy * _DeferredTargetTexel.xy;
    highp vec3 position = DeferredWorldAt(uv, DeferredClipDepth(texture(_CameraDepthTexture, uv).r));
    // From the near plane's point of the pixel: the view ray of perspective and orthographic cameras.
    highp vec3 view = normalize(position - DeferredWorldAt(uv, -1.0));
    mediump vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    mediump vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    highp vec3 direction = BoxProjected(normalize(reflect(view, normal)), position);
    mediump vec3 probe = DecodeHDR(texture(tavix_SpecCube0, direction), tavix_SpecCube0_HDR);
    highp vec3 outside = max(vec3(0.0), max(tavix_SpecCube0_BoxMin.xyz - position, position - tavix_SpecCube0_BoxMax.xyz));
    highp float weight = 1.0 - clamp(length(outside) / tavix_SpecCube1_ProbePosition.w, 0.0, 1.0);
    fragmentColor = vec4(probe * specular, weight);
}
#endif
