#version 300 es
// One face of the next, blurrier mip: a Gaussian of (2r + 1)^2 taps of the finer level around the
// direction, stepped on the face's plane by the texel size (taps past the face's edge wrap onto the
// neighbouring faces, since they are cube directions).

#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 direction;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    direction = in_TEXCOORD0;
}
#endif

#ifdef FRAGMENT
precision highp float;
uniform mediump samplerCube _MainTex;
uniform highp float _Level;
uniform highp float _Texel;
uniform highp float _Scale;
uniform highp float _Radius;
in highp vec3 direction;
out mediump vec4 fragmentColor;
const int kMaxRadius = 3;
void main()
{
    vec3 a = abs(direction);
    float major = max(a.x, max(a.y, a.z));
    vec3 d = direction / major;
    // Two axes spanning the face's plane.
    vec3 u = a.x >= a.y && a.x >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0);
    vec3 v = a.y >= a.x && a.y >= a.z ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 1.0, 0.0);
    int radius = min(int(_Radius + 0.5), kMaxRadius);
    float sigma = max(float(radius) * 0.5, 0.5);
    float step = _Texel * _Scale;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int i = -kMaxRadius; i <= kMaxRadius; ++i)
    {
        for (int j = -kMaxRadius; j <= kMaxRadius; ++j)
        {
            if (abs(i) > radius || abs(j) > radius)
                continue;
            float w = exp(-float(i * i + j * j) / (2.0 * sigma * sigma));
            sum += w * textureLod(_MainTex, d + (u * float(i) + v * float(j)) * step, _Level);
            total += w;
        }
    }
    fragmentColor = sum / total;
}
#endif
