// The fragment stage of one face of the six-sided sky: the face's texture (SKY_FACE_TEXTURE, declared
// by the face's file) times the tint.
precision mediump float;
uniform lowp vec4 _Tint;
in highp vec2 uv;
out lowp vec4 fragmentColor;
void main()
{
    fragmentColor = texture(SKY_FACE_TEXTURE, uv) * _Tint;
}
