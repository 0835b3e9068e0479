#version 300 es
// GUI text inside a clip: the vertex colour, its alpha times the font texture's coverage, faded by the clip
// texture. The text generator writes the label's text colour into the vertices, and a rich-text colour tag
// its own colour; the material's _Color holds the same text colour, so it is not applied a second time.

#ifdef VERTEX
in highp vec4 in_POSITION0;
in lowp vec4 in_COLOR0;
in mediump vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp mat4 glstate_matrix_modelview0;
uniform highp mat4 tavix_GUIClipTextureMatrix;
out lowp vec4 color;
out mediump vec2 uv;
out highp vec2 clipUV;
void main()
{
    gl_Position = glstate_matrix_mvp * in_POSITION0;
    color = in_COLOR0;
    uv = in_TEXCOORD0;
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
    lowp vec4 c = color;
    c.a *= texture(_MainTex, uv).a * texture(_GUIClipTexture, clipUV).a;
    fragmentColor = c;
}
#endif
