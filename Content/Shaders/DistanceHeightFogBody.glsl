// Fog from world positions rebuilt from _CameraDepthTexture along the far-plane ray (FOG_PASS 0
// both, 1 distance, 2 height). Distance fog follows the scene's mode in _SceneFogMode.x (1 linear,
// 2 exponential, 3 squared exponential) with _SceneFogParameters, from the camera's depth or, with
// _SceneFogMode.y, its radial distance, less the start offset (_DistanceParameters.x); far-plane
// pixels keep their colour when _DistanceParameters.y is 1. Height fog takes exp(-density x the
// length of the view segment below _HeightParameters.x). The picture blends towards the fog colour.
in highp vec3 farRay;
uniform highp sampler2D _CameraDepthTexture;
uniform highp vec4 _CameraWorldPosition;
uniform highp vec4 _HeightParameters;
uniform highp vec4 _DistanceParameters;
uniform highp vec4 _SceneFogParameters;
uniform highp vec4 _SceneFogMode;
uniform highp vec4 _ZBufferParams;
uniform highp vec4 _ProjectionParams;
uniform mediump vec4 tavix_FogColor;
const highp float kFarDepth = 0.99999;
highp float DistanceVisibility(highp float depth01, highp vec3 toPoint)
{
    if (_DistanceParameters.y == 1.0 && depth01 >= kFarDepth)
        return 1.0;
    highp float distance = _SceneFogMode.y > 0.5 ? length(toPoint) : depth01 * _ProjectionParams.z;
    distance = max(distance + _DistanceParameters.x, 0.0);
    highp float mode = _SceneFogMode.x;
    if (mode == 1.0)
        return clamp(distance * _SceneFogParameters.z + _SceneFogParameters.w, 0.0, 1.0);
    if (mode == 2.0)
        return exp2(-_SceneFogParameters.y * distance);
    if (mode == 3.0)
    {
        highp float thickness = _SceneFogParameters.x * distance;
        return exp2(-thickness * thickness);
    }
    return 1.0;
}
highp float HeightVisibility(highp vec3 toPoint)
{
    highp float cameraAbove = _HeightParameters.y;
    highp float pointAbove = cameraAbove + toPoint.y;
    highp float inside;
    if (cameraAbove <= 0.0 && pointAbove <= 0.0)
        inside = 1.0;
    else if (cameraAbove > 0.0 && pointAbove > 0.0)
        inside = 0.0;
    else
        inside = -min(cameraAbove, pointAbove) / abs(pointAbove - cameraAbove);
    return exp(-_HeightParameters.w * 2.0 * length(toPoint) * inside);
}
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
    highp float depth01 = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);
    highp vec3 toPoint = depth01 * farRay;
#if FOG_PASS == 0
    highp float visible = DistanceVisibility(depth01, toPoint) * HeightVisibility(toPoint);
#elif FOG_PASS == 1
    highp float visible = DistanceVisibility(depth01, toPoint);
#else
    highp float visible = HeightVisibility(toPoint);
#endif
    fragmentColor = vec4(mix(tavix_FogColor.rgb, picture.rgb, clamp(visible, 0.0, 1.0)), picture.a);
}
