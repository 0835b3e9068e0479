// A mirror's vertex stage and the reflection both its fragment stages read: the view ray reflected
// into the renderer's first reflection probe, tinted by _ReflectColor.
#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
out highp vec3 worldPosition;
out mediump vec3 worldNormal;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (tavix_ObjectToWorld * in_POSITION0).xyz;
    worldNormal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _WorldSpaceCameraPos;
uniform lowp vec4 _ReflectColor;
uniform mediump samplerCube tavix_SpecCube0;
uniform mediump vec4 tavix_SpecCube0_HDR;
in highp vec3 worldPosition;
in mediump vec3 worldNormal;
mediump vec3 Reflection()
{
    highp vec3 view = normalize(worldPosition - _WorldSpaceCameraPos.xyz);
    return _ReflectColor.rgb * tavix_SpecCube0_HDR.x * texture(tavix_SpecCube0, reflect(view, normalize(worldNormal))).rgb;
}
#endif
