#version 300 es
// A deferred camera's depth-normals texture from its G-buffer: the world normal of the normals target
// turned into view space and the depth texture made linear, packed as the depth-normals pass packs
// them. Background pixels keep the cleared value.

#ifdef VERTEX
#include "EffectVertex.glsl"
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _CameraNormalsTexture;
uniform highp vec4 _ZBufferParams;
// The view matrix the objects drew with (camera looking down -z), not the camera's own
// world-to-camera built-in, whose z points forward.
uniform highp mat4 _CameraWorldToView;
in highp vec2 uv;
out highp vec4 fragmentColor;
const float kStereoScale = 1.7777;
void main()
{
    highp float rawDepth = texture(_CameraDepthTexture, uv).r;
    if (rawDepth >= 1.0)
        discard;
    highp float depth = 1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y);
    vec3 worldNormal = texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0;
    vec3 n = normalize(mat3(_CameraWorldToView) * worldNormal);
    vec2 packedNormal = n.xy / (n.z + 1.0) / kStereoScale * 0.5 + 0.5;
    vec2 packedDepth = fract(vec2(1.0, 255.0) * clamp(depth, 0.0, 0.9999));
    packedDepth.x -= packedDepth.y / 255.0;
    fragmentColor = vec4(packedNormal, packedDepth);
}
#endif
