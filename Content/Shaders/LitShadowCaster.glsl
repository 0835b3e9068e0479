#version 300 es
// Shadow-caster pass of the lit shader: depth only. The caster moves back along its normal by the
// normal bias (tavix_LightShadowBias.z, world units) and away from the light in clip space by the
// depth bias (tavix_LightShadowBias.x), so surfaces do not shadow themselves. Point lights
// (SHADOWS_CUBE) keep the distance to the light over its range, encoded into the colour.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
uniform highp mat4 tavix_WorldToObject;
uniform highp vec4 tavix_LightShadowBias;
#ifdef SHADOWS_CUBE
out highp vec3 casterWorld;
#endif
void main()
{
#ifdef SHADOWS_CUBE
    casterWorld = (tavix_ObjectToWorld * in_POSITION0).xyz;
#endif
    highp vec4 position = in_POSITION0;
    if (tavix_LightShadowBias.z != 0.0)
    {
        highp vec4 world = tavix_ObjectToWorld * in_POSITION0;
        highp vec3 normal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
        world.xyz -= normal * tavix_LightShadowBias.z;
        position = tavix_WorldToObject * world;
    }
    highp vec4 clip = glstate_matrix_mvp * position;
    clip.z += clamp(tavix_LightShadowBias.x / clip.w, 0.0, 1.0);
    gl_Position = clip;
}
#endif

#ifdef FRAGMENT
precision highp float;
out lowp vec4 fragmentColor;
#ifdef SHADOWS_CUBE
uniform highp vec4 _LightPositionRange;
in highp vec3 casterWorld;
#endif
void main()
{
#ifdef SHADOWS_CUBE
    // Four 8-bit steps of the distance in [0, 1).
    highp float distance = min(length(casterWorld - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);
    highp vec4 encoded = fract(distance * vec4(1.0, 255.0, 65025.0, 16581375.0));
    encoded -= encoded.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);
    fragmentColor = encoded;
#else
    fragmentColor = vec4(0.0);
#endif
}
#endif
