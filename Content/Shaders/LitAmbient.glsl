// The engine hands the harmonics over as linear values; this game plays with gamma-space colours, so
// they are converted with the standard curve before they meet the light colours.
mediump vec3 LinearToGammaSpace(mediump vec3 c)
{
    highp vec3 low = c * 12.92;
    highp vec3 high = 1.055 * pow(max(c, vec3(0.0031308)), vec3(1.0 / 2.4)) - 0.055;
    highp vec3 above = pow(max(c, vec3(1.0)), vec3(1.0 / 2.2));
    return mix(mix(low, high, step(vec3(0.0031308), c)), above, step(vec3(1.0), c));
}

uniform mediump vec4 tavix_SHAr;
uniform mediump vec4 tavix_SHAg;
uniform mediump vec4 tavix_SHAb;
uniform mediump vec4 tavix_SHBr;
uniform mediump vec4 tavix_SHBg;
uniform mediump vec4 tavix_SHBb;
uniform mediump vec4 tavix_SHC;

// The ambient harmonics for a world normal, in gamma space.
mediump vec3 AmbientHarmonics(mediump vec3 n)
{
    mediump vec4 n1 = vec4(n, 1.0);
    mediump vec3 linear = vec3(dot(tavix_SHAr, n1), dot(tavix_SHAg, n1), dot(tavix_SHAb, n1));
    mediump vec4 b = n.xyzz * n.yzzx;
    mediump vec3 quadratic = vec3(dot(tavix_SHBr, b), dot(tavix_SHBg, b), dot(tavix_SHBb, b));
    return LinearToGammaSpace(max(vec3(0.0), linear + quadratic + tavix_SHC.rgb * (n.x * n.x - n.y * n.y)));
}

