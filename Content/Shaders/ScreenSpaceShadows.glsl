#version 300 es
// Screen-space shadow collector: each pixel of the camera's view takes its world position from the
// camera's depth texture (along the corner rays in the normals, or through the inverse projection for
// cameras with an explicit projection) and looks its cascade up in the light's shadow map. The mask
// holds the shadow attenuation in every channel.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_NORMAL0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 screenUV;
out highp vec3 viewRay;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    screenUV = in_TEXCOORD0;
    viewRay = in_NORMAL0;
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 tavix_OrthoParams;
uniform highp mat4 tavix_CameraToWorld;
uniform highp mat4 tavix_CameraInvProjection;
uniform highp mat4 tavix_WorldToShadow0;
uniform highp mat4 tavix_WorldToShadow1;
uniform highp mat4 tavix_WorldToShadow2;
uniform highp mat4 tavix_WorldToShadow3;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _LightSplitsNear;
uniform highp vec4 _LightSplitsFar;
uniform highp vec4 tavix_ShadowSplitSpheres0;
uniform highp vec4 tavix_ShadowSplitSpheres1;
uniform highp vec4 tavix_ShadowSplitSpheres2;
uniform highp vec4 tavix_ShadowSplitSpheres3;
uniform highp vec4 tavix_ShadowSplitSqRadii;
in highp vec2 screenUV;
in highp vec3 viewRay;
out lowp vec4 fragmentColor;

// Camera space with z forward.
vec3 ViewPosition()
{
    float depth = texture(_CameraDepthTexture, screenUV).r;
#ifndef SHADOWS_INV_PROJECTION
    // The corner rays meet at the eye: orthographic views take the inverse projection too.
    if (tavix_OrthoParams.w < 0.5)
    {
        float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);
        return viewRay * linear01;
    }
#endif
    vec4 clip = vec4(screenUV * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    vec4 view = tavix_CameraInvProjection * clip;
    return vec3(view.xy, -view.z) / view.w;
}

const float kMaxReceiverSlope = 4.0;

vec4 CascadeWeights(vec3 world, float viewDepth)
{
#ifdef SHADOWS_SPLIT_SPHERES
    vec3 d0 = world - tavix_ShadowSplitSpheres0.xyz;
    vec3 d1 = world - tavix_ShadowSplitSpheres1.xyz;
    vec3 d2 = world - tavix_ShadowSplitSpheres2.xyz;
    vec3 d3 = world - tavix_ShadowSplitSpheres3.xyz;
    vec4 inside = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)), tavix_ShadowSplitSqRadii));
    inside.yzw = clamp(inside.yzw - inside.xyz, 0.0, 1.0);
    return inside;
#else
    return vec4(greaterThanEqual(vec4(viewDepth), _LightSplitsNear)) * vec4(lessThan(vec4(viewDepth), _LightSplitsFar));
#endif
}

void main()
{
    vec3 view = ViewPosition();
    vec3 world = (tavix_CameraToWorld * vec4(view, 1.0)).xyz;
    vec4 weights = CascadeWeights(world, view.z);
    vec4 p = vec4(world, 1.0);
    vec4 coord = (tavix_WorldToShadow0 * p) * weights.x + (tavix_WorldToShadow1 * p) * weights.y +
                 (tavix_WorldToShadow2 * p) * weights.z + (tavix_WorldToShadow3 * p) * weights.w;
    float lit = 1.0;
    if (coord.w > 0.0)
    {
#ifdef SHADOWS_SOFT
        // 5 x 5 taps, one texel of the map apart. Each tap's reference depth follows the receiver's
        // plane (from the screen derivatives), so a slope facing away from the light does not shadow
        // itself at the outer taps.
        vec3 centre = coord.xyz / coord.w;
        vec3 dx = dFdx(centre);
        vec3 dy = dFdy(centre);
        float det = dx.x * dy.y - dx.y * dy.x;
        vec2 slope = abs(det) > 1e-12 ? vec2(dy.y * dx.z - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / det : vec2(0.0);
        vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
        // A depth edge gives a huge slope: no more than a few texels' worth of depth per texel.
        slope = clamp(slope, vec2(-kMaxReceiverSlope), vec2(kMaxReceiverSlope));
        lit = 0.0;
        for (int y = -2; y <= 2; ++y)
        {
            for (int x = -2; x <= 2; ++x)
            {
                vec2 offset = vec2(float(x), float(y)) * texel;
                lit += texture(_ShadowMapTexture, vec3(centre.xy + offset, centre.z + dot(offset, slope)));
            }
        }
        lit /= 25.0;
#else
        lit = textureProj(_ShadowMapTexture, coord);
#endif
        lit = _LightShadowData.x + lit * (1.0 - _LightShadowData.x);
    }
    fragmentColor = vec4(lit);
}
#endif
