// The filmic grain's blend, shared by both grain shaders: the picture's brightness picks the dark
// (below the grey point), mid and bright weights from _MidGrey; the grain times _GrainAmount's
// weighted sum and _ChannelIntensities is added. A noise value v is the grain 2 (v - 128/255).
uniform highp vec4 _ChannelIntensities;
uniform highp vec4 _MidGrey;
uniform highp vec4 _GrainAmount;
const highp float kNeutral = 128.0 / 255.0;
mediump vec3 GrainWeighted(mediump vec3 picture, mediump vec3 grain)
{
    highp float brightness = Brightness(picture);
    highp float dark = clamp(brightness * _MidGrey.z + 1.0, 0.0, 1.0);
    highp float bright = clamp((brightness - _MidGrey.x) * _MidGrey.y, 0.0, 1.0);
    highp float strength = _GrainAmount.x * (1.0 - dark - bright) + _GrainAmount.y * dark + _GrainAmount.z * bright;
    return picture + grain * _ChannelIntensities.rgb * strength;
}
