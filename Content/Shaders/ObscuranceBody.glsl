// Ambient obscurance (OBSCURANCE_PASS) from view positions rebuilt from _CameraDepthTexture by
// _InverseProjection. 0: eleven taps on a spiral of _Radius (projected to the screen), turned by
// the random texture; each neighbour within the radius obscures by the falloff (r^2 - d^2)^3 times
// its height over the surface, scaled by _Intensity; the result is 1 - that. 1: a nine-tap blur of
// the term along _Axis, _BlurFilterDistance texels per tap, weighted by depth similarity. 2: the
// picture times _ObscuranceTex. 3: a plain copy (unused). 4: the term as sampled (upsampling).
uniform highp sampler2D _CameraDepthTexture;
uniform mediump sampler2D _ObscuranceRandomTex;
uniform mediump sampler2D _ObscuranceTex;
uniform highp mat4 _InverseProjection;
uniform highp vec4 _ProjectionInfo;
uniform highp float _Radius;
uniform highp float _RadiusSquared;
uniform highp float _Intensity;
uniform highp float _BlurFilterDistance;
uniform highp vec4 _Axis;
uniform highp vec4 _MainTex_TexelSize;
const highp float kFarDepth = 0.99999;
highp vec3 ViewAt(highp vec2 at)
{
    highp vec4 clip = vec4(at * 2.0 - 1.0, texture(_CameraDepthTexture, at).r * 2.0 - 1.0, 1.0);
    highp vec4 view = _InverseProjection * clip;
    return view.xyz / view.w;
}
#if OBSCURANCE_PASS == 0
const int kTaps = 11;
const highp float kTurns = 7.0;
const highp float kBias = 0.002;
const highp float kEpsilon = 0.0001;
void main()
{
    if (texture(_CameraDepthTexture, uv).r >= kFarDepth)
    {
        fragmentColor = vec4(1.0);
        return;
    }
    highp vec3 position = ViewAt(uv);
    highp vec3 normal = normalize(cross(dFdx(position), dFdy(position)));
    highp float spin = texture(_ObscuranceRandomTex, gl_FragCoord.xy / 4.0).r * 6.2831853;
    highp float reach = 0.5 * _Radius / (-position.z * _InverseProjection[0][0]);
    highp float sum = 0.0;
    for (int i = 0; i < kTaps; ++i)
    {
        highp float k = (float(i) + 0.5) / float(kTaps);
        highp float angle = k * kTurns * 6.2831853 + spin;
        highp vec3 v = ViewAt(uv + k * reach * vec2(cos(angle), sin(angle))) - position;
        highp float vv = dot(v, v);
        highp float f = max(_RadiusSquared - vv, 0.0);
        sum += f * f * f * max((dot(v, normal) - kBias) / (vv + kEpsilon), 0.0);
    }
    highp float r6 = _RadiusSquared * _RadiusSquared * _RadiusSquared;
    fragmentColor = vec4(clamp(1.0 - sum * _Intensity * 5.0 / (r6 * float(kTaps)), 0.0, 1.0));
}
#elif OBSCURANCE_PASS == 1
const highp float kWeights[5] = float[5](0.153170, 0.144893, 0.122649, 0.092902, 0.062970);
const highp float kDepthSharpness = 200.0;
void main()
{
    highp float centre = ViewAt(uv).z;
    highp float sum = texture(_MainTex, uv).r * kWeights[0];
    highp float total = kWeights[0];
    for (int i = 1; i < 5; ++i)
    {
        for (int side = -1; side <= 1; side += 2)
        {
            highp vec2 at = uv + _Axis.xy * _MainTex_TexelSize.xy * _BlurFilterDistance * float(i * side);
            highp float w = kWeights[i] / (1.0 + abs(ViewAt(at).z - centre) * kDepthSharpness);
            sum += texture(_MainTex, at).r * w;
            total += w;
        }
    }
    fragmentColor = vec4(sum / total);
}
#elif OBSCURANCE_PASS == 2
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
    fragmentColor = vec4(picture.rgb * texture(_ObscuranceTex, uv).r, picture.a);
}
#else
void main()
{
    fragmentColor = texture(_MainTex, uv);
}
#endif
