// The composite passes of the focus blur. The background circle (alpha after pass 3) grows behind
// the focus depth beyond half its range, the foreground circle (pass 5) in front of it; the curves
// are the reciprocal widths of the transitions, capped so a focus at the near plane (an infinite
// curve) keeps every output finite and in 0..1. FOCUS_PASS selects the pass.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _InvRenderTargetSize;
uniform highp vec4 _Threshold;
uniform highp float _ForegroundBlurExtrude;
uniform mediump sampler2D _FgOverlapBg;
uniform mediump sampler2D _TapMedium;
uniform mediump sampler2D _FgDefocus;
const highp float kMostCurve = 10000.0;

highp float Curve(highp float value)
{
    return value == value ? clamp(value, 0.0, kMostCurve) : 0.0;
}
highp float LinearDepth()
{
    return 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
}
highp float BackgroundCoc()
{
    highp float behind = LinearDepth() - _CurveParams.w - _CurveParams.z;
    return behind > 0.0 ? clamp(behind * Curve(_CurveParams.y), 0.0, 1.0) : 0.0;
}
highp float ForegroundCoc()
{
    highp float inFront = _CurveParams.w - _CurveParams.z - LinearDepth();
    return inFront > 0.0 ? clamp(inFront * Curve(_CurveParams.x), 0.0, 1.0) : 0.0;
}
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
#if FOCUS_PASS == 0 || FOCUS_PASS == 2
    // The medium blur for small circles, the final defocus for large ones.
    mediump vec4 medium = texture(_TapMedium, uv);
    mediump vec4 defocus = texture(_FgOverlapBg, uv);
    mediump vec3 blurred = mix(medium.rgb, defocus.rgb, clamp(picture.a * 2.0 - 1.0, 0.0, 1.0));
    mediump vec3 shown = mix(picture.rgb, blurred, clamp(picture.a * 2.0, 0.0, 1.0));
#if FOCUS_PASS == 2
    shown = mix(shown * 0.5, vec3(0.0, 1.0, 0.0), picture.a * 0.5);
#endif
    fragmentColor = vec4(shown, picture.a);
#elif FOCUS_PASS == 1 || FOCUS_PASS == 4
    mediump vec4 foreground = texture(_FgDefocus, uv);
    highp float share = clamp(max(picture.a, foreground.a * _ForegroundBlurExtrude), 0.0, 1.0);
    mediump vec3 shown = mix(picture.rgb, foreground.rgb, share);
#if FOCUS_PASS == 1
    shown = mix(shown * 0.5, vec3(1.0, 0.0, 0.0), share * 0.5);
#endif
    fragmentColor = vec4(shown, 1.0);
#elif FOCUS_PASS == 3
    fragmentColor = vec4(0.0, 0.0, 0.0, BackgroundCoc());
#elif FOCUS_PASS == 5
    fragmentColor = vec4(picture.rgb, ForegroundCoc());
#elif FOCUS_PASS == 6
    // Four taps half a target texel out: a box over the texels the target texel covers.
    highp vec2 half_ = 0.25 * _InvRenderTargetSize.xy;
    fragmentColor = 0.25 * (texture(_MainTex, uv + vec2(-half_.x, -half_.y)) + texture(_MainTex, uv + vec2(half_.x, -half_.y)) +
                            texture(_MainTex, uv + vec2(-half_.x, half_.y)) + texture(_MainTex, uv + vec2(half_.x, half_.y)));
#elif FOCUS_PASS == 11
    // Bright texels with a circle: their colour and circle, the rest nothing. The contrast is
    // against the medium picture's brightness around them.
    highp float brightness = Brightness(picture.rgb);
    highp float around = Brightness(texture(_TapMedium, uv).rgb);
    bool bright = brightness > _Threshold.y && brightness - around * _Threshold.z > _Threshold.x;
    fragmentColor = bright && picture.a > 0.0 ? vec4(picture.rgb, picture.a) : vec4(0.0);
#else
    // Passes 7 to 10, and 8 (the bokeh target added over another).
    fragmentColor = picture;
#endif
}
