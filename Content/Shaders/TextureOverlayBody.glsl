// The overlay texture laid over the picture at an intensity; OVERLAY_MODE picks the blend:
// 0 adds, 1 screens, 2 multiplies, 3 mixes (the overlay over the picture by the intensity).
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _UvTransform;
out highp vec2 uv;
out highp vec2 overlayUv;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    overlayUv = vec2(dot(in_TEXCOORD0, _UvTransform.xy), dot(in_TEXCOORD0, _UvTransform.zw));
}
#endif
#ifdef FRAGMENT
uniform mediump sampler2D _OverlayTex;
uniform mediump float _Intensity;
in highp vec2 overlayUv;
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
    mediump vec3 overlay = texture(_OverlayTex, overlayUv).rgb;
#if OVERLAY_MODE == 0
    mediump vec3 blended = picture.rgb + overlay * _Intensity;
#elif OVERLAY_MODE == 1
    mediump vec3 blended = 1.0 - (1.0 - picture.rgb) * (1.0 - overlay * _Intensity);
#elif OVERLAY_MODE == 2
    mediump vec3 blended = picture.rgb * mix(vec3(1.0), overlay, _Intensity);
#else
    mediump vec3 blended = mix(picture.rgb, overlay, _Intensity);
#endif
    fragmentColor = vec4(clamp(blended, 0.0, 1.0), picture.a);
}
#endif
