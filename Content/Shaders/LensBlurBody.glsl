// Depth of field with a disc kernel. The circle of confusion (alpha) grows with the distance of the
// linear depth from the focal depth beyond half the focus band; kernels reach kKernelReach texels per
// unit of blur width at a full circle. DOF_PASS selects the pass (see the effect's pass list); the
// slope is kept finite so a focus at the near plane or an aperture of 1 never writes inf or NaN.
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _CurveParams;
uniform highp vec4 _BlurOffsets;
uniform mediump sampler2D _FgOverlap;
uniform mediump sampler2D _LowRez;
const highp float kKernelReach = 4.0;
const highp float kMostSlope = 10000.0;
const highp float kUpsampleGain = 4.0;

highp float LinearDepth(highp vec2 at)
{
    highp float raw = texture(_CameraDepthTexture, at).r;
    return 1.0 / (_ZBufferParams.x * raw + _ZBufferParams.y);
}
highp float Slope()
{
    highp float slope = _CurveParams.z;
    return slope == slope ? clamp(slope, 0.0, kMostSlope) : 0.0;
}
highp float Coc(highp vec2 at)
{
    highp float distance = abs(LinearDepth(at) - _CurveParams.w);
    return clamp(_CurveParams.x * max(distance - 0.5 * _CurveParams.y, 0.0) * Slope(), 0.0, 1.0);
}
highp float NearCoc(highp vec2 at)
{
    highp float inFront = _CurveParams.w - LinearDepth(at);
    return clamp(_CurveParams.x * max(inFront - 0.5 * _CurveParams.y, 0.0) * Slope(), 0.0, 1.0);
}
highp vec2 Texel()
{
    return 1.0 / vec2(textureSize(_MainTex, 0));
}
// A disc of taps on a golden-angle spiral out to the centre's circle, each weighted by its own
// circle (at least _BlurOffsets.z) so sharp texels do not bleed into the blur.
mediump vec4 DiscKernel(int taps)
{
    mediump vec4 centre = texture(_MainTex, uv);
    highp float radius = centre.a * _BlurOffsets.y * kKernelReach;
    highp float least = _BlurOffsets.z;
    highp vec3 sum = centre.rgb * max(centre.a, least);
    highp float weights = max(centre.a, least);
    for (int i = 0; i < taps; ++i)
    {
        highp float angle = float(i) * 2.39996323;
        highp float reach = radius * sqrt((float(i) + 0.5) / float(taps));
        mediump vec4 tap = texture(_MainTex, uv + vec2(cos(angle), sin(angle)) * reach * Texel());
        highp float weight = max(tap.a, least);
        sum += tap.rgb * weight;
        weights += weight;
    }
    return vec4(sum / weights, centre.a);
}
// Seven taps along _BlurOffsets.xy texels times the centre's circle, weighted by each tap's circle.
mediump vec4 CocWeightedBlur()
{
    mediump vec4 centre = texture(_MainTex, uv);
    highp vec2 step = _BlurOffsets.xy * centre.a * Texel();
    highp vec3 sum = centre.rgb;
    highp float weights = 1.0;
    for (int i = 1; i <= 3; ++i)
    {
        mediump vec4 a = texture(_MainTex, uv + step * float(i));
        mediump vec4 b = texture(_MainTex, uv - step * float(i));
        sum += a.rgb * a.a + b.rgb * b.a;
        weights += a.a + b.a;
    }
    return vec4(sum / weights, centre.a);
}
void main()
{
#if DOF_PASS == 0
    fragmentColor = vec4(0.0, 0.0, 0.0, Coc(uv));
#elif DOF_PASS == 2
    // The foreground spread: a five-tap blur of colour, the largest circle of the taps.
    highp vec2 step = _BlurOffsets.xy * Texel();
    mediump vec4 sum = texture(_MainTex, uv) * 0.4;
    highp float largest = texture(_MainTex, uv).a;
    for (int i = 1; i <= 2; ++i)
    {
        mediump vec4 a = texture(_MainTex, uv + step * float(i));
        mediump vec4 b = texture(_MainTex, uv - step * float(i));
        highp float weight = i == 1 ? 0.2 : 0.1;
        sum += (a + b) * weight;
        largest = max(largest, max(a.a, b.a));
    }
    fragmentColor = vec4(sum.rgb, largest);
#elif DOF_PASS == 3
    fragmentColor = texture(_MainTex, uv);
#elif DOF_PASS == 4
    fragmentColor = vec4(texture(_MainTex, uv).rgb, NearCoc(uv));
#elif DOF_PASS == 5 || DOF_PASS == 21
    fragmentColor = CocWeightedBlur();
#elif DOF_PASS == 9
    mediump vec4 sharp = texture(_MainTex, uv);
    mediump vec4 low = texture(_LowRez, uv);
    highp float share = clamp(max(sharp.a, texture(_FgOverlap, uv).a) * kUpsampleGain, 0.0, 1.0);
    fragmentColor = vec4(mix(sharp.rgb, low.rgb, share), sharp.a);
#elif DOF_PASS == 11
    fragmentColor = DiscKernel(12);
#elif DOF_PASS == 12
    mediump vec4 sharp = texture(_MainTex, uv);
    fragmentColor = vec4(mix(sharp.rgb, texture(_LowRez, uv).rgb, clamp(sharp.a * kUpsampleGain, 0.0, 1.0)), sharp.a);
#elif DOF_PASS == 13
    fragmentColor = vec4(0.0, 0.0, 0.0, max(Coc(uv), texture(_FgOverlap, uv).a));
#elif DOF_PASS == 16
    mediump vec4 sharp = texture(_MainTex, uv);
    fragmentColor = vec4(sharp.a, sharp.a, sharp.a, 1.0);
#elif DOF_PASS == 17
    fragmentColor = DiscKernel(28);
#elif DOF_PASS == 18
    // Four low-resolution taps around the texel, weighted by their circles.
    mediump vec4 sharp = texture(_MainTex, uv);
    highp vec2 reach = 0.25 * _BlurOffsets.x * Texel();
    highp vec3 sum = vec3(0.0);
    highp float weights = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        highp vec2 corner = vec2(i == 0 || i == 2 ? -1.0 : 1.0, i < 2 ? -1.0 : 1.0);
        mediump vec4 tap = texture(_LowRez, uv + corner * reach);
        sum += tap.rgb * (tap.a + 0.01);
        weights += tap.a + 0.01;
    }
    fragmentColor = vec4(mix(sharp.rgb, sum / weights, clamp(sharp.a * kUpsampleGain, 0.0, 1.0)), sharp.a);
#elif DOF_PASS == 19
    highp vec2 step = _BlurOffsets.xy * Texel();
    fragmentColor = (texture(_MainTex, uv - step) + texture(_MainTex, uv) + texture(_MainTex, uv + step)) / 3.0;
#else
    // Passes 1, 6, 7, 8, 10, 14, 15 and 20: the picture with its circle (6 and 15 read it bilinearly at a smaller size).
    fragmentColor = texture(_MainTex, uv);
#endif
}
