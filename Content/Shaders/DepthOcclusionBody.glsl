// Ambient occlusion from the depth-normals texture (OCCLUSION_PASS). 0, 1 and 2 sample 8, 14 and 26
// directions of the hemisphere around the view normal, each turned by the random-rotation texture
// (reflected about its vector) and scaled by _OcclusionParameters.x; a sample behind the depth
// there by more than the smallest step (y) occludes, weaker with distance (z, the reciprocal
// attenuation); the term is 1 - the occluded share times the strength (w). 3 blurs the term in
// _OcclusionTex along _TexelOffset.xy with five taps weighted by depth similarity; 4 multiplies the
// picture by it. _FarCorner is the far plane's corner in view space (x, y) and its distance (z).
uniform highp sampler2D _CameraDepthNormalsTexture;
uniform mediump sampler2D _OcclusionRandomTex;
uniform mediump sampler2D _OcclusionTex;
uniform highp vec4 _FarCorner;
uniform highp vec4 _NoiseScale;
uniform highp vec4 _OcclusionParameters;
uniform highp vec4 _TexelOffset;
const highp float kStereoScale = 1.7777;
const highp float kFarDepth = 0.9999;
const highp float kGoldenAngle = 2.3999632;
const highp float kDepthSharpness = 4.0;
highp float DepthAt(highp vec2 at)
{
    return dot(texture(_CameraDepthNormalsTexture, at).zw, vec2(1.0, 1.0 / 255.0));
}
highp vec3 NormalAt(highp vec2 at)
{
    highp vec2 g = (texture(_CameraDepthNormalsTexture, at).xy * 2.0 - 1.0) * kStereoScale;
    highp float g2 = dot(g, g);
    return vec3(2.0 * g, 1.0 - g2) / (1.0 + g2);
}
#if OCCLUSION_PASS <= 2
#if OCCLUSION_PASS == 0
const int kSamples = 8;
#elif OCCLUSION_PASS == 1
const int kSamples = 14;
#else
const int kSamples = 26;
#endif
void main()
{
    highp float depth = DepthAt(uv);
    if (depth >= kFarDepth)
    {
        fragmentColor = vec4(1.0);
        return;
    }
    highp vec3 normal = NormalAt(uv);
    highp vec3 turn = normalize(texture(_OcclusionRandomTex, uv * _NoiseScale.xy).rgb * 2.0 - 1.0);
    highp vec3 position = depth * vec3((uv * 2.0 - 1.0) * _FarCorner.xy, -_FarCorner.z);
    highp float occluded = 0.0;
    for (int i = 0; i < kSamples; ++i)
    {
        highp float k = (float(i) + 0.5) / float(kSamples);
        highp float ring = sqrt(1.0 - k * k);
        highp float angle = float(i) * kGoldenAngle;
        highp vec3 direction = reflect(vec3(ring * cos(angle), ring * sin(angle), k), turn) * mix(0.25, 1.0, k);
        direction *= sign(dot(direction, normal)) + (dot(direction, normal) == 0.0 ? 1.0 : 0.0);
        highp vec3 point = position + direction * _OcclusionParameters.x;
        highp vec2 at = point.xy / (-point.z) * (_FarCorner.z / _FarCorner.xy) * 0.5 + 0.5;
        highp float step = -point.z / _FarCorner.z - DepthAt(at);
        highp float reach = step * _FarCorner.z / _OcclusionParameters.x * _OcclusionParameters.z;
        occluded += step > _OcclusionParameters.y ? 1.0 / (1.0 + reach * reach) : 0.0;
    }
    fragmentColor = vec4(1.0 - clamp(occluded / float(kSamples) * _OcclusionParameters.w, 0.0, 1.0));
}
#elif OCCLUSION_PASS == 3
const highp float kWeights[3] = float[3](0.4, 0.2, 0.1);
void main()
{
    highp float centre = DepthAt(uv);
    highp float sum = texture(_OcclusionTex, uv).r * kWeights[0];
    highp float total = kWeights[0];
    for (int i = 1; i < 3; ++i)
    {
        for (int side = -1; side <= 1; side += 2)
        {
            highp vec2 at = uv + _TexelOffset.xy * float(i * side);
            highp float w = kWeights[i] / (1.0 + abs(DepthAt(at) - centre) * _FarCorner.z * kDepthSharpness);
            sum += texture(_OcclusionTex, at).r * w;
            total += w;
        }
    }
    fragmentColor = vec4(sum / total);
}
#else
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
    fragmentColor = vec4(picture.rgb * texture(_OcclusionTex, uv).r, picture.a);
}
#endif
