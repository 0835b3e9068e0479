#version 300 es
// Diffuse lighting, base pass: the main directional light per pixel, the ambient harmonics and up to
// four vertex lights per vertex.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 tavix_ObjectToWorld;
uniform mediump vec4 tavix_SHAr;
uniform mediump vec4 tavix_SHAg;
uniform mediump vec4 tavix_SHAb;
uniform mediump vec4 tavix_SHBr;
uniform mediump vec4 tavix_SHBg;
uniform mediump vec4 tavix_SHBb;
uniform mediump vec4 tavix_SHC;
#ifdef VERTEXLIGHT_ON
uniform highp vec4 tavix_4LightPosX0;
uniform highp vec4 tavix_4LightPosY0;
uniform highp vec4 tavix_4LightPosZ0;
uniform mediump vec4 tavix_4LightAtten0;
uniform mediump vec4 tavix_LightColor0;
uniform mediump vec4 tavix_LightColor1;
uniform mediump vec4 tavix_LightColor2;
uniform mediump vec4 tavix_LightColor3;
#endif
out highp vec3 worldNormal;
out highp vec3 worldPosition;
out mediump vec3 vertexLight;

mediump vec3 AmbientHarmonics(mediump vec3 n)
{
    mediump vec4 n1 = vec4(n, 1.0);
    mediump vec3 linear = vec3(dot(tavix_SHAr, n1), dot(tavix_SHAg, n1), dot(tavix_SHAb, n1));
    mediump vec4 b = n.xyzz * n.yzzx;
    mediump vec3 quadratic = vec3(dot(tavix_SHBr, b), dot(tavix_SHBg, b), dot(tavix_SHBb, b));
    return max(vec3(0.0), linear + quadratic + tavix_SHC.rgb * (n.x * n.x - n.y * n.y));
}

void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    worldPosition = (tavix_ObjectToWorld * in_POSITION0).xyz;
    worldNormal = normalize(mat3(tavix_ObjectToWorld) * in_NORMAL0);
    vertexLight = AmbientHarmonics(worldNormal);
#ifdef VERTEXLIGHT_ON
    highp vec4 toX = tavix_4LightPosX0 - worldPosition.x;
    highp vec4 toY = tavix_4LightPosY0 - worldPosition.y;
    highp vec4 toZ = tavix_4LightPosZ0 - worldPosition.z;
    highp vec4 squared = max(toX * toX + toY * toY + toZ * toZ, vec4(1e-6));
    highp vec4 facing = max(vec4(0.0), (toX * worldNormal.x + toY * worldNormal.y + toZ * worldNormal.z) * inversesqrt(squared));
    mediump vec4 amount = facing / (1.0 + squared * tavix_4LightAtten0);
    vertexLight += tavix_LightColor0.rgb * amount.x + tavix_LightColor1.rgb * amount.y + tavix_LightColor2.rgb * amount.z +
                   tavix_LightColor3.rgb * amount.w;
#endif
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
uniform highp vec4 _WorldSpaceLightPos0;
uniform mediump vec4 _LightColor0;
in highp vec3 worldNormal;
in highp vec3 worldPosition;
in mediump vec3 vertexLight;
out lowp vec4 fragmentColor;
void main()
{
    mediump vec3 light = vertexLight;
#ifdef DIRECTIONAL
    highp vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w);
    light += _LightColor0.rgb * max(0.0, dot(normalize(worldNormal), toLight));
#endif
    fragmentColor = vec4(_Color.rgb * light, _Color.a);
}
#endif
