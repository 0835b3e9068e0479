// Camera motion blur. Velocities are kept in velocity-buffer texels: MOTION_PASS 0 writes them from
// depth and the two view-projections, 2 and 3 reduce them to the largest of a tile and of its
// neighbourhood, 4 and 7 reconstruct along the neighbourhood's velocity (a line or a disc of taps,
// weighted by whether a tap's own motion and depth reach the pixel), 5 blurs along each pixel's own
// velocity, 6 along the camera-only direction, 1 shows the velocities.
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2D _VelocityTex;
uniform highp sampler2D _NeighbourMaxTex;
uniform highp sampler2D _TileMaxTex;
uniform mediump sampler2D _NoiseTex;
uniform highp mat4 _ToPreviousViewProj;
uniform highp mat4 _InverseViewProj;
uniform highp mat4 _PreviousViewProj;
uniform highp float _MaxVelocity;
uniform highp float _MaxRadius;
uniform highp float _MinVelocity;
uniform highp float _VelocityScale;
uniform highp float _Jitter;
uniform highp float _SoftZDistance;
uniform highp float _DisplayVelocityScale;
uniform highp vec4 _BlurDirection;

highp vec2 Velocity(highp vec2 at)
{
    return texture(_VelocityTex, at).xy;
}
highp vec2 VelocitySize()
{
    return vec2(textureSize(_VelocityTex, 0));
}
highp float JitterAt(highp vec2 at)
{
    return (texture(_NoiseTex, at * 11.0).r - 0.5) * _Jitter;
}
// A tap at `reach` velocity texels counts when its own motion covers that far.
highp float Cone(highp float reach, highp float velocity)
{
    return velocity + 0.5 >= reach ? 1.0 : 0.0;
}
highp float SoftDepthCompare(highp float a, highp float b)
{
    return clamp(1.0 - (a - b) / max(_SoftZDistance, 0.00025), 0.0, 1.0);
}
mediump vec4 Reconstruct(bool disc)
{
    highp vec2 size = VelocitySize();
    highp vec2 dominant = texture(_NeighbourMaxTex, uv).xy;
    mediump vec4 centre = texture(_MainTex, uv);
    if (length(dominant) < max(_MinVelocity, 1e-4))
        return centre;
    highp float centreDepth = texture(_CameraDepthTexture, uv).r;
    highp float centreSpeed = length(Velocity(uv));
    highp float jitter = JitterAt(uv);
    mediump vec4 sum = vec4(0.0);
    highp float weights = 0.0;
    for (int i = 0; i < MOTION_SAMPLES; ++i)
    {
        highp float t = (float(i) + 0.5) / float(MOTION_SAMPLES) - 0.5 + jitter / float(MOTION_SAMPLES);
        highp vec2 offset = dominant * t;
        if (disc)
        {
            highp float angle = float(i) * 2.39996323;
            offset = length(dominant) * 0.5 * sqrt((float(i) + 0.5) / float(MOTION_SAMPLES)) * vec2(cos(angle), sin(angle));
        }
        highp vec2 at = uv + offset / size;
        highp float reach = length(offset);
        highp float depth = texture(_CameraDepthTexture, at).r;
        highp float speed = length(Velocity(at));
        highp float weight = SoftDepthCompare(depth, centreDepth) * Cone(reach, speed) +
                             SoftDepthCompare(centreDepth, depth) * Cone(reach, centreSpeed);
        sum += texture(_MainTex, at) * weight;
        weights += weight;
    }
    return weights > 0.0 ? sum / weights : centre;
}
mediump vec4 AlongOffset(highp vec2 offsetUv)
{
    mediump vec4 sum = vec4(0.0);
    for (int i = 0; i < MOTION_SAMPLES; ++i)
    {
        highp float t = (float(i) + 0.5) / float(MOTION_SAMPLES) - 0.5;
        sum += texture(_MainTex, uv + offsetUv * t);
    }
    return sum / float(MOTION_SAMPLES);
}
void main()
{
#if MOTION_PASS == 0
    highp float depth = texture(_CameraDepthTexture, uv).r;
    highp vec4 clip = vec4(uv * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);
    highp vec4 previous = _ToPreviousViewProj * clip;
    previous /= previous.w;
    // In texels of the target (the velocity buffer): its size is the texels per unit of uv.
    highp vec2 targetSize = 1.0 / abs(vec2(dFdx(uv.x), dFdy(uv.y)));
    highp vec2 velocity = (clip.xy - previous.xy) * 0.5 * floor(targetSize + 0.5) * _VelocityScale;
    highp float speed = length(velocity);
    if (speed > _MaxVelocity)
        velocity *= _MaxVelocity / speed;
    fragmentColor = vec4(velocity, 0.0, 0.0);
#elif MOTION_PASS == 1
    fragmentColor = vec4(abs(texture(_MainTex, uv).xy) * _DisplayVelocityScale / max(_MaxVelocity, 1.0), 0.0, 1.0);
#elif MOTION_PASS == 2
    // The source is the velocity buffer; each tile texel covers _MaxRadius of its texels per side.
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec2 corner = (floor(uv * vec2(textureSize(_MainTex, 0)) / _MaxRadius) * _MaxRadius + 0.5) * texel;
    highp vec2 largest = vec2(0.0);
    int side = int(_MaxRadius);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            highp vec2 v = texture(_MainTex, corner + vec2(float(x), float(y)) * texel).xy;
            if (dot(v, v) > dot(largest, largest))
                largest = v;
        }
    fragmentColor = vec4(largest, 0.0, 0.0);
#elif MOTION_PASS == 3
    highp vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    highp vec2 largest = vec2(0.0);
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
        {
            highp vec2 v = texture(_MainTex, uv + vec2(float(x), float(y)) * texel).xy;
            if (dot(v, v) > dot(largest, largest))
                largest = v;
        }
    fragmentColor = vec4(largest, 0.0, 0.0);
#elif MOTION_PASS == 4
    fragmentColor = Reconstruct(false);
#elif MOTION_PASS == 5
    fragmentColor = AlongOffset(Velocity(uv) / VelocitySize());
#elif MOTION_PASS == 6
    highp vec2 width = vec2(textureSize(_MainTex, 0).x);
    highp vec2 centred = uv - 0.5;
    highp vec2 pixels = vec2(_BlurDirection.y, _BlurDirection.x) + _BlurDirection.z * vec2(-centred.y, centred.x) + _BlurDirection.w * centred;
    fragmentColor = AlongOffset(pixels / width);
#else
    fragmentColor = Reconstruct(true);
#endif
}
