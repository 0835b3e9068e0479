// Edges by EDGE_MODE: 0 and 1 in the depth-normals texture (four diagonal taps, or two crossed
// pairs, _SampleDistance texels out), 2 a 3 x 3 depth gradient, 3 crossed depth pairs, 4 crossed
// brightness pairs of the picture. An edge texel goes black; the rest is the picture faded by
// _BackgroundFade towards _BackgroundColour.
uniform highp vec4 _Sensitivity;
uniform mediump float _BackgroundFade;
uniform highp float _SampleDistance;
uniform mediump vec4 _BackgroundColour;
uniform mediump float _EdgeExponent;
uniform mediump float _EdgeThreshold;
#if EDGE_MODE <= 1
uniform highp sampler2D _CameraDepthNormalsTexture;
#elif EDGE_MODE <= 3
uniform highp sampler2D _CameraDepthTexture;
#endif
const highp float kNormalTolerance = 0.1;
const highp float kDepthTolerance = 0.09; // of the centre's depth

highp vec2 Tap(highp vec2 offset)
{
    return uv + offset * _SampleDistance / vec2(textureSize(_MainTex, 0));
}

#if EDGE_MODE <= 1
// 1 when the two depth-normals texels belong to one surface, else 0.
highp float SameSurface(highp vec4 a, highp vec4 b)
{
    highp vec2 normalDifference = abs(a.xy - b.xy) * _Sensitivity.y;
    bool sameNormal = normalDifference.x + normalDifference.y < kNormalTolerance;
    highp float depthA = a.z + a.w / 255.0;
    highp float depthB = b.z + b.w / 255.0;
    bool sameDepth = abs(depthA - depthB) * _Sensitivity.x < kDepthTolerance * depthA;
    return sameNormal && sameDepth ? 1.0 : 0.0;
}
#endif

#if EDGE_MODE == 2 || EDGE_MODE == 3
highp float DepthAt(highp vec2 offset)
{
    return texture(_CameraDepthTexture, Tap(offset)).r;
}
#endif

void main()
{
    mediump vec4 colour = texture(_MainTex, uv);
    highp float keep = 1.0;
#if EDGE_MODE <= 1
    highp vec4 topLeft = texture(_CameraDepthNormalsTexture, Tap(vec2(-1.0, 1.0)));
    highp vec4 bottomRight = texture(_CameraDepthNormalsTexture, Tap(vec2(1.0, -1.0)));
    highp vec4 topRight = texture(_CameraDepthNormalsTexture, Tap(vec2(1.0, 1.0)));
    highp vec4 bottomLeft = texture(_CameraDepthNormalsTexture, Tap(vec2(-1.0, -1.0)));
#if EDGE_MODE == 0
    highp vec4 centre = texture(_CameraDepthNormalsTexture, uv);
    keep = SameSurface(centre, topLeft) * SameSurface(centre, bottomRight) * SameSurface(centre, topRight) * SameSurface(centre, bottomLeft);
#else
    keep = SameSurface(topLeft, bottomRight) * SameSurface(topRight, bottomLeft);
#endif
#elif EDGE_MODE == 2
    highp float gx = DepthAt(vec2(1.0, 1.0)) + 2.0 * DepthAt(vec2(1.0, 0.0)) + DepthAt(vec2(1.0, -1.0)) - DepthAt(vec2(-1.0, 1.0)) -
                     2.0 * DepthAt(vec2(-1.0, 0.0)) - DepthAt(vec2(-1.0, -1.0));
    highp float gy = DepthAt(vec2(1.0, 1.0)) + 2.0 * DepthAt(vec2(0.0, 1.0)) + DepthAt(vec2(-1.0, 1.0)) - DepthAt(vec2(1.0, -1.0)) -
                     2.0 * DepthAt(vec2(0.0, -1.0)) - DepthAt(vec2(-1.0, -1.0));
    keep = 1.0 - pow(clamp(length(vec2(gx, gy)) * _Sensitivity.x, 0.0, 1.0), _EdgeExponent);
#elif EDGE_MODE == 3
    highp float centreDepth = DepthAt(vec2(0.0));
    highp float difference = abs(DepthAt(vec2(-1.0, 1.0)) - DepthAt(vec2(1.0, -1.0))) + abs(DepthAt(vec2(1.0, 1.0)) - DepthAt(vec2(-1.0, -1.0)));
    keep = difference * _Sensitivity.x < kDepthTolerance * centreDepth ? 1.0 : 0.0;
#else
    mediump float difference = abs(Brightness(texture(_MainTex, Tap(vec2(-1.0, 1.0))).rgb) - Brightness(texture(_MainTex, Tap(vec2(1.0, -1.0))).rgb)) +
                               abs(Brightness(texture(_MainTex, Tap(vec2(1.0, 1.0))).rgb) - Brightness(texture(_MainTex, Tap(vec2(-1.0, -1.0))).rgb));
    keep = difference > _EdgeThreshold ? 1.0 - pow(clamp(difference, 0.0, 1.0), _EdgeExponent) : 1.0;
#endif
    fragmentColor = vec4(mix(colour.rgb, _BackgroundColour.rgb, _BackgroundFade) * keep, colour.a);
}
