#version 300 es
// GUI text inside a clip: the font texture's alpha times the text colour, faded by the clip texture.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 tavix_GUIClipTextureMatrix;
out mediump vec2 uv;
out highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    uv = in_TEXCOORD0;
    clipUV = (tavix_GUIClipTextureMatrix * (glstate_matrix_modelview0 * in_POSITION0)).xy;
}
#endif

#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp sampler2D _GUIClipTexture;
uniform lowp vec4 _Color;
in mediump vec2 uv;
in highp vec2 clipUV;
out lowp vec4 fragmentColor;
void main()
{
    lowp vec4 c = _Color;
    c.a *= texture(_MainTex, uv).a * texture(_GUIClipTexture, clipUV).a;
    fragmentColor = c;
}
#endif
