#version 300 es
// GUI textures inside a clip: texture times vertex colour, faded by the clip texture outside the
// visible rectangle (the clip matrix maps the drawing's local coordinates onto it).

#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in mediump vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 tavix_GUIClipTextureMatrix;
uniform highp vec4 _MainTex_ST;
out lowp vec4 color;
out mediump vec2 uv;
out highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0 * _MainTex_ST.xy + _MainTex_ST.zw;
    clipUV = (tavix_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
in lowp vec4 color;
in mediump vec2 uv;
in highp vec2 clipUV;
out lowp vec4 fragmentColor;
void main()
{
    lowp vec4 c = texture(_MainTex, uv) * color;
    c.a *= texture(_GUIClipTexture, clipUV).a;
    fragmentColor = c;
}
#endif
