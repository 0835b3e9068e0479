// The old-film look (SCRATCH_COLOUR 0 basic, 1 colour): the grain at the picture's coordinates
// times _GrainOffsetScale.zw plus its xy, the scratches likewise with _ScratchOffsetScale; a
// texture value v adds 2 (v - 128/255) times _Intensity.x (grain) or .y (scratches). The basic
// shader takes one grain value for every channel, the colour one each channel's own.
uniform mediump sampler2D _GrainTex;
uniform mediump sampler2D _ScratchTex;
uniform highp vec4 _GrainOffsetScale;
uniform highp vec4 _ScratchOffsetScale;
uniform highp vec4 _Intensity;
const highp float kNeutral = 128.0 / 255.0;
void main()
{
    mediump vec4 picture = texture(_MainTex, uv);
    mediump vec3 grain = texture(_GrainTex, uv * _GrainOffsetScale.zw + _GrainOffsetScale.xy).rgb;
#if SCRATCH_COLOUR == 0
    grain = vec3(grain.r);
#endif
    mediump float scratch = texture(_ScratchTex, uv * _ScratchOffsetScale.zw + _ScratchOffsetScale.xy).r;
    mediump vec3 added = (grain - kNeutral) * 2.0 * _Intensity.x + (scratch - kNeutral) * 2.0 * _Intensity.y;
    fragmentColor = vec4(picture.rgb + added, picture.a);
}
