#version 300 es
// The new frame with the share it takes in the kept picture as its alpha; the pass blends it over.
#ifdef VERTEX
#include "EffectVertex.glsl"
#endif
#ifdef FRAGMENT
#include "EffectFragment.glsl"
uniform mediump float _NewFrameShare;
void main()
{
    fragmentColor = vec4(texture(_MainTex, uv).rgb, _NewFrameShare);
}
#endif
