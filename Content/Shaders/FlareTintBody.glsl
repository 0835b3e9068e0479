// Four lens ghosts: the picture mirrored through the centre at four scales, each in its tint, for an
// adding blend over the glow.
uniform mediump vec4 _FlareColorA;
uniform mediump vec4 _FlareColorB;
uniform mediump vec4 _FlareColorC;
uniform mediump vec4 _FlareColorD;
mediump vec4 Ghost(highp float scale)
{
    return texture(_MainTex, (uv - 0.5) * scale + 0.5);
}
void main()
{
    fragmentColor = Ghost(-1.0) * _FlareColorA + Ghost(-0.75) * _FlareColorB + Ghost(-0.5) * _FlareColorC + Ghost(0.5) * _FlareColorD;
}
